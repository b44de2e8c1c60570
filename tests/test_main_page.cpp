// The main page driven as a user would: the choice, the path, Next on both roads.
#include "CMultipleFilesDlg.h"
#include "CPDFEngine.h"
#include "CPDFFileInfoDlg.h"
#include "CPDFFilePasswordDlg.h"
#include "CPelbrookProjApp.h"
#include "CPelbrookProjDlg.h"
#include "OrdinaryUser.h"
#include "ScriptedDesktop.h"
#include "SmallDisk.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// These texts are compared both with the messages shown on the desktop and with the entries in the
// log.
const QString kInvalidFile = QStringLiteral("Please enter valid PDF file to continue the process.");
const QString kProtectedNotice =
    QStringLiteral("File is password protected, please enter password to continue the process.");
const QString kNoPassword = QStringLiteral("Please enter password to continue the application.");

// Collects the top-level widgets of type Page by qobject_cast, so that pages kept alive after
// being hidden can be counted.
template <typename Page>
std::vector<Page*> Pages()
{
    std::vector<Page*> pages;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* page = qobject_cast<Page*>(widget))
            pages.push_back(page);
    return pages;
}

// The handler types each password in turn and clicks OK for each, then clicks Cancel if asked.
// With no passwords and cancelAtEnd set, the prompt is cancelled at once.
void AnswerPrompt(const QStringList& passwords, bool cancelAtEnd = false)
{
    OnNextModalOf<CPDFFilePasswordDlg>([passwords, cancelAtEnd](CPDFFilePasswordDlg* prompt) {
        for (const QString& password : passwords) {
            Find<QLineEdit>(prompt, QStringLiteral("m_editPassword"))->setText(password);
            Find<QPushButton>(prompt, QStringLiteral("m_btnOK"))->click();
        }
        if (cancelAtEnd)
            Find<QPushButton>(prompt, QStringLiteral("m_btnCancel"))->click();
    });
}

// Only files are listed. GetTempFolder ends with a separator, as the names built from it rely on.
QStringList TempFolderEntries()
{
    return QDir(theApp.GetTempFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot);
}

class MainPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A work copy of an earlier run, to be cleared at start.
        QFile leftover(theApp.GetTempFolder() + QStringLiteral("Tmp1.pdf"));
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
        leftover.close();
        page = std::make_unique<CPelbrookProjDlg>();
        page->Create();
        page->show();
        // The log is captured after the page exists, so NewLog returns only what the test itself
        // caused. Messages from setup are discarded for the same reason.
        logAtStart = LogText();
        TestDesktop().calls.clear();
    }

    void Next(const QString& path)
    {
        Find<QLineEdit>(page.get(), QStringLiteral("m_editFilePath"))->setText(path);
        Find<QPushButton>(page.get(), QStringLiteral("m_btnNext"))->click();
    }

    // This relies on the log only ever growing during a test.
    QString NewLog() const { return LogText().mid(logAtStart.size()); }

    QString Plain(const QString& name = QStringLiteral("plain.pdf"))
    {
        const QString path = SandboxPath(name);
        // A two-page PDF with a known title, whose fields are checked in the details record.
        MakePdf(path, 2, {{QStringLiteral("/Title"), QStringLiteral("A title")}});
        return path;
    }

    QString Encrypted(const QString& user, const QString& owner)
    {
        const QString path = SandboxPath(QStringLiteral("encrypted.pdf"));
        // The plain file is written first, then encrypted with a 128-bit key into encrypted.pdf.
        EncryptPdf(Plain(), path, user, owner, 128);
        return path;
    }

    std::unique_ptr<CPelbrookProjDlg> page;
    QString logAtStart;
};

} // namespace

TEST_F(MainPage, StartsWithOneFileChosenAnEmptyPathAndNoWorkCopies)
{
    EXPECT_TRUE(Find<QRadioButton>(page.get(), QStringLiteral("m_radioSingleFile"))->isChecked());
    EXPECT_FALSE(Find<QRadioButton>(page.get(), QStringLiteral("m_radioMultipleFiles"))->isChecked());
    auto* path = Find<QLineEdit>(page.get(), QStringLiteral("m_editFilePath"));
    EXPECT_TRUE(path->isEnabled());
    EXPECT_TRUE(path->text().isEmpty());
    EXPECT_TRUE(Find<QPushButton>(page.get(), QStringLiteral("m_btnBrowse"))->isEnabled());
    EXPECT_EQ(page->windowTitle(), kProductTitle);
    // The leftover Tmp1.pdf from SetUp is gone.
    EXPECT_TRUE(TempFolderEntries().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(theApp.m_strLogPath));
    // Creating the log ends with an empty line, and nothing has been logged since.
    EXPECT_TRUE(logAtStart.endsWith(QStringLiteral("\r\n\r\n")));
}

TEST_F(MainPage, ChoosingSeveralFilesDisablesThePathButKeepsItsText)
{
    auto* path = Find<QLineEdit>(page.get(), QStringLiteral("m_editFilePath"));
    auto* browse = Find<QPushButton>(page.get(), QStringLiteral("m_btnBrowse"));
    auto* single = Find<QRadioButton>(page.get(), QStringLiteral("m_radioSingleFile"));
    auto* several = Find<QRadioButton>(page.get(), QStringLiteral("m_radioMultipleFiles"));
    // The text set here must survive the switch away and back.
    path->setText(QStringLiteral("/a/b.pdf"));
    several->click();
    EXPECT_TRUE(several->isChecked());
    EXPECT_FALSE(single->isChecked());
    EXPECT_FALSE(path->isEnabled());
    EXPECT_FALSE(browse->isEnabled());
    single->click();
    EXPECT_TRUE(single->isChecked());
    EXPECT_FALSE(several->isChecked());
    EXPECT_TRUE(path->isEnabled());
    EXPECT_TRUE(browse->isEnabled());
    EXPECT_EQ(path->text(), QStringLiteral("/a/b.pdf"));
}

TEST_F(MainPage, EachChoiceIsATabStopAndStaysChosenWhenClickedAgain)
{
    auto* single = Find<QRadioButton>(page.get(), QStringLiteral("m_radioSingleFile"));
    auto* several = Find<QRadioButton>(page.get(), QStringLiteral("m_radioMultipleFiles"));
    // Each choice stands alone, so Tab reaches the one not chosen as well.
    page->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return page->isActiveWindow(); }, 2000));
    single->setFocus();
    bool reached = false;
    // Up to 20 Tab presses are tried. The test fails if focus never lands on the choice that is
    // not chosen.
    for (int step = 0; step < 20 && !reached; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached = QApplication::focusWidget() == several;
    }
    EXPECT_TRUE(reached);
    // Clicking the chosen option again leaves it chosen and the other one not.
    single->click();
    EXPECT_TRUE(single->isChecked());
    EXPECT_FALSE(several->isChecked());
}

TEST_F(MainPage, NextRefusesAPathThatDoesNotExistWithoutLogging)
{
    // Both an empty path and a missing file give the same single message and no log entry.
    for (const QString& path : {QString(), SandboxPath(QStringLiteral("missing.pdf"))}) {
        TestDesktop().calls.clear();
        Next(path);
        ASSERT_EQ(TestDesktop().calls.size(), 1u) << path.toStdString();
        EXPECT_EQ(TestDesktop().calls[0].text, kInvalidFile);
        EXPECT_EQ(TestDesktop().calls[0].caption, kProductTitle);
        EXPECT_EQ(TestDesktop().calls[0].style, MB_ICONINFORMATION);
    }
    EXPECT_TRUE(NewLog().isEmpty());
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(theApp.IsRunning(), 0);
}

// A folder passes the existence test; the engine then refuses it, as it refuses a damaged file.
TEST_F(MainPage, NextReportsWhatTheEngineCannotAnalyse)
{
    const QString damaged = SandboxPath(QStringLiteral("damaged.pdf"));
    MakeDamagedPdf(damaged);
    const QString folder = SandboxPath(QStringLiteral("folder.pdf"));
    QDir().mkpath(folder);
    for (const QString& path : {folder, damaged}) {
        const QString logBefore = LogText();
        TestDesktop().calls.clear();
        Next(path);
        ASSERT_EQ(TestDesktop().calls.size(), 1u) << path.toStdString();
        const QString text = TestDesktop().calls[0].text;
        // The message is the path, a CRLF, then the engine's own reason. The next check makes sure
        // that reason is not empty.
        EXPECT_TRUE(text.startsWith(path + QStringLiteral("\r\n"))) << text.toStdString();
        EXPECT_GT(text.size(), path.size() + 2) << "the engine's error text is missing";
        EXPECT_EQ(TestDesktop().calls[0].style, MB_ICONINFORMATION);
        // The log holds the selection entry followed by the same text as the message.
        EXPECT_EQ(LogText().mid(logBefore.size()),
                  path + QStringLiteral(" pdf file selected\r\n") + text + QStringLiteral("\r\n"));
        EXPECT_EQ(theApp.IsRunning(), 0);
        EXPECT_TRUE(page->isVisible());
        EXPECT_TRUE(theApp.m_vecFileInfo.empty());
    }
}

TEST_F(MainPage, AnInputTheUserCannotReadIsReportedWithTheSystemsReason)
{
    const QString path = Plain(QStringLiteral("unreadable.pdf"));
    // The engine stays loaded, whatever the ordinary user may read.
    CPDFEngine keepLoaded;
    std::optional<OrdinaryUser> user;
    // ShutAway returns a description of the problem when the file cannot be hidden from an
    // ordinary user, and the test is skipped then.
    if (const QString problem = OrdinaryUser::ShutAway(path, user); !problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    Next(path);
    // The ordinary user is released right after Next, before the checks.
    user.reset();

    // Three lines: the path, the engine's failure, and the system's reason.
    const QString report = path + QStringLiteral("\r\nCould not open input file\r\nPermission denied");
    EXPECT_EQ(TestDesktop().Messages(), QStringList{report});
    EXPECT_EQ(NewLog(), path + QStringLiteral(" pdf file selected\r\n") + report + QStringLiteral("\r\n"));
    EXPECT_TRUE(page->isVisible());
}

TEST_F(MainPage, NextWithAPlainPdfRecordsItAndOpensTheDetailsPage)
{
    const QString path = Plain();
    Next(path);
    EXPECT_TRUE(TestDesktop().calls.empty());
    // After the selection entry come an empty line and the description of the file.
    EXPECT_TRUE(NewLog().startsWith(path + QStringLiteral(" pdf file selected\r\n\r\nSelected PDF File description:\r\n")));
    ASSERT_EQ(theApp.m_vecFileInfo.size(), 1u);
    const FileInfoRecord& record = theApp.m_vecFileInfo[0];
    EXPECT_EQ(record.m_strFileName, path);
    EXPECT_EQ(record.m_strTitle, QStringLiteral("A title"));
    EXPECT_EQ(record.m_strPageCount, QStringLiteral("2"));
    EXPECT_EQ(record.m_bEncrypted, 0);
    // An unencrypted input needs no work copy, so the temporary folder stays empty.
    EXPECT_TRUE(record.m_strWorkPath.isEmpty());
    EXPECT_TRUE(TempFolderEntries().isEmpty());
    EXPECT_EQ(theApp.IsRunning(), 0);
    // A mode of 1 marks the single-file road. The main page is hidden and the details page keeps
    // the main page as its parent.
    EXPECT_EQ(theApp.m_nMode, 1);
    EXPECT_FALSE(page->isVisible());
    CPDFFileInfoDlg* details = VisiblePage<CPDFFileInfoDlg>();
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->ParentPage(), page.get());
}

TEST_F(MainPage, CancellingThePasswordPromptStopsTheRoad)
{
    const QString path = Encrypted(QStringLiteral("user"), QStringLiteral("owner"));
    // The prompt is cancelled without any password being typed.
    AnswerPrompt({}, true);
    Next(path);
    EXPECT_EQ(TestDesktop().Messages(), (QStringList{kProtectedNotice, kNoPassword}));
    for (const DesktopCall& call : TestDesktop().calls)
        EXPECT_EQ(call.style, MB_ICONINFORMATION);
    // Both notices shown are also logged, one after the other.
    EXPECT_EQ(NewLog(), path + QStringLiteral(" pdf file selected\r\n") + kProtectedNotice + QStringLiteral("\r\n")
                            + kNoPassword + QStringLiteral("\r\n"));
    EXPECT_EQ(theApp.IsRunning(), 0);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(VisiblePage<CPDFFileInfoDlg>(), nullptr);
}

TEST_F(MainPage, TheRightPasswordGivesADecryptedWorkCopy)
{
    const QString path = Encrypted(QStringLiteral("user"), QStringLiteral("owner"));
    AnswerPrompt({QStringLiteral("wrong"), QStringLiteral("user")});
    Next(path);
    // "Invalid password." is shown on the desktop but, as the log check below shows, is not
    // logged.
    EXPECT_EQ(TestDesktop().Messages(), (QStringList{kProtectedNotice, QStringLiteral("Invalid password.")}));
    EXPECT_TRUE(NewLog().startsWith(path + QStringLiteral(" pdf file selected\r\n") + kProtectedNotice
                                    + QStringLiteral("\r\n\r\nSelected PDF File description:\r\n")));
    ASSERT_EQ(theApp.m_vecFileInfo.size(), 1u);
    const FileInfoRecord& record = theApp.m_vecFileInfo[0];
    EXPECT_EQ(record.m_strPassword, QStringLiteral("user"));
    EXPECT_EQ(record.m_bEncrypted, 1);
    EXPECT_EQ(record.m_strTitle, QStringLiteral("A title"));
    const QFileInfo copy(record.m_strWorkPath);
    EXPECT_EQ(copy.absolutePath() + QLatin1Char('/'), theApp.GetTempFolder());
    // A work copy is named Tmp followed by one to four uppercase hex digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Tmp[0-9A-F]{1,4}\\.pdf$")).match(copy.fileName()).hasMatch())
        << copy.fileName().toStdString();
    // Only the new copy is in the temporary folder, so the leftover from SetUp has not come back.
    EXPECT_EQ(TempFolderEntries(), QStringList{copy.fileName()});
    QString output;
    // qpdf confirms that the copy is decrypted and that its structure passes a check.
    EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--show-encryption"), copy.filePath()}, &output), 0);
    EXPECT_TRUE(output.contains(QStringLiteral("File is not encrypted"))) << output.toStdString();
    EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), copy.filePath()}, &output), 0) << output.toStdString();
    EXPECT_NE(VisiblePage<CPDFFileInfoDlg>(), nullptr);
    EXPECT_EQ(theApp.IsRunning(), 0);
}

// An owner password alone does not stop the analysis: no prompt, but the input still needs its work copy.
TEST_F(MainPage, AnOwnerOnlyPdfIsDecryptedWithoutAPrompt)
{
    const QString path = Encrypted(QString(), QStringLiteral("owner"));
    // Cleared beforehand, so the decryption here rests on no stored password.
    theApp.m_strOpenPassword.clear();
    Next(path);
    EXPECT_TRUE(TestDesktop().calls.empty());
    ASSERT_EQ(theApp.m_vecFileInfo.size(), 1u);
    const FileInfoRecord& record = theApp.m_vecFileInfo[0];
    EXPECT_EQ(record.m_bEncrypted, 1);
    // No password was asked for, so none is recorded, yet a work copy is still made.
    EXPECT_TRUE(record.m_strPassword.isEmpty());
    ASSERT_TRUE(record.m_strWorkPath.startsWith(theApp.GetTempFolder())) << record.m_strWorkPath.toStdString();
    QString output;
    RunTool(QStringLiteral("qpdf"), {QStringLiteral("--show-encryption"), record.m_strWorkPath}, &output);
    EXPECT_TRUE(output.contains(QStringLiteral("File is not encrypted"))) << output.toStdString();
}

TEST_F(MainPage, SeveralFilesOpenTheFileListPage)
{
    Find<QRadioButton>(page.get(), QStringLiteral("m_radioMultipleFiles"))->click();
    Find<QPushButton>(page.get(), QStringLiteral("m_btnNext"))->click();
    // A mode of 2 marks the several-files road. Opening it writes nothing to the log.
    EXPECT_EQ(theApp.m_nMode, 2);
    EXPECT_FALSE(page->isVisible());
    ASSERT_NE(VisiblePage<CMultipleFilesDlg>(), nullptr);
    EXPECT_TRUE(NewLog().isEmpty());
    EXPECT_EQ(theApp.IsRunning(), 0);
}

TEST_F(MainPage, BackThenNextMakesAFreshPageEachTime)
{
    Find<QRadioButton>(page.get(), QStringLiteral("m_radioMultipleFiles"))->click();
    Find<QPushButton>(page.get(), QStringLiteral("m_btnNext"))->click();
    // Back from the file list brings the main page back before switching to the single-file road.
    VisiblePage<CMultipleFilesDlg>()->OnBnClickedBack();
    EXPECT_TRUE(page->isVisible());

    Find<QRadioButton>(page.get(), QStringLiteral("m_radioSingleFile"))->click();
    const QString path = Plain();
    Next(path);
    EXPECT_EQ(theApp.m_nMode, 1);
    CPDFFileInfoDlg* first = VisiblePage<CPDFFileInfoDlg>();
    ASSERT_NE(first, nullptr);
    // Back hides the details page but does not destroy it. The second Next then builds a new page,
    // so two exist.
    first->OnBnClickedBack();
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(first->isVisible());

    Next(path);
    CPDFFileInfoDlg* second = VisiblePage<CPDFFileInfoDlg>();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(Pages<CPDFFileInfoDlg>().size(), 2u);
    // Each pass through Next logs its own selection and description.
    EXPECT_EQ(NewLog().count(QStringLiteral("Selected PDF File description:")), 2);
    EXPECT_EQ(NewLog().count(path + QStringLiteral(" pdf file selected")), 2);
}

TEST_F(MainPage, WhileAWorkerRunsNextBrowseAndCloseOnlyAskToWait)
{
    // This only sets the running flag, with no worker behind it, and the flag is cleared at the
    // end so later tests start idle.
    theApp.SetRunning(1);
    auto* next = Find<QPushButton>(page.get(), QStringLiteral("m_btnNext"));
    auto* browse = Find<QPushButton>(page.get(), QStringLiteral("m_btnBrowse"));
    auto* close = Find<QPushButton>(page.get(), QStringLiteral("m_btnClose"));
    const QString path = Plain();
    Find<QLineEdit>(page.get(), QStringLiteral("m_editFilePath"))->setText(path);
    // With either answer, each of Next, Browse and Close only asks once and does nothing more:
    // nothing is logged, the page stays and no file is recorded.
    for (int answer : {IDYES, IDNO}) {
        for (QPushButton* button : {next, browse, close}) {
            TestDesktop().calls.clear();
            TestDesktop().Answer(answer);
            button->click();
            ASSERT_EQ(TestDesktop().calls.size(), 1u) << button->objectName().toStdString();
            EXPECT_EQ(TestDesktop().calls[0].text, kWaitForRunning);
            EXPECT_EQ(TestDesktop().calls[0].style, MB_YESNO | MB_ICONQUESTION);
        }
    }
    theApp.SetRunning(0);
    EXPECT_TRUE(NewLog().isEmpty());
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(theApp.m_vecFileInfo.empty());
}

TEST_F(MainPage, BrowseWarnsFirstAndKeepsThePathOnCancel)
{
    auto* path = Find<QLineEdit>(page.get(), QStringLiteral("m_editFilePath"));
    auto* browse = Find<QPushButton>(page.get(), QStringLiteral("m_btnBrowse"));
    path->setText(QStringLiteral("typed.pdf"));
    browse->click();
    // Browse first shows the warning, then the file dialog. With no file answered, the dialog is
    // cancelled and the typed text stays.
    ASSERT_EQ(TestDesktop().calls.size(), 2u);
    EXPECT_EQ(TestDesktop().calls[0].text, QStringLiteral("Please make sure that PDF file is not corrupted."));
    EXPECT_EQ(TestDesktop().calls[0].style, MB_ICONINFORMATION);
    EXPECT_EQ(TestDesktop().calls[1].kind, QStringLiteral("file"));
    // The dialog's filter text offers *.pdf.
    EXPECT_TRUE(TestDesktop().calls[1].text.contains(QStringLiteral("*.pdf")));
    EXPECT_EQ(path->text(), QStringLiteral("typed.pdf"));

    // With a file answered, the path takes it. The warning is shown again on this second click.
    TestDesktop().AnswerFile(QStringLiteral("/chosen/file.pdf"));
    browse->click();
    EXPECT_EQ(path->text(), QStringLiteral("/chosen/file.pdf"));
    EXPECT_EQ(TestDesktop().Messages().count(QStringLiteral("Please make sure that PDF file is not corrupted.")), 2);
}

// The prompt accepts a password (or hands it on untested when the file has
// gone), and the file is gone or damaged before the second analysis.
TEST_F(MainPage, AFailedAnalysisAfterThePromptIsReportedAndThePageStays)
{
    struct Case
    {
        const char* name;
        bool goneBeforeOk;
        std::function<void(const QString&)> afterOk;
        QString reason;
    };
    // The cases differ in when the file goes: after OK, replaced by a damaged file after OK, or
    // before OK when the prompt cannot test the password.
    const auto remove = [](const QString& path) { QFile::remove(path); };
    const Case cases[] = {
        {"deleted after OK", false, remove, QStringLiteral("File not found.\r\nNo such file or directory")},
        {"damaged after OK", false, [](const QString& path) { QFile::remove(path); MakeDamagedPdf(path); },
         QStringLiteral("Invalid file structure, file is damaged.")},
        {"deleted before OK", true, [](const QString&) {}, QStringLiteral("File not found.\r\nNo such file or directory")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Encrypted(QStringLiteral("user"), QStringLiteral("owner"));
        OnNextModalOf<CPDFFilePasswordDlg>([&c, &path](CPDFFilePasswordDlg* prompt) {
            if (c.goneBeforeOk)
                QFile::remove(path);
            Find<QLineEdit>(prompt, QStringLiteral("m_editPassword"))->setText(QStringLiteral("user"));
            Find<QPushButton>(prompt, QStringLiteral("m_btnOK"))->click();
            c.afterOk(path);
        });
        const QString logBefore = LogText();
        TestDesktop().calls.clear();
        Next(path);
        // The failure message is the path, a CRLF and the reason. It is both shown and logged
        // after the protected notice.
        const QString failure = path + QStringLiteral("\r\n") + c.reason;
        EXPECT_EQ(TestDesktop().Messages(), (QStringList{kProtectedNotice, failure}));
        EXPECT_EQ(TestDesktop().calls.back().style, MB_ICONINFORMATION);
        EXPECT_EQ(LogText().mid(logBefore.size()), path + QStringLiteral(" pdf file selected\r\n") + kProtectedNotice
                                                       + QStringLiteral("\r\n") + failure + QStringLiteral("\r\n"));
        EXPECT_TRUE(page->isVisible());
        // No details page opens and no record is kept.
        EXPECT_EQ(VisiblePage<CPDFFileInfoDlg>(), nullptr);
        EXPECT_TRUE(theApp.m_vecFileInfo.empty());
        EXPECT_EQ(theApp.IsRunning(), 0);
    }
}

// Without its decrypted copy an encrypted input cannot be protected: the
// reason is told where it arises, with the folder or the file it concerns,
// and the file goes no further.
TEST_F(MainPage, AWorkCopyThatCannotBeMadeIsReportedWithItsReasonAndThePageStays)
{
    const QString input = Encrypted(QString(), QStringLiteral("owner"));
    // TMPDIR as the test found it, restored after each case.
    const QByteArray startTemp = qgetenv("TMPDIR");
    const QString usual = QDir::tempPath() + QStringLiteral("/VarneloPelbrookTmp");
    const QString readOnly = SandboxPath(QStringLiteral("read-only"));
    const QString gone = SandboxPath(QStringLiteral("gone"));
    const QString aFile = SandboxPath(QStringLiteral("a file"));
    QFile file(aFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Escapes text so that it matches literally inside a pattern. Only the work copy's hex digits
    // are left to match freely.
    const auto exactly = [](const QString& text) { return QRegularExpression::escape(text); };
    struct Case
    {
        const char* what;
        QString tempRoot; // TMPDIR for the case; empty: the program's own
        QString disk;     // where a small disk is mounted; empty: none
        bool readOnly;
        QString report; // pattern of the message and log entry
    };
    const Case cases[] = {
        {"the temporary folder cannot be written", QString(), usual, true,
         exactly(usual + QStringLiteral("/\r\nRead-only file system"))},
        {"the temporary folder lies on a read-only disk", readOnly, readOnly, true,
         exactly(readOnly + QStringLiteral("/VarneloPelbrookTmp/\r\nRead-only file system"))},
        {"a file stands where the temporary folders should be", aFile, QString(), false,
         exactly(aFile + QStringLiteral("/VarneloPelbrookTmp/\r\nNot a directory"))},
        {"the temporary folder named by TMPDIR is missing", gone, QString(), false,
         exactly(gone + QStringLiteral("/VarneloPelbrookTmp/\r\nNo such file or directory"))},
        // The name is reserved, but the disk has no room for the copy: the engine's reason.
        {"the temporary folder's disk is full", QString(), usual, false,
         exactly(usual + QStringLiteral("/Tmp")) + QStringLiteral("[0-9A-F]{1,4}")
             + exactly(QStringLiteral(".pdf\r\nCould not open output file.\r\nNo space left on device"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<SmallDisk> disk;
        if (!c.disk.isEmpty()) {
            // Cases that need a small disk are reported and skipped when it cannot be mounted.
            disk = std::make_unique<SmallDisk>(c.disk, 64, c.readOnly);
            if (!disk->Mounted()) {
                std::printf("skipped without a small file system (%s): %s\n", qPrintable(disk->Problem()), c.what);
                continue;
            }
            // A writable disk is filled first, so the copy meets a full disk rather than a
            // read-only one.
            if (!c.readOnly)
                disk->Fill(QStringLiteral("filler"));
        }
        if (!c.tempRoot.isEmpty())
            qputenv("TMPDIR", QFile::encodeName(c.tempRoot));
        const QString logBefore = LogText();
        TestDesktop().calls.clear();
        Next(input);
        // TMPDIR is restored right after Next, before any ASSERT could end the case early and
        // leave it changed.
        qputenv("TMPDIR", startTemp);

        ASSERT_EQ(TestDesktop().calls.size(), 1u);
        const QString text = TestDesktop().calls[0].text;
        // The pattern is anchored, so the whole message must match it, not just a part.
        EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(c.report)).match(text).hasMatch())
            << text.toStdString();
        EXPECT_EQ(TestDesktop().calls[0].caption, kProductTitle);
        EXPECT_EQ(TestDesktop().calls[0].style, MB_ICONINFORMATION);
        // The log holds the selection entry and then exactly the shown text.
        EXPECT_EQ(LogText().mid(logBefore.size()), input + QStringLiteral(" pdf file selected\r\n") + text + QStringLiteral("\r\n"));
        EXPECT_TRUE(page->isVisible());
        EXPECT_EQ(VisiblePage<CPDFFileInfoDlg>(), nullptr);
        EXPECT_TRUE(theApp.m_vecFileInfo.empty());
        EXPECT_EQ(theApp.IsRunning(), 0);
        // On the full disk the reserved name leaves no file behind, so only the filler remains.
        if (disk && !c.readOnly)
            EXPECT_EQ(FolderEntries(c.disk), QStringList{QStringLiteral("filler")});
    }
    // No case may lead the program to build its temporary folder at the root of the file system.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/VarneloPelbrookTmp")));
}
