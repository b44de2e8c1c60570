// The one-file road's output page and its worker, and the whole road from the
// main page to a protected file checked with qpdf and poppler.
#include "CPDFDestinationPathDlg.h"
#include "CPDFFileInfoDlg.h"
#include "CPDFFilePasswordDlg.h"
#include "CPelbrookProjApp.h"
#include "CPelbrookProjDlg.h"
#include "CSecuritySettingsDlg.h"
#include "CommitHook.h"
#include "CommitPlanter.h"
#include "ScriptedDesktop.h"
#include "SmallDisk.h"
#include "TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Status texts of a completed run and of an idle page; tests compare the status label against
// them.
const QString kCompleted = QStringLiteral("Pelbrook process completed.");
const QString kClickProtect = QStringLiteral("Click Protect PDF button to continue the process.");

// Widgets are looked up by object name, so tests read and type into the page's fields the way a
// user would.
QString EditText(QWidget* page, const char* name)
{
    return Find<QLineEdit>(page, QLatin1String(name))->text();
}

void SetEdit(QWidget* page, const char* name, const QString& text)
{
    Find<QLineEdit>(page, QLatin1String(name))->setText(text);
}

// The status label shows kClickProtect when idle, a wait text while busy and kCompleted after
// success.
QString Status(QWidget* page)
{
    return Find<QLabel>(page, QStringLiteral("m_staticStatus"))->text();
}

// Presses Protect and lets the run, with its closing box, end.
void ProtectAndWait(CPDFDestinationPathDlg* page)
{
    // Protect only starts the worker and returns; WaitFor runs events until the worker is gone and
    // the running flag is cleared, which waits for the run's last box to be answered by the
    // scripted desktop.
    page->OnBnClickedProtect();
    ASSERT_TRUE(WaitFor([] { return !theApp.HasWorker() && !theApp.IsRunning(); }));
}

// Returns the path of a new folder inside the sandbox.
QString MakeFolder(const QString& name)
{
    const QString path = SandboxPath(name);
    QDir().mkpath(path);
    return path;
}

// Key: value lines of pdfinfo; empty when it refuses the file.
std::map<QString, QString> PdfInfo(const QString& path, const QString& userPassword)
{
    // -rawdates keeps dates as the D: strings stored in the file, so they compare with the
    // record's text unchanged.
    QStringList args{QStringLiteral("-rawdates")};
    // A null password leaves -upw out altogether; an empty but non-null one would pass an empty
    // password.
    if (!userPassword.isNull())
        args << QStringLiteral("-upw") << userPassword;
    QString output;
    // Any non-zero exit, a wrong password included, gives an empty map, which tests use to show
    // the file was refused.
    if (RunTool(QStringLiteral("pdfinfo"), args << path, &output) != 0)
        return {};
    std::map<QString, QString> fields;
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        // Splitting at the first colon keeps colons inside values, and colon > 0 skips lines
        // without a key; "Title:   Road Title" gives Title mapped to Road Title.
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0)
            fields[line.left(colon)] = line.mid(colon + 1).trimmed();
    }
    return fields;
}

QString ShowEncryption(const QString& path, const QString& password)
{
    QString output;
    // --show-encryption-key adds the key line parsed later; the exit code is ignored, so a refused
    // password just yields output without the lines tests look for.
    RunTool(QStringLiteral("qpdf"),
            {QStringLiteral("--show-encryption"), QStringLiteral("--show-encryption-key"),
             QStringLiteral("--password=") + password, path},
            &output);
    return output;
}

bool QpdfOpens(const QString& path, const QString& password)
{
    // --check exits 0 only when qpdf can open and check the file with that password, so this also
    // tells whether a password opens the file.
    return RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), QStringLiteral("--password=") + password, path})
        == 0;
}

// A record as if read from the input, with fixed information the output page must show and carry
// into the written file.
FileInfoRecord RecordOf(const QString& input)
{
    FileInfoRecord record;
    record.m_strFileName = input;
    record.m_strAuthor = QStringLiteral("Input Author");
    record.m_strTitle = QStringLiteral("Input Title");
    record.m_strSubject = QStringLiteral("Input Subject");
    record.m_strKeywords = QStringLiteral("input, keywords");
    record.m_strCreator = QStringLiteral("Input Creator");
    record.m_strProducer = QStringLiteral("Input Producer");
    record.m_strPDFVersion = QStringLiteral("1.4");
    record.m_strCreationDate = QStringLiteral("D:20200102030405Z");
    record.m_strModDate = QStringLiteral("D:20210203040506Z");
    return record;
}

// The output page opened on its own over a record, with settings in theApp.
class OutputPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A run writes to the log, so it must exist before any page does; the settings below are
        // in theApp before the page is made from them.
        ASSERT_TRUE(theApp.CreateLog());
        input = SandboxPath(QStringLiteral("input.pdf"));
        MakePdf(input, 2);
        theApp.m_vecFileInfo = {RecordOf(input)};
        theApp.m_strOwnerPassword = QStringLiteral("owner");
        // Level 4, so runs in these tests encrypt with owner password "owner" unless a test
        // changes it.
        theApp.m_nEncryptionLevel = 4;
        folder = MakeFolder(QStringLiteral("out"));
    }

    // Made on first use, so a test may change theApp settings first and have the page start from
    // them; later calls return the same page.
    CPDFDestinationPathDlg& Page()
    {
        if (!page) {
            page = std::make_unique<CPDFDestinationPathDlg>(nullptr);
            page->Create();
            page->show();
        }
        return *page;
    }

    QString input;
    QString folder;
    std::unique_ptr<CPDFDestinationPathDlg> page;
};

} // namespace

TEST_F(OutputPage, StartsFromTheRecordWithTheFixedProducer)
{
    struct Case { int encrypted; const char* workPath; QString source; };
    // An input that is not encrypted is read from its own path; an encrypted one from its work
    // path, which replaces the source.
    const Case cases[] = {{0, "", input}, {1, "/tmp/work.pdf", QStringLiteral("/tmp/work.pdf")}};
    for (const Case& c : cases) {
        FileInfoRecord record = RecordOf(input);
        record.m_bEncrypted = c.encrypted;
        record.m_strWorkPath = QLatin1String(c.workPath);
        record.m_strPassword = QStringLiteral("open");
        theApp.m_vecFileInfo = {record};
        // A new page for each case, since the record is read when the page is created.
        CPDFDestinationPathDlg out(nullptr);
        out.Create();
        EXPECT_EQ(out.m_strSourcePath, c.source);
        EXPECT_EQ(out.m_strPassword, QStringLiteral("open"));
        EXPECT_EQ(out.m_bEncrypted, c.encrypted);
        EXPECT_EQ(out.m_strPDFVersion, QStringLiteral("1.4"));
        EXPECT_EQ(out.m_strCreationDate, QStringLiteral("D:20200102030405Z"));
        EXPECT_EQ(out.m_strModDate, QStringLiteral("D:20210203040506Z"));
        EXPECT_EQ(EditText(&out, "m_editAuthor"), QStringLiteral("Input Author"));
        EXPECT_EQ(EditText(&out, "m_editTitle"), QStringLiteral("Input Title"));
        EXPECT_EQ(EditText(&out, "m_editSubject"), QStringLiteral("Input Subject"));
        EXPECT_EQ(EditText(&out, "m_editKeywords"), QStringLiteral("input, keywords"));
        EXPECT_EQ(EditText(&out, "m_editCreator"), QStringLiteral("Input Creator"));
        // The producer is the fixed text, not the record's Input Producer, and the field cannot be
        // edited.
        EXPECT_EQ(EditText(&out, "m_editProducer"), kProducerText);
        EXPECT_TRUE(Find<QLineEdit>(&out, QStringLiteral("m_editProducer"))->isReadOnly());
        // No output folder is filled in, and the file name starts as Resultant.pdf.
        EXPECT_EQ(EditText(&out, "m_editOutputFolder"), QString());
        EXPECT_EQ(EditText(&out, "m_editOutputFileName"), QStringLiteral("Resultant.pdf"));
        EXPECT_EQ(Status(&out), kClickProtect);
        // The progress bar stays hidden until a run starts.
        EXPECT_TRUE(Find<QProgressBar>(&out, QStringLiteral("m_progress"))->isHidden());
    }
    EXPECT_TRUE(kProducerText.contains(QStringLiteral("Varnelo")));
    EXPECT_TRUE(kProducerText.contains(QStringLiteral(".example")));
}

TEST_F(OutputPage, ProtectRefusesAMissingFolderOrNameAndChangesNothing)
{
    struct Case { QString folder; const char* name; const char* message; };
    // An empty folder, a folder that does not exist and an empty file name, each refused with its
    // own text before any work starts.
    const Case cases[] = {
        {QString(), "Resultant.pdf", "Please select valid folder path to save output PDF file."},
        {folder + QStringLiteral("/missing"), "Resultant.pdf", "Please select valid folder path to save output PDF file."},
        {folder, "", "Please enter PDF file name."},
    };
    const QString logBefore = LogText();
    for (const Case& c : cases) {
        // Cleared so each case counts only its own box.
        TestDesktop().calls.clear();
        SetEdit(&Page(), "m_editOutputFolder", c.folder);
        SetEdit(&Page(), "m_editOutputFileName", QString::fromUtf8(c.name));
        Page().OnBnClickedProtect();
        ASSERT_EQ(TestDesktop().calls.size(), 1u) << c.message;
        EXPECT_EQ(TestDesktop().calls[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(TestDesktop().calls[0].caption, kProductTitle);
        EXPECT_EQ(TestDesktop().calls[0].style, MB_ICONINFORMATION);
        EXPECT_EQ(Status(&Page()), kClickProtect);
        EXPECT_FALSE(theApp.IsRunning());
        EXPECT_FALSE(theApp.HasWorker());
    }
    // No refusal writes to the log or puts a file in the folder.
    EXPECT_EQ(LogText(), logBefore);
    EXPECT_TRUE(QDir(folder).isEmpty());
}

TEST_F(OutputPage, BrowseTakesOnlyAnExistingFolderTrimmed)
{
    SetEdit(&Page(), "m_editOutputFolder", QStringLiteral("typed"));
    const QString file = SandboxPath(QStringLiteral("a-file.pdf"));
    MakePdf(file);
    // A cancelled dialog (empty answer), a file and a missing folder all leave the typed text
    // unchanged.
    for (const QString& picked : {QString(), file, folder + QStringLiteral("/missing")}) {
        TestDesktop().AnswerFolder(picked);
        Page().OnBnClickedBrowse();
        EXPECT_EQ(EditText(&Page(), "m_editOutputFolder"), QStringLiteral("typed")) << picked.toStdString();
    }
    // Spaces around a picked folder are trimmed before it is taken.
    TestDesktop().AnswerFolder(QStringLiteral("  ") + folder + QStringLiteral(" "));
    Page().OnBnClickedBrowse();
    EXPECT_EQ(EditText(&Page(), "m_editOutputFolder"), folder);
    ASSERT_FALSE(TestDesktop().calls.empty());
    // The folder dialog's prompt is recorded as a desktop call.
    EXPECT_EQ(TestDesktop().calls.back().text, QStringLiteral("Select location to save file(s)."));

    // While a run is marked busy, Browse only shows the wait message; the flag is reset so later
    // tests start idle.
    theApp.SetRunning(1);
    TestDesktop().calls.clear();
    Page().OnBnClickedBrowse();
    EXPECT_EQ(TestDesktop().Messages(), QStringList{kWaitForRunning});
    theApp.SetRunning(0);
}

TEST_F(OutputPage, CloseWritesTheLogPathIntoTheLog)
{
    Page();
    // IDYES answers the confirmation Close asks before it ends the application.
    TestDesktop().Answer(IDYES);
    Page().OnBnClickedClose();
    // The log ends with the close line and the log's own path, each line ended by CRLF.
    EXPECT_TRUE(LogText().endsWith(QStringLiteral("Application closed.\r\nLog file path:\r\n") + theApp.m_strLogPath
                                   + QStringLiteral("\r\n")));
    EXPECT_TRUE(TestDesktop().Messages().contains(QStringLiteral("Log file path:\r\n") + theApp.m_strLogPath));
}

TEST_F(OutputPage, OutputPathAddsTheExtensionAndNeverOverwrites)
{
    struct Case
    {
        const char* name;
        bool trailingSlash;
        // Files; folders when ending in "/"; "name>target" a link to target, which is missing.
        QStringList existing;
        const char* expected;
    };
    // Names get .pdf when they lack it, case-sensitively ("report.PDF" becomes "report.PDF.pdf");
    // a taken name gets 0, then 1, in front. Folders and links, dangling or looping, count as
    // taken, and a trailing slash on the folder still yields one separator.
    const Case cases[] = {
        {"Resultant", false, {}, "Resultant.pdf"},
        {"report.PDF", false, {}, "report.PDF.pdf"},
        {"a.pdf.txt", true, {}, "a.pdf.txt"},
        {"Resultant.pdf", false, {"Resultant.pdf"}, "0Resultant.pdf"},
        {"Resultant.pdf", false, {"Resultant.pdf", "0Resultant.pdf/"}, "1Resultant.pdf"},
        {"Resultant.pdf", false, {"Resultant.pdf>gone.pdf"}, "0Resultant.pdf"},
        {"Resultant.pdf", false, {"Resultant.pdf>Resultant.pdf", "0Resultant.pdf>gone/0Resultant.pdf"}, "1Resultant.pdf"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.existing.join(QLatin1Char(' ')).toStdString());
        // Each case gets its own folder, case1, case2 and so on, so earlier outputs don't take
        // names.
        const QString dir = MakeFolder(QStringLiteral("case%1").arg(++n));
        QStringList links;
        for (const QString& existing : c.existing) {
            // "name>target" makes a link at name pointing to target, which does not exist.
            if (existing.contains(QLatin1Char('>'))) {
                links << dir + QLatin1Char('/') + existing.section(QLatin1Char('>'), 0, 0);
                ASSERT_TRUE(QFile::link(dir + QLatin1Char('/') + existing.section(QLatin1Char('>'), 1), links.last()));
            } else if (existing.endsWith(QLatin1Char('/'))) {
                QDir(dir).mkdir(existing);
            } else {
                MakePdf(dir + QLatin1Char('/') + existing);
            }
        }
        // The link targets are recorded before the run to show afterwards that the links were not
        // replaced.
        QStringList linkTargets;
        for (const QString& link : links)
            linkTargets << QFileInfo(link).symLinkTarget();
        SetEdit(&Page(), "m_editOutputFolder", c.trailingSlash ? dir + QLatin1Char('/') : dir);
        SetEdit(&Page(), "m_editOutputFileName", QString::fromUtf8(c.name));
        const QString logBefore = LogText();
        ProtectAndWait(&Page());
        const QString expected = dir + QLatin1Char('/') + QString::fromUtf8(c.expected);
        EXPECT_EQ(Page().m_strOutputPath, expected);
        // The log part of this run starts with the chosen output path and then the details
        // heading.
        EXPECT_TRUE(LogText().mid(logBefore.size()).startsWith(
            QStringLiteral("Output PDF File path: \r\n") + expected + QStringLiteral("\r\n\r\nOutput PDF file details:\r\n")));
        EXPECT_TRUE(QFileInfo(expected).isFile()) << c.expected;
        // The links still lead where they did, and nothing was written through them.
        for (int i = 0; i < links.size(); ++i) {
            // Each link still leads to the same target and still dangles, so nothing was written
            // through it.
            EXPECT_EQ(QFileInfo(links[i]).symLinkTarget(), linkTargets[i]);
            EXPECT_FALSE(QFileInfo::exists(links[i]));
        }
    }
}

TEST_F(OutputPage, SuccessfulRunLogsEveryStepAndTypedInformationReachesTheFile)
{
    SetEdit(&Page(), "m_editOutputFolder", folder);
    // A non-ASCII title shows typed text reaches both log and file intact.
    SetEdit(&Page(), "m_editTitle", QStringLiteral("Typed Title \u00e9"));
    // A cleared author gives an empty Author, not the record's.
    SetEdit(&Page(), "m_editAuthor", QString());
    SetEdit(&Page(), "m_editKeywords", QStringLiteral("typed, words"));
    const QString logBefore = LogText();
    ProtectAndWait(&Page());

    const QString output = folder + QStringLiteral("/Resultant.pdf");
    // The exact log of a run: output path, details with typed values, the fixed producer, the
    // record's dates, then the completion line with the path, every line ended by CRLF.
    EXPECT_EQ(LogText().mid(logBefore.size()),
              QStringLiteral("Output PDF File path: \r\n") + output + "\r\n\r\n"
                  + "Output PDF file details:\r\nPDF file version:1.4\r\nPDF file Author:\r\n"
                  + "PDF file Title:Typed Title \u00e9\r\nPDF file Subject:Input Subject\r\n"
                  + "PDF file Keywords:typed, words\r\nPDF file Creator:Input Creator\r\n"
                  + "PDF file Producer:" + kProducerText + "\r\n"
                  + "PDF file Creation Date:D:20200102030405Z\r\nPDF file Modification Date:D:20210203040506Z\r\n"
                  + "\r\nPelbrook process completed. Output PDF file path: \r\n" + output + "\r\n");
    // The completion box is the only box of a successful run.
    ASSERT_EQ(TestDesktop().calls.size(), 1u);
    EXPECT_EQ(TestDesktop().calls[0].text, QStringLiteral("Pelbrook process completed. Output PDF file path: \r\n") + output);
    EXPECT_EQ(TestDesktop().calls[0].caption, kProductTitle);
    EXPECT_EQ(TestDesktop().calls[0].style, MB_ICONINFORMATION);
    EXPECT_EQ(Status(&Page()), kCompleted);

    // No password is needed to read the file, since the fixture sets no user password.
    auto info = PdfInfo(output, QString());
    EXPECT_EQ(info[QStringLiteral("Title")], QStringLiteral("Typed Title \u00e9"));
    EXPECT_TRUE(info[QStringLiteral("Author")].isEmpty());
    EXPECT_EQ(info[QStringLiteral("Subject")], QStringLiteral("Input Subject"));
    EXPECT_EQ(info[QStringLiteral("Keywords")], QStringLiteral("typed, words"));
    EXPECT_EQ(info[QStringLiteral("Creator")], QStringLiteral("Input Creator"));
    EXPECT_EQ(info[QStringLiteral("Producer")], kProducerText);
    EXPECT_EQ(info[QStringLiteral("CreationDate")], QStringLiteral("D:20200102030405Z"));
    EXPECT_EQ(info[QStringLiteral("ModDate")], QStringLiteral("D:20210203040506Z"));
    // Two pages, as in the input made in SetUp.
    EXPECT_EQ(info[QStringLiteral("Pages")], QStringLiteral("2"));
}

TEST_F(OutputPage, PageIsBusyFromProtectUntilTheCompletionBoxIsClosed)
{
    SetEdit(&Page(), "m_editOutputFolder", folder);
    // The worker's boxes wait for this thread, which runs no events until WaitFor.
    Page().OnBnClickedProtect();
    // The busy flag and wait text are set inside the click itself, before the worker has done
    // anything.
    EXPECT_EQ(theApp.IsRunning(), 1) << "busy before the worker has run";
    EXPECT_EQ(Status(&Page()), QStringLiteral("Please wait for the running process.."));
    // A second press while busy is refused; its wait message is the first box recorded.
    Page().OnBnClickedProtect();
    QStringList refusals;
    bool editsDisabled = false;
    bool progressShown = false;
    // Runs when the worker's completion box appears, that is during the run: it records the page's
    // state and presses three buttons, each of which must be refused.
    TestDesktop().AnswerWith([&](const DesktopCall&, bool&) {
        editsDisabled = !Find<QLineEdit>(&Page(), QStringLiteral("m_editTitle"))->isEnabled()
            && !Find<QLineEdit>(&Page(), QStringLiteral("m_editOutputFileName"))->isEnabled();
        progressShown = Find<QProgressBar>(&Page(), QStringLiteral("m_progress"))->isVisible();
        // Only boxes added by the three presses are collected, counted from this point.
        const size_t before = TestDesktop().calls.size();
        Page().OnBnClickedProtect();
        Page().OnBnClickedBack();
        Page().OnBnClickedClose();
        for (size_t i = before; i < TestDesktop().calls.size(); ++i)
            refusals << TestDesktop().calls[i].text;
        // IDOK closes the completion box, which ends the run.
        return IDOK;
    });

    ASSERT_TRUE(WaitFor([] { return !theApp.HasWorker() && !theApp.IsRunning(); }));

    EXPECT_EQ(TestDesktop().Messages().front(), kWaitForRunning) << "the second press is refused";
    EXPECT_EQ(refusals, QStringList(3, kWaitForRunning));
    EXPECT_TRUE(editsDisabled);
    EXPECT_TRUE(progressShown);
    // Back and Close were refused, so the page is still shown; after the run the edits are enabled
    // again and the progress hidden.
    EXPECT_TRUE(Page().isVisible());
    EXPECT_TRUE(Find<QLineEdit>(&Page(), QStringLiteral("m_editTitle"))->isEnabled());
    EXPECT_TRUE(Find<QProgressBar>(&Page(), QStringLiteral("m_progress"))->isHidden());
    // The refused presses started no second run, so one file was written.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("Resultant.pdf")});
}

TEST_F(OutputPage, EachFailedStepIsReportedAndLeavesNoFile)
{
    const QString damaged = SandboxPath(QStringLiteral("damaged.pdf"));
    MakeDamagedPdf(damaged);
    const QString notAFolder = SandboxPath(QStringLiteral("plain-file"));
    MakePdf(notAFolder);
    const QString ownerOnly = SandboxPath(QStringLiteral("owner-only.pdf"));
    EncryptPdf(input, ownerOnly, QString(), QStringLiteral("old-owner"), 256);
    // failedPath is the path the box must name; whileSaving, when set, runs once the save has
    // begun.
    struct Case { QString source; QString folder; QString owner; QString failedPath; std::function<void()> whileSaving; };
    const QString cutShort = SandboxPath(QStringLiteral("cut-short.pdf"));
    // A copy of the input, so truncating it leaves the fixture's input whole.
    QFile::copy(input, cutShort);
    const Case cases[] = {
        {damaged, folder, QStringLiteral("owner"), damaged},
        // The input changes once the save has begun: the report is about the input, not the output.
        {cutShort, folder, QStringLiteral("owner"), cutShort,
         [cutShort] {
             // Halves the file after the output is opened but before it is written.
             QFile file(cutShort);
             if (file.open(QIODevice::ReadWrite))
                 file.resize(file.size() / 2);
         }},
        // Loaded still encrypted (as when no work copy could be written): its information cannot be set.
        {ownerOnly, folder, QStringLiteral("owner"), ownerOnly},
        // RC4 passwords are Latin-1 text: these letters cannot be encrypted with.
        {input, folder, QStringLiteral("\u5bc6\u7801"), folder + QStringLiteral("/Resultant.pdf")},
        {input, notAFolder, QStringLiteral("owner"), notAFolder + QStringLiteral("/Resultant.pdf")},
    };
    // Level 1 encrypts with RC4 in every case, which the Latin-1 password case needs.
    theApp.m_nEncryptionLevel = 1;
    for (const Case& c : cases) {
        TestDesktop().calls.clear();
        theApp.m_strOwnerPassword = c.owner;
        theApp.m_vecFileInfo = {RecordOf(c.source)};
        CPDFDestinationPathDlg out(nullptr);
        out.Create();
        out.show();
        SetEdit(&out, "m_editOutputFolder", c.folder);
        const QString logBefore = LogText();
        // Each case sets its own hook, empty when it has none, and ResetCommitHook clears it so no
        // later case or test runs it.
        SetBeforeOutputOpensHook(c.whileSaving);
        ProtectAndWait(&out);
        ResetCommitHook();

        ASSERT_EQ(TestDesktop().calls.size(), 1u);
        const QString shown = TestDesktop().calls[0].text;
        // The box starts with the path that failed, the input for load failures and the output for
        // save failures; the engine's reason follows after CRLF.
        EXPECT_TRUE(shown.startsWith(c.failedPath + QStringLiteral("\r\n"))) << shown.toStdString();
        EXPECT_GT(shown.size(), c.failedPath.size() + 2) << "the engine's reason follows the path";
        EXPECT_FALSE(shown.contains(QStringLiteral("completed")));
        const QString logged = LogText().mid(logBefore.size());
        // The log ends with the very text shown.
        EXPECT_TRUE(logged.endsWith(shown + QStringLiteral("\r\n"))) << logged.toStdString();
        EXPECT_FALSE(logged.contains(QStringLiteral("completed")));
        EXPECT_EQ(Status(&out), kClickProtect);
        EXPECT_TRUE(Find<QLineEdit>(&out, QStringLiteral("m_editTitle"))->isEnabled());
        // No output file is left at the path the run chose.
        EXPECT_FALSE(QFileInfo::exists(out.m_strOutputPath));
    }
    EXPECT_TRUE(QDir(folder).isEmpty());
}

TEST_F(OutputPage, AFileThatAppearsAtTheOutputNameIsKeptAndTheNextFreeNameIsWritten)
{
    struct Case
    {
        int plantings;
        QString written; // empty: the names are taken again and again, and the run gives up
    };
    // One planting takes only the first name, so 0Resultant.pdf is written; 1000 keeps taking
    // every name until the run gives up.
    const Case cases[] = {{1, QStringLiteral("0Resultant.pdf")}, {1000, QString()}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plantings);
        const QString dir = MakeFolder(QStringLiteral("planted%1").arg(++n));
        CPDFDestinationPathDlg out(nullptr);
        out.Create();
        out.show();
        SetEdit(&out, "m_editOutputFolder", dir);
        TestDesktop().calls.clear();
        const QString logBefore = LogText();
        // The planter puts a file at each name the run is about to commit, at most plantings
        // times.
        CommitPlanter planter(c.plantings);
        ProtectAndWait(&out);

        const QStringList planted = planter.Planted();
        ASSERT_FALSE(planted.isEmpty());
        // The first name taken is the name the page chose.
        EXPECT_EQ(planted.first(), dir + QStringLiteral("/Resultant.pdf"));
        for (const QString& path : planted) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // Every planted file keeps the planter's content, so a taken name is never
            // overwritten.
            EXPECT_EQ(file.readAll(), CommitPlanter::kContent) << path.toStdString();
        }
        const QString logged = LogText().mid(logBefore.size());
        // The log still starts with the first name chosen.
        EXPECT_TRUE(logged.startsWith(QStringLiteral("Output PDF File path: \r\n") + planted.first()));
        ASSERT_EQ(TestDesktop().Messages().size(), 1);
        const QString shown = TestDesktop().Messages().front();
        EXPECT_TRUE(logged.endsWith(shown + QStringLiteral("\r\n")));
        if (c.written.isEmpty()) {
            // After ten names the run stops, reporting the last planted name, the engine's text
            // for an existing output and the system's reason.
            EXPECT_EQ(planted.size(), 10);
            EXPECT_EQ(shown, planted.last() + QStringLiteral("\r\nOutput file already exists and could not be deleted.\r\nFile exists"));
            // The folder holds only the planted files, with no partial output.
            EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), planted.size());
        } else {
            const QString written = dir + QLatin1Char('/') + c.written;
            EXPECT_EQ(planted.size(), 1);
            EXPECT_EQ(shown, QStringLiteral("Pelbrook process completed. Output PDF file path: \r\n") + written);
            EXPECT_EQ(out.m_strOutputPath, written);
            EXPECT_TRUE(QpdfOpens(written, QStringLiteral("owner")));
            // The planted file and the written one.
            EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 2);
        }
    }
}

TEST_F(OutputPage, ASaveToAFullDiskNamesTheSystemsReason)
{
    const QString full = SandboxPath(QStringLiteral("full"));
    // SmallDisk mounts a tiny file system at full; where that cannot be done the test is skipped.
    SmallDisk disk(full, 64);
    if (!disk.Mounted())
        GTEST_SKIP() << "no small file system can be mounted here (" << disk.Problem().toStdString() << ")";
    // Fill leaves no free space, taken by a file named filler.
    disk.Fill(QStringLiteral("filler"));
    SetEdit(&Page(), "m_editOutputFolder", full);
    const QString logBefore = LogText();
    ProtectAndWait(&Page());

    // The report is the output path, the engine's text for an output that cannot be opened and the
    // system's reason, each on its own line.
    const QString report =
        full + QStringLiteral("/Resultant.pdf\r\nCould not open output file.\r\nNo space left on device");
    EXPECT_EQ(TestDesktop().Messages(), QStringList{report});
    EXPECT_TRUE(LogText().mid(logBefore.size()).endsWith(report + QStringLiteral("\r\n")));
    // The failed save leaves no file next to filler.
    EXPECT_EQ(QDir(full).entryList(QDir::Files), QStringList{QStringLiteral("filler")});
}

namespace {

// Box names of the security page in the order of the permission flags.
const char* const kPermissionBoxes[8] = {
    "m_chkAllowPrinting", "m_chkAllowCopying",     "m_chkAllowChanging", "m_chkAllowComments",
    "m_chkAllowFormFill", "m_chkAllowAccessibility", "m_chkAllowAssembly", "m_chkAllowHighResPrinting",
};
// Each tick is 1 << i for box i of kPermissionBoxes, so ticks & (1u << i) says whether box i is
// ticked.
enum Tick : unsigned {
    kPrint = 1, kCopy = 2, kChange = 4, kComments = 8, kFormFill = 16, kAccessibility = 32, kAssembly = 64,
    kHighRes = 128,
};

// Settings as a user enters them on the security page; level is the combo index and also indexes
// kLevelTexts.
struct Settings
{
    QString owner;
    QString user; // empty: no open password
    int level;
    unsigned ticks;
};

// The whole one-file road, driven from the main page.
class SingleRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        main.Create();
        main.show();
        input = SandboxPath(QStringLiteral("input.pdf"));
        // Three pages with a full information dictionary, dates given as raw D: strings.
        MakePdf(input, 3,
                {{QStringLiteral("/Title"), QStringLiteral("Road Title")},
                 {QStringLiteral("/Author"), QStringLiteral("Road Author")},
                 {QStringLiteral("/Subject"), QStringLiteral("Road Subject")},
                 {QStringLiteral("/Keywords"), QStringLiteral("road, words")},
                 {QStringLiteral("/Creator"), QStringLiteral("Road Creator")},
                 {QStringLiteral("/Producer"), QStringLiteral("Road Producer")},
                 {QStringLiteral("/CreationDate"), QStringLiteral("D:20190506070809Z")},
                 {QStringLiteral("/ModDate"), QStringLiteral("D:20190607080910Z")}});
        folder = MakeFolder(QStringLiteral("out"));
    }

    // Goes from the main page through the details page to the security page; nullptr when the
    // details page does not appear.
    CSecuritySettingsDlg* WalkToSecurityPage(const QString& path)
    {
        SetEdit(&main, "m_editFilePath", path);
        main.OnBnClickedNext();
        auto* details = VisiblePage<CPDFFileInfoDlg>();
        if (!details)
            return nullptr;
        details->OnBnClickedNext();
        return VisiblePage<CSecuritySettingsDlg>();
    }

    // The input encrypted with the open password "old-open", which the prompt is given on the way.
    CSecuritySettingsDlg* WalkWithLockedInput(const QString& locked)
    {
        // Encrypted with 256-bit AES, open password "old-open" and owner password "old-owner".
        EncryptPdf(input, locked, QStringLiteral("old-open"), QStringLiteral("old-owner"), 256);
        // Set up before the walk: the password prompt opens modally while the main page's Next
        // runs, and this types the open password and confirms.
        OnNextModalOf<CPDFFilePasswordDlg>([](CPDFFilePasswordDlg* prompt) {
            Find<QLineEdit>(prompt, QStringLiteral("m_editPassword"))->setText(QStringLiteral("old-open"));
            prompt->OnBnClickedOk();
        });
        return WalkToSecurityPage(locked);
    }

    static CPDFDestinationPathDlg* ApplySettings(CSecuritySettingsDlg* page, const Settings& s)
    {
        SetEdit(page, "m_editOwnerPassword", s.owner);
        auto* requireUser = Find<QCheckBox>(page, QStringLiteral("m_chkRequireUserPassword"));
        // The handler is called after setChecked, as a click would do, so the page reacts to the
        // box.
        requireUser->setChecked(!s.user.isEmpty());
        page->OnBnClickedRequireUserPassword();
        SetEdit(page, "m_editUserPassword", s.user);
        Find<QComboBox>(page, QStringLiteral("m_comboEncryptionLevel"))->setCurrentIndex(s.level);
        // The level handler runs before the boxes are ticked, so the ticks are set on the page as
        // it stands for that level.
        page->OnCbnSelchangeEncryptionLevel();
        for (int i = 0; i < 8; ++i)
            Find<QCheckBox>(page, QLatin1String(kPermissionBoxes[i]))->setChecked(s.ticks & (1u << i));
        // Next leads to the output page; nullptr when it is not the visible page.
        page->OnBnClickedNext();
        return VisiblePage<CPDFDestinationPathDlg>();
    }

    CPelbrookProjDlg main;
    QString input;
    QString folder;
};

// The P value a reader sees: the granted bits, and every reserved bit as the
// standard sets it (bits 9 to 12 unused, hence set, at revision 2; the
// 256-bit handlers always grant accessibility).
qint32 ExpectedP(int level, unsigned granted)
{
    // 1-based bit positions of the P value for each box, in Tick order; copy at 5, for example,
    // sets 1 << 4.
    const int bit[8] = {3, 5, 4, 6, 9, 10, 11, 12};
    // Level 0 clears only the six lowest bits; higher levels also clear bits 9 to 12, leaving the
    // reserved bits set.
    quint32 value = level == 0 ? 0xFFFFFFC0u : 0xFFFFF0C0u;
    // From level 3, the 256-bit levels, bit 10, accessibility, is always set.
    if (level >= 3)
        value |= 1u << 9;
    // Level 0 with print and copy: 0xFFFFFFC0 | 4 | 16 = 0xFFFFFFD4.
    for (int i = 0; i < 8; ++i)
        if (granted & (1u << i))
            value |= 1u << (bit[i] - 1);
    // High-resolution printing is printing at full quality.
    if (granted & kHighRes)
        value |= 1u << 2;
    // Signed, as qpdf prints P: 0xFFFFFFD4 becomes -44; level 4 with copy and high-res gives
    // 0xFFFFFAD4, that is -1324.
    return static_cast<qint32>(value);
}

} // namespace

TEST_F(SingleRoad, EveryStrengthAndPermissionSetReachesTheFile)
{
    struct Case
    {
        Settings settings;
        unsigned granted; // what the level admits of the ticks
        const char* revision;
        int keyBits;
        const char* method; // empty for RC4, which qpdf does not name
        const char* popplerAlgorithm;
    };
    // Levels 0 to 4 map to revisions 2 to 6 and to 40-, 128- and 256-bit keys; granted drops ticks
    // a level does not keep, form fill at levels 0 and 3 and accessibility at 4.
    const Case cases[] = {
        {{"own-0", "usr-0", 0, kPrint | kCopy | kFormFill}, kPrint | kCopy, "2", 40, "", "RC4"},
        {{"own-1", "", 1, kChange | kComments | kFormFill | kAssembly}, kChange | kComments | kFormFill | kAssembly,
         "3", 128, "", "RC4"},
        {{"own-2", "usr-2", 2, 0xFF}, 0xFF, "4", 128, "AESv2", "AES"},
        {{"own-3", "usr-3", 3, kPrint | kHighRes | kFormFill}, kPrint | kHighRes, "5", 256, "AESv3", "AES-256"},
        {{"own-4", "", 4, kCopy | kAccessibility | kHighRes}, kCopy | kHighRes, "6", 256, "AESv3", "AES-256"},
        {{"own-5", "usr-5", 4, 0}, 0, "6", 256, "AESv3", "AES-256"},
    };
    // The security page is reached once and reused, each case ending with Back to it.
    CSecuritySettingsDlg* security = WalkToSecurityPage(input);
    ASSERT_NE(security, nullptr);
    int n = 0;
    for (const Case& c : cases) {
        const Settings& s = c.settings;
        SCOPED_TRACE(s.level);
        CPDFDestinationPathDlg* out = ApplySettings(security, s);
        ASSERT_NE(out, nullptr);
        SetEdit(out, "m_editOutputFolder", folder);
        // A name with no extension, given .pdf by the page as the next check shows.
        SetEdit(out, "m_editOutputFileName", QStringLiteral("case%1").arg(++n));
        ProtectAndWait(out);
        const QString output = out->m_strOutputPath;
        ASSERT_EQ(output, folder + QStringLiteral("/case%1.pdf").arg(n));
        EXPECT_EQ(Status(out), kCompleted);

        const QString shown = ShowEncryption(output, s.owner);
        EXPECT_TRUE(shown.contains(QStringLiteral("R = %1\n").arg(QLatin1String(c.revision)))) << shown.toStdString();
        // P must match ExpectedP for the level and what it grants.
        EXPECT_TRUE(shown.contains(QStringLiteral("P = %1\n").arg(ExpectedP(s.level, c.granted))))
            << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("Supplied password is owner password")));
        // qpdf names the stream method only for AES, so RC4 cases must show no method line at all.
        if (*c.method)
            EXPECT_TRUE(shown.contains(QStringLiteral("stream encryption method: %1\n").arg(QLatin1String(c.method))));
        else
            EXPECT_FALSE(shown.contains(QStringLiteral("encryption method")));
        const auto key = QRegularExpression(QStringLiteral("Encryption key = ([0-9a-f]+)")).match(shown);
        // Four bits per hex digit: a 40-bit key is 10 digits.
        EXPECT_EQ(key.captured(1).size() * 4, c.keyBits);

        // With a user password the file opens only with it: empty and near-miss passwords fail and
        // pdfinfo refuses "wrong".
        if (s.user.isEmpty()) {
            EXPECT_TRUE(QpdfOpens(output, QString())) << "no open password";
        } else {
            EXPECT_TRUE(ShowEncryption(output, s.user).contains(QStringLiteral("Supplied password is user password")));
            EXPECT_FALSE(QpdfOpens(output, QString()));
            EXPECT_FALSE(QpdfOpens(output, s.user + QStringLiteral("x")));
            EXPECT_TRUE(PdfInfo(output, QStringLiteral("wrong")).empty());
        }
        // The user password when there is one, otherwise none.
        auto info = PdfInfo(output, s.user.isEmpty() ? QString() : s.user);
        const auto yesNo = [&](unsigned tick) { return (c.granted & tick) ? "yes" : "no"; };
        // Print reads yes when print or high-resolution printing is granted.
        EXPECT_EQ(info[QStringLiteral("Encrypted")],
                  QStringLiteral("yes (print:%1 copy:%2 change:%3 addNotes:%4 algorithm:%5)")
                      .arg(QLatin1String((c.granted & (kPrint | kHighRes)) ? "yes" : "no"),
                           QLatin1String(yesNo(kCopy)), QLatin1String(yesNo(kChange)),
                           QLatin1String(yesNo(kComments)), QLatin1String(c.popplerAlgorithm)));
        EXPECT_EQ(info[QStringLiteral("Title")], QStringLiteral("Road Title"));
        EXPECT_EQ(info[QStringLiteral("Author")], QStringLiteral("Road Author"));
        EXPECT_EQ(info[QStringLiteral("Subject")], QStringLiteral("Road Subject"));
        EXPECT_EQ(info[QStringLiteral("Keywords")], QStringLiteral("road, words"));
        EXPECT_EQ(info[QStringLiteral("Creator")], QStringLiteral("Road Creator"));
        EXPECT_EQ(info[QStringLiteral("Producer")], kProducerText);
        EXPECT_EQ(info[QStringLiteral("CreationDate")], QStringLiteral("D:20190506070809Z"));
        EXPECT_EQ(info[QStringLiteral("ModDate")], QStringLiteral("D:20190607080910Z"));
        EXPECT_EQ(info[QStringLiteral("Pages")], QStringLiteral("3"));
        // The log names the level with the same text the security page lists.
        EXPECT_TRUE(LogText().contains(QStringLiteral("Encryption Level: ")
                                       + CSecuritySettingsDlg::kLevelTexts[s.level] + QStringLiteral("\r\n")));

        // Back must return to the same security page object for the next case.
        out->OnBnClickedBack();
        ASSERT_EQ(VisiblePage<CSecuritySettingsDlg>(), security);
    }
}

TEST_F(SingleRoad, EncryptedInputIsLoadedFromItsWorkCopy)
{
    const QString locked = SandboxPath(QStringLiteral("locked.pdf"));
    CSecuritySettingsDlg* security = WalkWithLockedInput(locked);
    ASSERT_NE(security, nullptr);
    CPDFDestinationPathDlg* out = ApplySettings(security, {QStringLiteral("new-owner"), QStringLiteral("new-open"), 2, kPrint});
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->m_bEncrypted, 1);
    EXPECT_EQ(out->m_strPassword, QStringLiteral("old-open"));
    // The source is the decrypted work copy in the temporary folder, not the locked file.
    EXPECT_NE(out->m_strSourcePath, locked);
    EXPECT_TRUE(out->m_strSourcePath.startsWith(theApp.GetTempFolder())) << out->m_strSourcePath.toStdString();
    EXPECT_TRUE(QFileInfo(out->m_strSourcePath).isFile());

    SetEdit(out, "m_editOutputFolder", folder);
    ProtectAndWait(out);
    const QString output = folder + QStringLiteral("/Resultant.pdf");
    EXPECT_EQ(Status(out), kCompleted);
    // The old open password no longer opens the output.
    EXPECT_FALSE(QpdfOpens(output, QStringLiteral("old-open")));
    EXPECT_TRUE(ShowEncryption(output, QStringLiteral("new-owner")).contains(QStringLiteral("owner password")));
    QString text;
    // Text extraction with the new open password must reach the third page of the input.
    EXPECT_EQ(RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-upw"), QStringLiteral("new-open"), output,
                                                    QStringLiteral("-")}, &text), 0);
    EXPECT_TRUE(text.contains(QStringLiteral("Page 3")));
    EXPECT_EQ(PdfInfo(output, QStringLiteral("new-open"))[QStringLiteral("Title")], QStringLiteral("Road Title"));
}

TEST_F(SingleRoad, AFailedLoadOfAnEncryptedInputNamesTheUsersFileNotItsWorkCopy)
{
    const QString locked = SandboxPath(QStringLiteral("locked.pdf"));
    CSecuritySettingsDlg* security = WalkWithLockedInput(locked);
    ASSERT_NE(security, nullptr);
    CPDFDestinationPathDlg* out = ApplySettings(security, {QStringLiteral("owner"), QString(), 2, kPrint});
    ASSERT_NE(out, nullptr);
    // The private copy is gone by the time Protect is pressed.
    ASSERT_TRUE(QFile::remove(out->m_strSourcePath));
    // The work copy was removed above, so the load in the run fails.
    SetEdit(out, "m_editOutputFolder", folder);
    const QString logBefore = LogText();
    ProtectAndWait(out);

    ASSERT_FALSE(TestDesktop().Messages().isEmpty());
    const QString shown = TestDesktop().Messages().back();
    // The message names the user's locked file, never the temporary work copy.
    EXPECT_TRUE(shown.startsWith(locked + QStringLiteral("\r\n"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(theApp.GetTempFolder())) << shown.toStdString();
    EXPECT_TRUE(LogText().mid(logBefore.size()).endsWith(shown + QStringLiteral("\r\n")));
    // The failed load writes nothing to the output folder.
    EXPECT_TRUE(QDir(folder).isEmpty());
}

TEST_F(SingleRoad, AnExistingOutputNameGetsZeroThenOneInFront)
{
    CSecuritySettingsDlg* security = WalkToSecurityPage(input);
    ASSERT_NE(security, nullptr);
    CPDFDestinationPathDlg* out = ApplySettings(security, {QStringLiteral("owner"), QString(), 4, kPrint});
    ASSERT_NE(out, nullptr);
    SetEdit(out, "m_editOutputFolder", folder);
    QStringList outputs;
    // Three runs from one page into one folder, each keeping the earlier outputs.
    for (int run = 0; run < 3; ++run) {
        ProtectAndWait(out);
        outputs << QFileInfo(out->m_strOutputPath).fileName();
        EXPECT_TRUE(QpdfOpens(out->m_strOutputPath, QStringLiteral("owner")));
    }
    // Resultant.pdf, then 0 and 1 in front, and each file opens with the owner password.
    EXPECT_EQ(outputs, (QStringList{"Resultant.pdf", "0Resultant.pdf", "1Resultant.pdf"}));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);
}
