// A batch run from the batch output page through the engine to the output
// folder, each output checked with qpdf and poppler.
#include "CFileListCtrl.h"
#include "CMultipleFilesDlg.h"
#include "CPDFEngine.h"
#include "CPDFFilePasswordDlg.h"
#include "CPDFMultipleFileDesPathDlg.h"
#include "CPelbrookProjApp.h"
#include "CPelbrookProjDlg.h"
#include "CSecuritySettingsDlg.h"
#include "CommitHook.h"
#include "CommitPlanter.h"
#include "OrdinaryUser.h"
#include "ScriptedDesktop.h"
#include "SmallDisk.h"
#include "TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

namespace {

// The owner password, set both on theApp and on the security page. ShowEncryption opens outputs
// with it, so qpdf reports as the owner and prints the user password back.
const QString kOwner = QStringLiteral("Owner#1");
// The user password every output must require. PdfInfo opens outputs with it, and some checks
// spell out its text literally, so changing it means changing those strings as well.
const QString kUser = QStringLiteral("User#1");
// The log line the engine writes after the path of an input it cannot parse. Tests match it as the
// path, a CRLF, then this text.
const QString kDamagedText = QStringLiteral("Invalid file structure, file is damaged.");

// Builds the completion text that appears both in the final message box and in the log. It is the
// folder plus a trailing slash, then the protected and listed counts, with CRLF between lines. For
// example, Completion(Out(), 3, 4) ends with "3 of 4 listed PDF files protected.".
QString Completion(const QString& folder, int protectedCount, int listed)
{
    return QStringLiteral("Pelbrook process completed. Output Folder path: \r\n") + folder +
           QStringLiteral("/\r\n%1 of %2 listed PDF files protected.").arg(protectedCount).arg(listed);
}

// pdfinfo's fields of an output opened with the user password.
std::map<QString, QString> PdfInfo(const QString& path, const QString& password = kUser)
{
    // A nonzero pdfinfo exit is recorded as a failure, but parsing still goes on, so a missing
    // field later surfaces as an exception from at() in the caller.
    QString output;
    EXPECT_EQ(RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-upw"), password, path}, &output), 0)
        << output.toStdString();
    std::map<QString, QString> fields;
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        // Each line splits at its first colon, so a value that itself holds colons, such as a
        // time, stays whole. A line with no colon, or one that starts with a colon (colon <= 0),
        // is skipped.
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0)
            fields[line.left(colon)] = line.mid(colon + 1).trimmed();
    }
    return fields;
}

// Runs qpdf --show-encryption, by default with the owner password, so the output names the
// supplied password as the owner password and shows the user password. The text is returned even
// when qpdf fails, after that failure is recorded.
QString ShowEncryption(const QString& path, const QString& password = kOwner)
{
    QString output;
    EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--show-encryption"),
                                               QStringLiteral("--password=") + password, path},
                      &output),
              0)
        << output.toStdString();
    return output;
}

// SHA-256 of the whole file, used to show that a run left an input byte for byte unchanged.
QByteArray Checksum(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Info dictionary given to MakePdf for every test input. Only the title varies, so outputs can be
// told apart by Title, while the fixed fields show what the engine carries over or replaces.
std::map<QString, QString> Info(const QString& title)
{
    return {{QStringLiteral("/Title"), title},
            {QStringLiteral("/Author"), QStringLiteral("Ann Author")},
            {QStringLiteral("/Subject"), QStringLiteral("Own Subject")},
            {QStringLiteral("/Keywords"), QStringLiteral("own, words")},
            {QStringLiteral("/Creator"), QStringLiteral("Own Creator")},
            {QStringLiteral("/Producer"), QStringLiteral("Own Producer")},
            {QStringLiteral("/CreationDate"), QStringLiteral("D:20150305090703")},
            {QStringLiteral("/ModDate"), QStringLiteral("D:20160101000000")}};
}

// The page of type T that the wizard shows now.
// From the main page to the file list page of the several-files road.
CMultipleFilesDlg* OpenListPage(CPelbrookProjDlg& main)
{
    // Builds and shows the main dialog, clicks the several-files radio button found by its object
    // name, and presses Next. VisiblePage gives the list page only when that page is the one
    // showing, and callers assert that the result is not null.
    main.Create();
    main.show();
    Find<QRadioButton>(&main, QStringLiteral("m_radioMultipleFiles"))->click();
    main.OnBnClickedNext();
    return VisiblePage<CMultipleFilesDlg>();
}

// From the file list page over the security settings (both passwords,
// 128-bit RC4, low-resolution printing) to the batch page, whose output
// folder is picked through Browse.
CPDFMultipleFileDesPathDlg* OpenBatchPage(CMultipleFilesDlg* listPage, const QString& out)
{
    // Next from the list page must reach the security settings page. Otherwise null is returned,
    // and the caller's ASSERT_NE ends the test there.
    listPage->OnBnClickedNext();
    auto* settings = VisiblePage<CSecuritySettingsDlg>();
    if (!settings)
        return nullptr;
    Find<QLineEdit>(settings, QStringLiteral("m_editOwnerPassword"))->setText(kOwner);
    // The checkbox is clicked rather than set, so its click handler runs as it would for a user
    // before the user password edit is filled.
    Find<QCheckBox>(settings, QStringLiteral("m_chkRequireUserPassword"))->click();
    Find<QLineEdit>(settings, QStringLiteral("m_editUserPassword"))->setText(kUser);
    // Index 1 of the level combo is the 128-bit RC4 choice named above. The road tests expect qpdf
    // to report R = 3 for it.
    Find<QComboBox>(settings, QStringLiteral("m_comboEncryptionLevel"))->setCurrentIndex(1);
    Find<QCheckBox>(settings, QStringLiteral("m_chkAllowPrinting"))->setChecked(true);
    settings->OnBnClickedNext();
    auto* page = VisiblePage<CPDFMultipleFileDesPathDlg>();
    if (page) {
        // The folder answer is queued before Browse, so the scripted desktop hands back out
        // instead of opening a real folder dialog.
        TestDesktop().AnswerFolder(out);
        page->OnBnClickedBrowse();
    }
    return page;
}

// Calls step whenever the watched widget becomes enabled.
class OnEnabled final : public QObject
{
public:
    // Parented to the watched widget, so it is deleted together with that widget. A caller can
    // therefore create it with new and never delete it.
    OnEnabled(QWidget* watched, std::function<void()> step) : QObject(watched), m_step(std::move(step))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // EnabledChange is sent for both directions, so the widget's state is checked and only a
        // change to enabled runs the step. Returning false lets the widget handle the event as
        // usual.
        if (event->type() == QEvent::EnabledChange && static_cast<QWidget*>(watched)->isEnabled())
            m_step();
        return false;
    }

private:
    std::function<void()> m_step;
};

// Fixture that drives the batch page directly, without the wizard. theApp's security settings are
// set by hand, and the engine reads rows from the fixture's list, so each test only appends rows
// and calls Run.
class BatchRun : public ::testing::Test
{
protected:
    BatchRun()
    {
        // The log must exist before any run so LogText can read it. Registering the list with
        // theApp is how the engine finds the rows the tests append.
        theApp.CreateLog();
        theApp.SetFileListCtrl(&list);
        theApp.m_strOwnerPassword = kOwner;
        theApp.m_strUserPassword = kUser;
        // Level 2 is expected to give AES with R = 4. Tests that change it show level 4 giving R =
        // 6 and level 9 being rejected by the engine.
        theApp.m_nEncryptionLevel = 2;
        theApp.m_bAllowPrinting = 1;
        theApp.m_bAllowCopying = 1;
        // Both sandbox folders are made up front. The output folder text is set straight into the
        // edit rather than through Browse.
        QDir().mkpath(Out());
        QDir().mkpath(In());
        page.Create();
        page.show();
        page.m_editOutputFolder->setText(Out());
    }
    // Waits out any worker still alive, for instance after an assertion failed inside Run, before
    // detaching the list. The list member is destroyed right after this body, and the worker reads
    // it through theApp.
    ~BatchRun() override
    {
        WaitFor([] { return !theApp.HasWorker(); });
        theApp.SetFileListCtrl(nullptr);
    }

    // Path inside the sandbox's out folder. With no name it is the folder itself with no trailing
    // slash, which Completion then adds.
    static QString Out(const QString& name = QString())
    {
        return SandboxPath(QStringLiteral("out")) + (name.isEmpty() ? QString() : QLatin1Char('/') + name);
    }
    static QString In(const QString& name = QString())
    {
        return SandboxPath(QStringLiteral("in")) + (name.isEmpty() ? QString() : QLatin1Char('/') + name);
    }

    // Writes a two-page unencrypted PDF with Info(title) at path. Parent folders are made first,
    // which nested inputs such as a/report.pdf need. Returns path so calls can be nested.
    QString Plain(const QString& path, const QString& title)
    {
        QDir().mkpath(QFileInfo(path).path());
        MakePdf(path, 2, Info(title));
        return path;
    }

    // Runs Protect and waits until the run has ended and its message was answered.
    void Run()
    {
        // WaitFor's result is asserted so that a run that never ends fails here. Once the worker
        // is gone, the engine must also report that it is no longer running.
        page.OnBnClickedProtect();
        ASSERT_TRUE(WaitFor([] { return !theApp.HasWorker(); }));
        EXPECT_FALSE(theApp.IsRunning());
    }

    // Files named Tmp* in the application's temporary folder, where decrypted work copies are
    // made. Tests expect none to be left after a run.
    QStringList WorkCopies() const
    {
        return QDir(theApp.GetTempFolder()).entryList({QStringLiteral("Tmp*")}, QDir::Files);
    }

    // Each row is an input path with the password that opens it, empty when none is needed.
    CFileListCtrl list;
    // The page under test, created without a parent. Its widgets are public members that tests
    // read and drive.
    CPDFMultipleFileDesPathDlg page{nullptr};
};

} // namespace

TEST_F(BatchRun, PlainProtectedOwnerOnlyAndDamagedInputs)
{
    const QString plain = Plain(In(QStringLiteral("plain.pdf")), QStringLiteral("Plain"));
    const QString locked = In(QStringLiteral("locked.pdf"));
    // The locked input needs an open password. It is listed with "open-1" so the engine can read
    // it.
    EncryptPdf(Plain(In(QStringLiteral("src1.pdf")), QStringLiteral("Locked")), locked, QStringLiteral("open-1"),
               QStringLiteral("own-1"), 256);
    const QString ownerOnly = In(QStringLiteral("owneronly.pdf"));
    EncryptPdf(Plain(In(QStringLiteral("src2.pdf")), QStringLiteral("Owner only")), ownerOnly, QString(),
               QStringLiteral("own-2"), 128, false);
    const QString damaged = In(QStringLiteral("damaged.pdf"));
    MakeDamagedPdf(damaged);
    // The checksum is taken before the run to show afterwards that reading the locked input left
    // it unchanged.
    const QByteArray lockedSum = Checksum(locked);

    list.AppendRow(plain, QString());
    list.AppendRow(locked, QStringLiteral("open-1"));
    list.AppendRow(ownerOnly, QString());
    list.AppendRow(damaged, QString());
    Run();

    // Each output is the input file name with VARNELO_ in front, placed in the one output folder.
    const std::pair<QString, QString> outputs[] = {{QStringLiteral("VARNELO_plain.pdf"), QStringLiteral("Plain")},
                                                   {QStringLiteral("VARNELO_locked.pdf"), QStringLiteral("Locked")},
                                                   {QStringLiteral("VARNELO_owneronly.pdf"), QStringLiteral("Owner only")}};
    for (const auto& [name, title] : outputs) {
        SCOPED_TRACE(name.toStdString());
        // Whatever the input's own encryption, every output carries the new owner and user
        // passwords and level 2's AES settings. Low-resolution printing is allowed and
        // modification is not.
        const QString encryption = ShowEncryption(Out(name));
        EXPECT_TRUE(encryption.contains(QStringLiteral("Supplied password is owner password")));
        EXPECT_TRUE(encryption.contains(QStringLiteral("User password = User#1")));
        EXPECT_TRUE(encryption.contains(QStringLiteral("R = 4")));
        EXPECT_TRUE(encryption.contains(QStringLiteral("file encryption method: AESv2")));
        EXPECT_TRUE(encryption.contains(QStringLiteral("print low resolution: allowed")));
        EXPECT_TRUE(encryption.contains(QStringLiteral("modify other: not allowed")));
        const auto info = PdfInfo(Out(name));
        EXPECT_EQ(info.at(QStringLiteral("Title")), title);
        EXPECT_EQ(info.at(QStringLiteral("Author")), QStringLiteral("Ann Author"));
        // Producer is replaced by the engine's own text, while Title and Author are carried over
        // from the input.
        EXPECT_EQ(info.at(QStringLiteral("Producer")), kProducerText);
        EXPECT_EQ(info.at(QStringLiteral("Pages")), QStringLiteral("2"));
        EXPECT_TRUE(info.at(QStringLiteral("Encrypted")).startsWith(QStringLiteral("yes")));
        QString check;
        EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), QStringLiteral("--password=User#1"), Out(name)},
                          &check),
                  0)
            << check.toStdString();
    }
    // The damaged input gives no output, so the folder holds exactly the three outputs.
    EXPECT_FALSE(QFileInfo::exists(Out(QStringLiteral("VARNELO_damaged.pdf"))));
    EXPECT_EQ(QDir(Out()).entryList(QDir::Files).size(), 3);
    EXPECT_EQ(Checksum(locked), lockedSum);
    // No decrypted work copy of the locked input may outlive the run.
    EXPECT_TRUE(WorkCopies().isEmpty()) << WorkCopies().join(QLatin1Char(' ')).toStdString();

    // The damaged file's entry is its "is processing" line, then its path, then the error, each
    // ended by CRLF.
    EXPECT_TRUE(LogText().contains(damaged + QStringLiteral(" is processing.\r\n") + damaged + QStringLiteral("\r\n") +
                                   kDamagedText + QStringLiteral("\r\n")));
    // The last box is the completion notice, with 3 protected of 4 listed, an information icon and
    // the product title as caption.
    ASSERT_FALSE(TestDesktop().calls.empty());
    EXPECT_EQ(TestDesktop().calls.back().text, Completion(Out(), 3, 4));
    EXPECT_EQ(TestDesktop().calls.back().style, MB_ICONINFORMATION);
    EXPECT_EQ(TestDesktop().calls.back().caption, kProductTitle);
}

TEST_F(BatchRun, WrongListedPasswordLeavesNoOutputAndNoWorkCopy)
{
    const QString locked = In(QStringLiteral("locked.pdf"));
    EncryptPdf(Plain(In(QStringLiteral("src.pdf")), QStringLiteral("Locked")), locked, QStringLiteral("open-1"),
               QStringLiteral("own-1"), 128);
    // The listed password does not open the file, so the engine stops before making any work copy
    // or output.
    list.AppendRow(locked, QStringLiteral("wrong"));
    Run();
    EXPECT_TRUE(QDir(Out()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(WorkCopies().isEmpty());
    // "Invalid password." follows the path, and the run still ends normally with 0 of 1.
    EXPECT_TRUE(LogText().contains(locked + QStringLiteral(" is processing.\r\n") + locked +
                                   QStringLiteral("\r\nInvalid password.\r\n")));
    EXPECT_EQ(TestDesktop().Messages().back(), Completion(Out(), 0, 1));
}

TEST_F(BatchRun, FailedEncryptionOrSaveIsLoggedAndLeavesNoOutput)
{
    const QString plain = Plain(In(QStringLiteral("plain.pdf")), QStringLiteral("Plain"));
    list.AppendRow(plain, QString());
    const QString notAFolder = Plain(In(QStringLiteral("not-a-folder.pdf")), QStringLiteral("x"));
    // Each case makes the single plain input fail at a different stage. Both failures come after
    // the input's details are logged, so the failure directly follows the modification date line.
    struct Case
    {
        int level;
        QString folder;
        QString failedPath; // the input for a failed encryption, the output for a failed save
        QString error;
    };
    // Level 9 is refused by the encrypt call, and the input path is logged with the error. In the
    // second case an existing file stands in for the folder, so the output path beneath it cannot
    // be opened.
    const Case cases[] = {
        {9, Out(), plain, QStringLiteral("The Strength parameter passed to the Encrypt function was invalid.")},
        {2, notAFolder, notAFolder + QStringLiteral("/VARNELO_plain.pdf"), QStringLiteral("Could not open output file.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        // theApp and the page keep their state across iterations, so each case sets both the level
        // and the folder before its run.
        theApp.m_nEncryptionLevel = c.level;
        page.m_editOutputFolder->setText(c.folder);
        Run();
        EXPECT_TRUE(LogText().contains(QStringLiteral("PDF file Modification Date:D:20160101000000\r\n") + c.failedPath +
                                       QStringLiteral("\r\n") + c.error + QStringLiteral("\r\n")));
        EXPECT_EQ(TestDesktop().Messages().back(), Completion(c.folder, 0, 1));
    }
    // Neither case gets as far as logging an output path.
    EXPECT_FALSE(LogText().contains(QStringLiteral("Output PDF file path:")));
    EXPECT_TRUE(QDir(Out()).entryList(QDir::Files).isEmpty());
    // Inputs are untouched: only plain.pdf and not-a-folder.pdf are in the in folder.
    EXPECT_EQ(QDir(In()).entryList(QDir::Files).size(), 2);
}

TEST_F(BatchRun, AnOutputFolderThatHasGoneStopsTheRunAtTheFirstFailedSave)
{
    QStringList inputs;
    for (int i = 1; i <= 3; ++i) {
        inputs << Plain(In(QStringLiteral("f%1.pdf").arg(i)), QStringLiteral("F%1").arg(i));
        list.AppendRow(inputs.last(), QString());
    }
    // The folder goes as the run starts, after Protect has checked it.
    QObject::connect(page.m_progress, &QProgressBar::valueChanged, &page, [](int value) {
        // removeRecursively takes the folder with everything in it, so the first output path has
        // no parent folder left to be created in.
        if (value == 0)
            QDir(Out()).removeRecursively();
    });
    Run();

    const QStringList messages = TestDesktop().Messages();
    // Exactly two boxes appear: the save error for the first file, then completion with 0 of 3.
    // Files two and three never start.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].startsWith(Out(QStringLiteral("VARNELO_f1.pdf")) +
                                       QStringLiteral("\r\nCould not open output file.\r\n")))
        << messages[0].toStdString();
    EXPECT_EQ(messages[1], Completion(Out(), 0, 3));
    const QString log = LogText();
    // The error text also goes into the log, followed directly by the completion line.
    EXPECT_TRUE(log.contains(messages[0] + QStringLiteral("\r\nPelbrook process completed.")));
    EXPECT_FALSE(log.contains(inputs[1]));
    // The run does not recreate the removed folder.
    EXPECT_FALSE(QFileInfo::exists(Out()));
}

TEST_F(BatchRun, AFileThatAppearsAtTheOutputNameIsKeptAndTheNextFreeNameIsWritten)
{
    const QString plain = Plain(In(QStringLiteral("plain.pdf")), QStringLiteral("Plain"));
    list.AppendRow(plain, QString());
    {
        // The planter, limited to one file, puts a file at the first output name during the run.
        // The engine keeps that file and writes to VARNELO_0plain.pdf, which is the input's name
        // with 0 put in front of it after the prefix.
        CommitPlanter planter(1);
        Run();
        EXPECT_EQ(planter.Planted(), QStringList{Out(QStringLiteral("VARNELO_plain.pdf"))});
    }
    const QString written = Out(QStringLiteral("VARNELO_0plain.pdf"));
    EXPECT_TRUE(LogText().contains(QStringLiteral("Output PDF file path: \r\n") + written + QStringLiteral("\r\n")));
    EXPECT_EQ(PdfInfo(written).at(QStringLiteral("Title")), QStringLiteral("Plain"));
    EXPECT_EQ(TestDesktop().Messages().back(), Completion(Out(), 1, 1));

    // Names taken again and again: the file is given up, the run goes on.
    CommitPlanter planter(1000);
    Run();
    const QStringList planted = planter.Planted();
    ASSERT_EQ(planted.size(), 10);
    EXPECT_TRUE(LogText().contains(planted.last() +
                                   QStringLiteral("\r\nOutput file already exists and could not be deleted.\r\nFile exists\r\n")));
    EXPECT_EQ(TestDesktop().Messages().back(), Completion(Out(), 0, 1));
    // Every planted file still holds the planter's content, so no candidate name was overwritten.
    for (const QString& path : QStringList{Out(QStringLiteral("VARNELO_plain.pdf"))} + planted) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), CommitPlanter::kContent) << path.toStdString();
    }
    // Twelve files: the name planted in the first run, that run's output, and the ten names
    // planted in the second run.
    EXPECT_EQ(QDir(Out()).entryList(QDir::Files).size(), 12);
}

TEST_F(BatchRun, AnInputCutShortWhileItsSaveRunsIsRefusedUnderItsOwnName)
{
    const QString plain = Plain(In(QStringLiteral("plain.pdf")), QStringLiteral("Plain"));
    list.AppendRow(plain, QString());
    // Just before the output file is opened, the hook cuts the input to half its length, so the
    // engine finds it damaged while the save is under way.
    SetBeforeOutputOpensHook([plain] {
        QFile file(plain);
        if (file.open(QIODevice::ReadWrite))
            file.resize(file.size() / 2);
    });
    Run();
    // Reset right after the run so the hook does not fire during later tests.
    ResetCommitHook();

    EXPECT_TRUE(LogText().contains(plain + QStringLiteral(" is processing.")));
    // The error is logged under the input's path. The output path never appears in the log, and
    // the folder stays empty.
    EXPECT_TRUE(LogText().contains(QStringLiteral("\r\n") + plain + QStringLiteral("\r\n") + kDamagedText + QStringLiteral("\r\n")))
        << LogText().toStdString();
    EXPECT_FALSE(LogText().contains(Out(QStringLiteral("VARNELO_plain.pdf"))));
    EXPECT_EQ(TestDesktop().Messages().back(), Completion(Out(), 0, 1));
    EXPECT_TRUE(QDir(Out()).isEmpty());
}

namespace {

// An output folder that refuses every file the same way.
struct Refusal
{
    // A read-only mount, a full mount, or a folder the running user has no write permission for.
    enum Kind { kReadOnly, kFull, kNotWritable };
    Kind kind;
    const char* name;
    const char* reason; // the system's words
};

// gtest uses this to print the parameter in failure messages, so only the name is shown.
void PrintTo(const Refusal& refusal, std::ostream* out)
{
    *out << refusal.name;
}

// Runs the fixture once for each Refusal listed in the instantiation below.
class RefusingFolder : public BatchRun, public ::testing::WithParamInterface<Refusal>
{
};

} // namespace

TEST_P(RefusingFolder, StopsTheRunAtTheFirstFileWithTheReasonInTheBoxAndTheLog)
{
    QStringList inputs;
    for (int i = 1; i <= 3; ++i) {
        inputs << Plain(In(QStringLiteral("f%1.pdf").arg(i)), QStringLiteral("F%1").arg(i));
        list.AppendRow(inputs.last(), QString());
    }
    // Optional, so each case constructs only what it needs. The mount or user switch is kept for
    // as long as the object lives.
    std::optional<SmallDisk> disk;
    std::optional<OrdinaryUser> user;
    // The engine stays loaded, whatever the ordinary user may read.
    CPDFEngine keepLoaded;
    switch (GetParam().kind) {
    case Refusal::kReadOnly:
    case Refusal::kFull:
        // Mounts a small file system over Out(), passing 64 as given, read-only only for
        // kReadOnly. If no mount can be made, the case is skipped instead of failed.
        disk.emplace(Out(), 64, GetParam().kind == Refusal::kReadOnly);
        if (!disk->Mounted())
            GTEST_SKIP() << "no small file system can be mounted here (" << disk->Problem().toStdString() << ")";
        // For kFull, the mount is filled with a file named filler so that the first save finds no
        // space.
        if (GetParam().kind == Refusal::kFull)
            disk->Fill(QStringLiteral("filler"));
        break;
    case Refusal::kNotWritable:
        // Inputs and the output folder are made reachable for the ordinary user. Then every write
        // bit on the folder is cleared, leaving only read and traverse.
        for (const QString& input : inputs)
            OrdinaryUser::OpenWayTo(input);
        OrdinaryUser::OpenWayTo(Out());
        ASSERT_TRUE(QFile::setPermissions(Out(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                     QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        user.emplace();
        if (!user->Active())
            GTEST_SKIP() << "the test cannot run as an ordinary user (" << user->Problem().toStdString() << ")";
        // Even after a successful switch, the first input must be readable. Otherwise the run
        // would fail for some reason other than the refused folder.
        if (access(QFile::encodeName(inputs[0]).constData(), R_OK) != 0)
            GTEST_SKIP() << "an ordinary user cannot reach the test's folder " << SandboxPath().toStdString();
        break;
    }
    // Taken before the run, so the run must leave the folder exactly as it was, filler included.
    const QStringList before = FolderEntries(Out());
    Run();
    // The ordinary user is dropped right after the run, before the folder and log are read back.
    user.reset();

    // The first output path, the engine's error and the system's reason, each on its own line.
    const QString report = Out(QStringLiteral("VARNELO_f1.pdf")) + QStringLiteral("\r\nCould not open output file.\r\n") +
                           QLatin1String(GetParam().reason);
    // Exactly two boxes, the report and then completion with 0 of 3, because the run stops at the
    // first file.
    EXPECT_EQ(TestDesktop().Messages(), (QStringList{report, Completion(Out(), 0, 3)}));
    const QString log = LogText();
    // In the log, the report comes right after the first file's modification date line and is
    // followed directly by completion.
    EXPECT_TRUE(log.contains(QStringLiteral("PDF file Modification Date:D:20160101000000\r\n") + report +
                             QStringLiteral("\r\n") + Completion(Out(), 0, 3) + QStringLiteral("\r\n")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(inputs[1]));
    EXPECT_FALSE(log.contains(inputs[2]));
    EXPECT_EQ(FolderEntries(Out()), before);
    EXPECT_EQ(page.m_editCurrentFile->text(), QStringLiteral("Pelbrook process completed"));
}

// The last lambda makes each Refusal's name the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(
    BatchRun, RefusingFolder,
    ::testing::Values(Refusal{Refusal::kReadOnly, "ReadOnlyFileSystem", "Read-only file system"},
                      Refusal{Refusal::kFull, "FullDisk", "No space left on device"},
                      Refusal{Refusal::kNotWritable, "FolderTheUserCannotWrite", "Permission denied"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(BatchRun, AFilesOwnFailureMovesOnToTheNextFile)
{
    const QString first = Plain(In(QStringLiteral("first.pdf")), QStringLiteral("First"));
    // A name the folder holds, but not once "VARNELO_" stands in front of it.
    const QString longName = QString(247, QLatin1Char('n')) + QStringLiteral(".pdf");
    const QString tooLong = Plain(In(longName), QStringLiteral("Long"));
    const QString damaged = In(QStringLiteral("damaged.pdf"));
    MakeDamagedPdf(damaged);
    const QString last = Plain(In(QStringLiteral("last.pdf")), QStringLiteral("Last"));
    // Four inputs, where the middle two fail for reasons of their own.
    for (const QString& path : {first, tooLong, damaged, last})
        list.AppendRow(path, QString());
    Run();

    // A file's own failure shows no box. Only completion appears, with 2 of 4.
    EXPECT_EQ(TestDesktop().Messages(), QStringList{Completion(Out(), 2, 4)});
    ASSERT_EQ(FolderEntries(Out()), (QStringList{QStringLiteral("VARNELO_first.pdf"), QStringLiteral("VARNELO_last.pdf")}));
    EXPECT_EQ(PdfInfo(Out(QStringLiteral("VARNELO_first.pdf"))).at(QStringLiteral("Title")), QStringLiteral("First"));
    EXPECT_EQ(PdfInfo(Out(QStringLiteral("VARNELO_last.pdf"))).at(QStringLiteral("Title")), QStringLiteral("Last"));
    const QString log = LogText();
    // The long name's error is followed directly by the next file's "is processing" line, showing
    // that the run moved on.
    EXPECT_TRUE(log.contains(Out(QStringLiteral("VARNELO_") + longName) +
                             QStringLiteral("\r\nCould not open output file.\r\nFile name too long\r\n") + damaged +
                             QStringLiteral(" is processing.\r\n")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(damaged + QStringLiteral("\r\n") + kDamagedText + QStringLiteral("\r\n") + last +
                             QStringLiteral(" is processing.\r\n")));
}

TEST_F(BatchRun, ADanglingLinkHoldsTheOutputNameAndIsLeftAsItIs)
{
    list.AppendRow(Plain(In(QStringLiteral("plain.pdf")), QStringLiteral("Plain")), QString());
    const QString link = Out(QStringLiteral("VARNELO_plain.pdf"));
    // A symlink at the output name that points to a file that does not exist. QFileInfo::exists
    // follows links and would call it absent, yet the engine must still treat the name as taken.
    ASSERT_TRUE(QFile::link(Out(QStringLiteral("gone.pdf")), link));
    Run();

    const QString written = Out(QStringLiteral("VARNELO_0plain.pdf"));
    EXPECT_EQ(TestDesktop().Messages(), QStringList{Completion(Out(), 1, 1)});
    EXPECT_TRUE(LogText().contains(QStringLiteral("Output PDF file path: \r\n") + written + QStringLiteral("\r\n")));
    // The link is left pointing at gone.pdf.
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), Out(QStringLiteral("gone.pdf")));
    EXPECT_EQ(FolderEntries(Out()), (QStringList{QStringLiteral("VARNELO_0plain.pdf"), QStringLiteral("VARNELO_plain.pdf")}));
    // isFile follows links, so this checks that the written output is a real file.
    ASSERT_TRUE(QFileInfo(written).isFile());
    EXPECT_EQ(PdfInfo(written).at(QStringLiteral("Title")), QStringLiteral("Plain"));
    EXPECT_TRUE(ShowEncryption(written).contains(QStringLiteral("User password = User#1")));
}

// An encrypted file without its decrypted copy is logged with the reason
// where it arises, and the run goes on: a plain file needs no copy.
TEST_F(BatchRun, AWorkCopyThatCannotBeMadeIsLoggedWithItsReasonAndTheRunGoesOn)
{
    // The temporary folder that the logged work-copy paths lie under. Each case mounts a small
    // file system over it.
    const QString usual = QDir::tempPath() + QStringLiteral("/VarneloPelbrookTmp");
    // Escapes text so that it matches itself literally inside a regular expression.
    const auto exactly = [](const QString& text) { return QRegularExpression::escape(text); };
    // For a read-only mount, the failure is reported against the folder path with a trailing
    // slash. For a full mount, it is reported against the copy's own file, named Tmp plus one to
    // four uppercase hex digits and .pdf.
    const struct
    {
        const char* what;
        bool readOnly;
        QString report; // pattern of the log entry
    } cases[] = {
        {"the temporary folder cannot be written", true, exactly(usual + QStringLiteral("/\r\nRead-only file system"))},
        {"the temporary folder's disk is full", false,
         exactly(usual + QStringLiteral("/Tmp")) + QStringLiteral("[0-9A-F]{1,4}")
             + exactly(QStringLiteral(".pdf\r\nCould not open output file.\r\nNo space left on device"))},
    };
    const QString locked = In(QStringLiteral("locked.pdf"));
    EncryptPdf(Plain(In(QStringLiteral("src.pdf")), QStringLiteral("Locked")), locked, QStringLiteral("open-1"),
               QStringLiteral("own-1"), 256);
    const QString plain = Plain(In(QStringLiteral("plain.pdf")), QStringLiteral("Plain"));
    // The locked file needs a work copy and comes first. The plain file needs none and follows, so
    // it shows whether the run went on.
    list.AppendRow(locked, QStringLiteral("open-1"));
    list.AppendRow(plain, QString());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // GTEST_SKIP returns from the whole test, so if the first case cannot mount, the second
        // never runs.
        SmallDisk disk(usual, 64, c.readOnly);
        if (!disk.Mounted())
            GTEST_SKIP() << "no small file system can be mounted here (" << disk.Problem().toStdString() << ")";
        if (!c.readOnly)
            disk.Fill(QStringLiteral("filler"));
        // Out is emptied before each case so that the file list check covers this run alone.
        QDir(Out()).removeRecursively();
        QDir().mkpath(Out());
        // The log persists across cases, so only the part written by this run is checked.
        const qsizetype logBefore = LogText().size();
        Run();

        const QString log = LogText().mid(logBefore);
        // The report must sit right after the locked input's version line and a blank line, and be
        // followed by the plain file's start.
        const QRegularExpression entry(QStringLiteral("PDF File Version: [0-9.]+\\r\\n\\r\\n(") + c.report
                                       + QStringLiteral(")\\r\\n") + exactly(plain + QStringLiteral(" is processing.\r\n")));
        EXPECT_TRUE(entry.match(log).hasMatch()) << log.toStdString();
        EXPECT_FALSE(log.contains(Out(QStringLiteral("VARNELO_locked.pdf"))));
        EXPECT_EQ(QDir(Out()).entryList(QDir::Files), QStringList{QStringLiteral("VARNELO_plain.pdf")});
        EXPECT_EQ(TestDesktop().Messages().back(), Completion(Out(), 1, 2));
        // Only the filler is left in the temporary folder, so no work copy survives.
        EXPECT_EQ(FolderEntries(usual), c.readOnly ? QStringList() : QStringList{QStringLiteral("filler")});
    }
}

TEST_F(BatchRun, OutputNamesNeverOverwriteAnythingAcrossRuns)
{
    // Two inputs from different folders share the base name report.pdf.
    const QString first = Plain(In(QStringLiteral("a/report.pdf")), QStringLiteral("first"));
    const QString second = Plain(In(QStringLiteral("b/report.pdf")), QStringLiteral("second"));
    // An input that already sits in the output folder under the first output's name.
    const QString resident = Plain(Out(QStringLiteral("VARNELO_report.pdf")), QStringLiteral("resident"));
    const QByteArray residentSum = Checksum(resident);
    list.AppendRow(first, QString());
    list.AppendRow(second, QString());
    list.AppendRow(resident, QString());
    // Level 4 is expected to give R = 6 for every output.
    theApp.m_nEncryptionLevel = 4;
    Run();
    Run();

    EXPECT_EQ(Checksum(resident), residentSum);
    // In the order written: in the first run, the prefixed name is taken by the resident, so first
    // gets 0 and second gets 1. The resident's own prefixed name, VARNELO_VARNELO_report.pdf, is
    // free. The second run continues with 2 and 3, and the resident gets 0 in front of its name.
    const std::pair<QString, QString> expected[] = {
        {QStringLiteral("VARNELO_0report.pdf"), QStringLiteral("first")},
        {QStringLiteral("VARNELO_1report.pdf"), QStringLiteral("second")},
        {QStringLiteral("VARNELO_VARNELO_report.pdf"), QStringLiteral("resident")},
        {QStringLiteral("VARNELO_2report.pdf"), QStringLiteral("first")},
        {QStringLiteral("VARNELO_3report.pdf"), QStringLiteral("second")},
        {QStringLiteral("VARNELO_0VARNELO_report.pdf"), QStringLiteral("resident")},
    };
    for (const auto& [name, title] : expected) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(PdfInfo(Out(name)).at(QStringLiteral("Title")), title);
        EXPECT_TRUE(ShowEncryption(Out(name)).contains(QStringLiteral("R = 6")));
        EXPECT_TRUE(LogText().contains(QStringLiteral("Output PDF file path: \r\n") + Out(name) + QStringLiteral("\r\n")));
    }
    // Seven files: the resident plus six outputs.
    EXPECT_EQ(QDir(Out()).entryList(QDir::Files).size(), 7);
}

TEST_F(BatchRun, DefaultBoxesAreReadAnewForEachFile)
{
    const QString one = Plain(In(QStringLiteral("one.pdf")), QStringLiteral("One"));
    const QString two = Plain(In(QStringLiteral("two.pdf")), QStringLiteral("Two"));
    const QString three = Plain(In(QStringLiteral("three.pdf")), QStringLiteral("Three"));
    for (const QString& path : {one, two, three})
        list.AppendRow(path, QString());
    // Clicking unticks Author's default box, and the typed author then goes into every output.
    page.m_chkDefaultAuthor->click();
    page.m_editAuthor->setText(QStringLiteral("Typed Author"));
    page.m_chkDefaultTitle->click(); // unticked and left empty
    // While the second file is under way, Subject is unticked with a text of
    // its own: the files started afterwards follow it.
    QObject::connect(page.m_editCurrentFile, &QLineEdit::textChanged, &page, [&](const QString& text) {
        // The box holds the full input path, so the full path is compared.
        if (text == two) {
            page.m_chkDefaultSubject->click();
            page.m_editSubject->setText(QStringLiteral("Later Subject"));
        }
    });
    Run();

    const auto first = PdfInfo(Out(QStringLiteral("VARNELO_one.pdf")));
    const auto second = PdfInfo(Out(QStringLiteral("VARNELO_two.pdf")));
    const auto third = PdfInfo(Out(QStringLiteral("VARNELO_three.pdf")));
    for (const auto* info : {&first, &second, &third}) {
        EXPECT_EQ(info->at(QStringLiteral("Author")), QStringLiteral("Typed Author"));
        // pdfinfo may leave out an empty title, so a missing Title counts as empty.
        EXPECT_EQ(info->count(QStringLiteral("Title")) ? info->at(QStringLiteral("Title")) : QString(), QString());
        // The Keywords and Creator boxes were never clicked, so the input's own values stay, while
        // Producer is replaced.
        EXPECT_EQ(info->at(QStringLiteral("Keywords")), QStringLiteral("own, words"));
        EXPECT_EQ(info->at(QStringLiteral("Creator")), QStringLiteral("Own Creator"));
        EXPECT_EQ(info->at(QStringLiteral("Producer")), kProducerText);
    }
    EXPECT_EQ(first.at(QStringLiteral("Subject")), QStringLiteral("Own Subject"));
    EXPECT_EQ(second.at(QStringLiteral("Subject")), QStringLiteral("Own Subject"));
    EXPECT_EQ(third.at(QStringLiteral("Subject")), QStringLiteral("Later Subject"));
    const QString log = LogText();
    // The first entry shows the typed author, an empty title and the input's own subject.
    EXPECT_TRUE(log.contains(QStringLiteral("PDF file Author:Typed Author\r\nPDF file Title:\r\nPDF file Subject:Own Subject\r\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("PDF file Title:\r\nPDF file Subject:Later Subject\r\n")));
    // After the run the edits follow their boxes again.
    EXPECT_TRUE(page.m_editAuthor->isEnabled());
    EXPECT_TRUE(page.m_editSubject->isEnabled());
    // Keywords' box was never clicked, so its edit stays disabled.
    EXPECT_FALSE(page.m_editKeywords->isEnabled());
    EXPECT_TRUE(page.m_editOutputFolder->isEnabled());
}

TEST_F(BatchRun, StopDuringAFileFinishesItStartsNoOtherAndStaysBusyUntilTheEnd)
{
    QStringList inputs;
    for (int i = 1; i <= 4; ++i) {
        inputs << Plain(In(QStringLiteral("f%1.pdf").arg(i)), QStringLiteral("F%1").arg(i));
        list.AppendRow(inputs.last(), QString());
    }
    bool stopShown = false;
    bool runControlsShown = false;
    // When the second file starts, Stop, the progress bar and the disabled folder edit must all be
    // showing. Stop is then clicked with Yes queued for its confirmation box.
    QObject::connect(page.m_editCurrentFile, &QLineEdit::textChanged, &page, [&](const QString& text) {
        if (text != inputs[1])
            return;
        runControlsShown = page.m_btnStop->isVisible() && page.m_progress->isVisible() &&
                           !page.m_editOutputFolder->isEnabled();
        TestDesktop().Answer(IDYES);
        page.OnBnClickedStop();
        stopShown = true;
    });
    // Between the stopped file and the end of the run the page still refuses.
    int refusalsAfterStop = 0;
    QObject::connect(page.m_progress, &QProgressBar::valueChanged, &page, [&](int value) {
        // Once progress reaches 4 while the engine is still running after Stop, Back and Protect
        // must each bring up the wait message, giving two such boxes.
        if (stopShown && value == 4 && theApp.IsRunning()) {
            page.OnBnClickedBack();
            page.OnBnClickedProtect();
            refusalsAfterStop = static_cast<int>(TestDesktop().Messages().count(kWaitForRunning));
        }
    });
    Run();

    EXPECT_TRUE(runControlsShown);
    EXPECT_EQ(refusalsAfterStop, 2);
    EXPECT_TRUE(page.isVisible());
    // The second file, already under way when Stop came, is finished. The third and fourth never
    // start.
    EXPECT_TRUE(QFileInfo::exists(Out(QStringLiteral("VARNELO_f1.pdf"))));
    EXPECT_TRUE(QFileInfo::exists(Out(QStringLiteral("VARNELO_f2.pdf"))));
    EXPECT_FALSE(QFileInfo::exists(Out(QStringLiteral("VARNELO_f3.pdf"))));
    EXPECT_FALSE(QFileInfo::exists(Out(QStringLiteral("VARNELO_f4.pdf"))));
    EXPECT_FALSE(LogText().contains(inputs[2]));
    EXPECT_EQ(TestDesktop().Messages().back(), Completion(Out(), 2, 4));
    // Progress ends at the list size even though two files were never started, and the counter is
    // cleared.
    EXPECT_EQ(page.m_progress->value(), 4);
    EXPECT_FALSE(page.m_progress->isVisible());
    EXPECT_FALSE(page.m_btnStop->isVisible());
    EXPECT_TRUE(page.m_staticCounter->text().isEmpty());
    EXPECT_EQ(page.m_editCurrentFile->text(), QStringLiteral("Pelbrook process completed"));
    EXPECT_TRUE(page.m_editOutputFolder->isEnabled());
}

TEST_F(BatchRun, EachFileShowsItsPositionThenItsPathThenItsCounter)
{
    QStringList inputs;
    for (int i = 1; i <= 3; ++i) {
        inputs << Plain(In(QStringLiteral("f%1.pdf").arg(i)), QStringLiteral("F%1").arg(i));
        list.AppendRow(inputs.last(), QString());
    }
    // The position, the current file and the counter, each time the position
    // or the current file changes and when the run hands the inputs back.
    QStringList seen;
    // fileName drops the folder, so inputs compare by bare name, while texts with no slash, such
    // as the idle prompt, pass unchanged.
    auto record = [&] {
        seen << QStringLiteral("%1 %2 %3")
                    .arg(page.m_progress->value())
                    .arg(QFileInfo(page.m_editCurrentFile->text()).fileName(), page.m_staticCounter->text());
    };
    QObject::connect(page.m_progress, &QProgressBar::valueChanged, &page, record);
    QObject::connect(page.m_editCurrentFile, &QLineEdit::textChanged, &page, record);
    // Parented to the folder edit, this adds one last record when the run re-enables it.
    new OnEnabled(page.m_editOutputFolder, record);
    Run();

    const QString idle = QStringLiteral("Click Protect PDF button to continue the process");
    const QString wait = QStringLiteral("Please wait for the running process..");
    // Progress resets to 0 and then moves to 1 with the wait text. For each file, its path appears
    // before progress advances, and the counter follows. For example, "2 f1.pdf [1/3]" shows f1
    // counted before f2 is shown. The last counter changes without progress passing 3, and then
    // the completion text appears.
    EXPECT_EQ(seen, (QStringList{
                        QStringLiteral("0 %1 ").arg(idle),
                        QStringLiteral("1 %1 %2").arg(idle, wait),
                        QStringLiteral("1 f1.pdf ") + wait,
                        QStringLiteral("2 f1.pdf [1/3]"),
                        QStringLiteral("2 f2.pdf [1/3]"),
                        QStringLiteral("3 f2.pdf [2/3]"),
                        QStringLiteral("3 f3.pdf [2/3]"),
                        QStringLiteral("3 f3.pdf [3/3]"),
                        QStringLiteral("3 Pelbrook process completed "),
                    }));
}

TEST_F(BatchRun, EmptyListEndsAtOnce)
{
    Run();
    // A banner of 149 asterisks and a blank line, then only the completion text and a blank line.
    const QString banner = QString(149, QLatin1Char('*')) + QStringLiteral("\r\n\r\n");
    EXPECT_EQ(LogText(), banner + Completion(Out(), 0, 0) + QStringLiteral("\r\n\r\n"));
    EXPECT_EQ(TestDesktop().Messages(), QStringList{Completion(Out(), 0, 0)});
    EXPECT_EQ(page.m_editCurrentFile->text(), QStringLiteral("Pelbrook process completed"));
    EXPECT_FALSE(page.m_progress->isVisible());
    EXPECT_FALSE(page.m_btnStop->isVisible());
}

TEST_F(BatchRun, LogOfOnePlainAndOneFailingFileByteForByte)
{
    const QString plain = Plain(In(QStringLiteral("plain.pdf")), QStringLiteral("Plain"));
    const QString damaged = In(QStringLiteral("damaged.pdf"));
    MakeDamagedPdf(damaged);
    list.AppendRow(plain, QString());
    list.AppendRow(damaged, QString());
    Run();

    const QString output = Out(QStringLiteral("VARNELO_plain.pdf"));
    // Input details are written "Key: value" with formatted times, and output details "Key:value"
    // with raw PDF dates. A blank entry separates the two.
    const QStringList entries = {
        plain + QStringLiteral(" is processing."),
        QStringLiteral("Selected PDF File description:"),
        QStringLiteral("PDF File Title: Plain"),
        QStringLiteral("PDF File Subject: Own Subject"),
        QStringLiteral("PDF File Author: Ann Author"),
        QStringLiteral("PDF File Creator: Own Creator"),
        QStringLiteral("PDF File Producer: Own Producer"),
        QStringLiteral("PDF File Keywords: own, words"),
        QStringLiteral("PDF File Creation Time: 2015-03-05 09:07:03"),
        QStringLiteral("PDF File Modification Time: 2016-01-01 00:00:00"),
        QStringLiteral("PDF File Version: 1.3"),
        QString(),
        QStringLiteral("Output PDF file details:"),
        QStringLiteral("PDF file version:1.3"),
        QStringLiteral("PDF file Author:Ann Author"),
        QStringLiteral("PDF file Title:Plain"),
        QStringLiteral("PDF file Subject:Own Subject"),
        QStringLiteral("PDF file Keywords:own, words"),
        QStringLiteral("PDF file Creator:Own Creator"),
        QStringLiteral("PDF file Producer:") + kProducerText,
        QStringLiteral("PDF file Creation Date:D:20150305090703"),
        QStringLiteral("PDF file Modification Date:D:20160101000000"),
        QStringLiteral("Output PDF file path: \r\n") + output,
        damaged + QStringLiteral(" is processing."),
        damaged + QStringLiteral("\r\n") + kDamagedText,
        Completion(Out(), 1, 2),
        QString(),
    };
    // The log file starts with the byte-order mark FF FE for UTF-16 little-endian, followed by
    // each QChar's two bytes.
    QByteArray expected("\xFF\xFE", 2);
    // Entries are joined by CRLF with one more after the last, so the empty final entry yields the
    // closing blank line.
    const QString text = QString(149, QLatin1Char('*')) + QStringLiteral("\r\n\r\n") +
                         entries.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    expected.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    QFile log(theApp.m_strLogPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray actual = log.readAll();
    EXPECT_EQ(actual, expected) << LogText().toStdString();
}

TEST(BatchRoad, MainPageToOutputFolder)
{
    const QString in = SandboxPath(QStringLiteral("road"));
    const QString out = SandboxPath(QStringLiteral("road-out"));
    QDir().mkpath(in + QStringLiteral("/a"));
    QDir().mkpath(in + QStringLiteral("/b"));
    QDir().mkpath(out);
    const QString plain = in + QStringLiteral("/plain.pdf");
    const QString locked = in + QStringLiteral("/locked.pdf");
    const QString ownerOnly = in + QStringLiteral("/owner-only.pdf");
    const QString spoiled = in + QStringLiteral("/spoiled.pdf");
    const QString reportA = in + QStringLiteral("/a/report.pdf");
    const QString reportB = in + QStringLiteral("/b/report.pdf");
    // Each title is the parent folder's name, a dash and the base name. For example,
    // road/a/report.pdf gives "a-report" and road/plain.pdf gives "road-plain".
    for (const QString& path : {plain, spoiled, reportA, reportB})
        MakePdf(path, 1, Info(QFileInfo(path).path().section(QLatin1Char('/'), -1) + QLatin1Char('-') +
                                  QFileInfo(path).baseName()));
    MakePdf(in + QStringLiteral("/src.pdf"), 1, Info(QStringLiteral("locked")));
    EncryptPdf(in + QStringLiteral("/src.pdf"), locked, QStringLiteral("open-1"), QStringLiteral("own-1"), 256);
    // Both encrypted inputs are made from src.pdf, so both of their outputs carry the title
    // "locked".
    EncryptPdf(in + QStringLiteral("/src.pdf"), ownerOnly, QString(), QStringLiteral("own-2"), 128);

    CPelbrookProjDlg main;
    auto* listPage = OpenListPage(main);
    ASSERT_NE(listPage, nullptr);
    TestDesktop().Answer(IDOK);        // the notice before the start
    TestDesktop().Answer(IDOK, false); // the protected-file question
    // The password prompt is answered when it opens modally, with the locked file's open password.
    OnNextModalOf<CPDFFilePasswordDlg>([](CPDFFilePasswordDlg* prompt) {
        Find<QLineEdit>(prompt, QStringLiteral("m_editPassword"))->setText(QStringLiteral("open-1"));
        prompt->OnBnClickedOk();
    });
    // The scripted file dialog returns all six paths at once.
    TestDesktop().AnswerFiles({plain, locked, ownerOnly, spoiled, reportA, reportB});
    listPage->OnBnClickedAddFiles();
    ASSERT_TRUE(WaitFor([] { return !theApp.HasWorker(); }));
    ASSERT_EQ(listPage->m_listFiles->GetItemCount(), 6);
    // The file changes on disk after it was listed.
    QFile::remove(spoiled);
    // The spoiled file still counts as listed but fails in the batch, so each run protects 5 of 6.
    MakeDamagedPdf(spoiled);

    auto* page = OpenBatchPage(listPage, out);
    ASSERT_NE(page, nullptr);
    page->m_chkDefaultAuthor->click();
    page->m_editAuthor->setText(QStringLiteral("Road Author"));
    page->OnBnClickedProtect();
    ASSERT_TRUE(WaitFor([] { return !theApp.HasWorker(); }));
    EXPECT_EQ(TestDesktop().Messages().back(), Completion(out, 5, 6));
    // A second Protect on the same list finds every name from the first run taken.
    page->OnBnClickedProtect();
    ASSERT_TRUE(WaitFor([] { return !theApp.HasWorker(); }));
    EXPECT_EQ(TestDesktop().Messages().back(), Completion(out, 5, 6));

    // First-run names come first. In the second run, plain gets 0, while report.pdf continues from
    // 1 and 2 because b's report took 0 in the first run.
    const std::pair<QString, QString> outputs[] = {
        {QStringLiteral("VARNELO_plain.pdf"), QStringLiteral("road-plain")},
        {QStringLiteral("VARNELO_locked.pdf"), QStringLiteral("locked")},
        {QStringLiteral("VARNELO_owner-only.pdf"), QStringLiteral("locked")},
        {QStringLiteral("VARNELO_report.pdf"), QStringLiteral("a-report")},
        {QStringLiteral("VARNELO_0report.pdf"), QStringLiteral("b-report")},
        {QStringLiteral("VARNELO_0plain.pdf"), QStringLiteral("road-plain")},
        {QStringLiteral("VARNELO_1report.pdf"), QStringLiteral("a-report")},
        {QStringLiteral("VARNELO_2report.pdf"), QStringLiteral("b-report")},
    };
    for (const auto& [name, title] : outputs) {
        SCOPED_TRACE(name.toStdString());
        const QString encryption = ShowEncryption(out + QLatin1Char('/') + name);
        EXPECT_TRUE(encryption.contains(QStringLiteral("R = 3")));
        EXPECT_TRUE(encryption.contains(QStringLiteral("User password = User#1")));
        EXPECT_TRUE(encryption.contains(QStringLiteral("print low resolution: allowed")));
        const auto info = PdfInfo(out + QLatin1Char('/') + name);
        EXPECT_EQ(info.at(QStringLiteral("Title")), title);
        EXPECT_EQ(info.at(QStringLiteral("Author")), QStringLiteral("Road Author"));
        EXPECT_EQ(info.at(QStringLiteral("Producer")), kProducerText);
    }
    // Ten files: the eight listed here plus the second run's outputs for locked and owner-only.
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 10);
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/VARNELO_spoiled.pdf")));
    const QString log = LogText();
    EXPECT_TRUE(log.contains(spoiled + QStringLiteral("\r\n") + kDamagedText));
    // No password may appear in the log, neither the listed one nor those set for the outputs.
    EXPECT_FALSE(log.contains(QStringLiteral("open-1")));
    EXPECT_FALSE(log.contains(kUser));
    EXPECT_FALSE(log.contains(kOwner));
}

TEST(BatchRoad, ThreeNamesThatDifferOnlyInCaseAreThreeOutputs)
{
    const QString in = SandboxPath(QStringLiteral("case"));
    const QString out = SandboxPath(QStringLiteral("case-out"));
    QDir().mkpath(in);
    QDir().mkpath(out);
    // Names that differ only in case are distinct files here, so each must get its own output.
    const QStringList names{QStringLiteral("report.pdf"), QStringLiteral("REPORT.pdf"), QStringLiteral("Report.PDF")};
    for (const QString& name : names)
        MakePdf(in + QLatin1Char('/') + name, 1, Info(name));

    CPelbrookProjDlg main;
    auto* listPage = OpenListPage(main);
    ASSERT_NE(listPage, nullptr);
    TestDesktop().AnswerFolder(in);
    // Search Files lists the folder returned by the queued folder answer.
    listPage->OnBnClickedSearchFiles();
    ASSERT_TRUE(WaitFor([] { return !theApp.HasWorker(); }));
    ASSERT_EQ(listPage->m_listFiles->GetItemCount(), 3);

    auto* page = OpenBatchPage(listPage, out);
    ASSERT_NE(page, nullptr);
    page->OnBnClickedProtect();
    ASSERT_TRUE(WaitFor([] { return !theApp.HasWorker(); }));
    EXPECT_EQ(TestDesktop().Messages().back(), Completion(out, 3, 3));

    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString output = out + QStringLiteral("/VARNELO_") + name;
        EXPECT_TRUE(ShowEncryption(output).contains(QStringLiteral("R = 3")));
        QString check;
        EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), QStringLiteral("--password=") + kUser, output},
                          &check),
                  0)
            << check.toStdString();
        EXPECT_EQ(PdfInfo(output).at(QStringLiteral("Title")), name);
    }
    // Three outputs, one per name, so none overwrote another.
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 3);
}
