// The batch output page on its own: start state, the "Default" pairs, the
// folder checks of Protect and Browse, and the refusals while a run is under way.
#include "CPDFMultipleFileDesPathDlg.h"
#include "CPelbrookProjApp.h"
#include "ScriptedDesktop.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

const QString kSelectFolder = QStringLiteral("Please select valid folder path to save output PDF file.");

struct Pair
{
    const char* box;
    const char* edit;
};
// Author, Title, Subject, Keywords and Creator, in that order; tests pick Author and Subject by
// the indexes 0 and 2.
const Pair kPairs[] = {{"m_chkDefaultAuthor", "m_editAuthor"},
                       {"m_chkDefaultTitle", "m_editTitle"},
                       {"m_chkDefaultSubject", "m_editSubject"},
                       {"m_chkDefaultKeywords", "m_editKeywords"},
                       {"m_chkDefaultCreator", "m_editCreator"}};

class BatchPage : public ::testing::Test
{
protected:
    // Each test gets a page that has been created and shown, as it would be on screen.
    BatchPage()
    {
        page.Create();
        page.show();
    }
    ~BatchPage() override
    {
        // Waits for any worker the test started, then clears the running flag, so the next test
        // begins idle.
        WaitFor([] { return !theApp.HasWorker(); });
        theApp.SetRunning(0);
    }

    QCheckBox* Box(const Pair& pair) { return Find<QCheckBox>(&page, QString::fromLatin1(pair.box)); }
    QLineEdit* Edit(const Pair& pair) { return Find<QLineEdit>(&page, QString::fromLatin1(pair.edit)); }

    CPDFMultipleFileDesPathDlg page{nullptr};
};

} // namespace

TEST_F(BatchPage, StartsIdleWithEveryDefaultTicked)
{
    for (const Pair& pair : kPairs) {
        EXPECT_TRUE(Box(pair)->isChecked()) << pair.box;
        EXPECT_FALSE(Edit(pair)->isEnabled()) << pair.edit;
        EXPECT_TRUE(Edit(pair)->text().isEmpty()) << pair.edit;
    }
    EXPECT_EQ(page.m_editProducer->text(), kProducerText);
    EXPECT_TRUE(page.m_editProducer->isReadOnly());
    EXPECT_TRUE(page.m_editOutputFolder->isEnabled());
    EXPECT_TRUE(page.m_editOutputFolder->text().isEmpty());
    EXPECT_FALSE(page.m_progress->isVisible());
    EXPECT_FALSE(page.m_btnStop->isVisible());
    EXPECT_TRUE(page.m_staticCounter->text().isEmpty());
    EXPECT_TRUE(page.m_staticStatus->text().isEmpty());
    EXPECT_EQ(page.m_editCurrentFile->text(), QStringLiteral("Click Protect PDF button to continue the process"));
    EXPECT_FALSE(page.m_editCurrentFile->isEnabled());
    EXPECT_EQ(page.windowTitle(), kProductTitle);
}

TEST_F(BatchPage, DefaultBoxDrivesItsEditAndEnableInputsSparesTickedOnes)
{
    for (const Pair& pair : kPairs) {
        // Unticking enables the edit, and ticking again disables it but keeps the typed text; the
        // loop leaves every box ticked.
        Box(pair)->click();
        EXPECT_TRUE(Edit(pair)->isEnabled()) << pair.edit;
        Edit(pair)->setText(QStringLiteral("typed"));
        Box(pair)->click();
        EXPECT_FALSE(Edit(pair)->isEnabled()) << pair.edit;
        EXPECT_EQ(Edit(pair)->text(), QStringLiteral("typed"));
    }
    // Author and Subject unticked, the rest ticked.
    Box(kPairs[0])->click();
    Box(kPairs[2])->click();
    // Every edit and the folder edit are disabled, while the boxes themselves stay enabled.
    page.EnableInputs(false);
    for (const Pair& pair : kPairs)
        EXPECT_FALSE(Edit(pair)->isEnabled()) << pair.edit;
    EXPECT_FALSE(page.m_editOutputFolder->isEnabled());
    EXPECT_TRUE(Box(kPairs[0])->isEnabled());
    page.EnableInputs(true);
    // Enabling again turns on only the edits whose box is unticked, here Author and Subject, plus
    // the folder edit.
    EXPECT_TRUE(Edit(kPairs[0])->isEnabled());
    EXPECT_FALSE(Edit(kPairs[1])->isEnabled());
    EXPECT_TRUE(Edit(kPairs[2])->isEnabled());
    EXPECT_FALSE(Edit(kPairs[3])->isEnabled());
    EXPECT_FALSE(Edit(kPairs[4])->isEnabled());
    EXPECT_TRUE(page.m_editOutputFolder->isEnabled());
}

TEST(BatchPageNames, FileNameIsTheTextAfterTheLastSeparator)
{
    // Only a forward slash separates: a trailing slash, a bare name, a backslash path and an empty
    // path all give an empty name.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("/docs/a.pdf"), QStringLiteral("a.pdf")},
        {QStringLiteral("/docs/in/report 1.PDF"), QStringLiteral("report 1.PDF")},
        {QStringLiteral("/docs/"), QString()},
        {QStringLiteral("a.pdf"), QString()},
        {QStringLiteral("D:\\Docs\\a.pdf"), QString()},
        {QString(), QString()},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(CPDFMultipleFileDesPathDlg::GetFileNameFromPath(path), name) << path.toStdString();
}

TEST_F(BatchPage, ProtectRefusesAMissingFolderAndStartsNothing)
{
    // An empty text, a path that does not exist and a lone space are each refused.
    for (const QString& text : {QString(), SandboxPath(QStringLiteral("missing")), QStringLiteral(" ")}) {
        // A fresh desktop for each case, so Messages holds just the one refusal.
        ResetTestDesktop();
        page.m_editOutputFolder->setText(text);
        page.OnBnClickedProtect();
        EXPECT_EQ(TestDesktop().Messages(), QStringList{kSelectFolder}) << text.toStdString();
        // The style is the information icon alone, which means the plain OK button set.
        EXPECT_EQ(TestDesktop().calls.back().style, MB_ICONINFORMATION);
        EXPECT_EQ(TestDesktop().calls.back().caption, kProductTitle);
        EXPECT_FALSE(theApp.IsRunning());
        EXPECT_FALSE(theApp.HasWorker());
        EXPECT_TRUE(page.m_strOutputFolder.isEmpty());
    }
}

TEST_F(BatchPage, ProtectEndsTheFolderWithOneSeparator)
{
    const QString folder = SandboxPath(QStringLiteral("out"));
    QDir().mkpath(folder);
    const QString existingFile = SandboxPath(QStringLiteral("plain.txt"));
    QFile(existingFile).open(QIODevice::WriteOnly);
    // One slash is added when it is missing, and a slash is never doubled.
    const std::pair<QString, QString> cases[] = {
        {folder, folder + QLatin1Char('/')},
        {folder + QLatin1Char('/'), folder + QLatin1Char('/')},
        // Any existing path passes, as the access test always did.
        {existingFile, existingFile + QLatin1Char('/')},
    };
    for (const auto& [text, expected] : cases) {
        page.m_editOutputFolder->setText(text);
        page.OnBnClickedProtect();
        EXPECT_EQ(page.m_strOutputFolder, expected);
        // Each Protect starts a worker, and the next case waits until that worker has ended.
        ASSERT_TRUE(WaitFor([] { return !theApp.HasWorker(); }));
    }
}

TEST_F(BatchPage, BrowseTakesOnlyADirectoryTrimmed)
{
    const QString folder = SandboxPath(QStringLiteral("picked"));
    QDir().mkpath(folder);
    const QString file = SandboxPath(QStringLiteral("file.pdf"));
    QFile(file).open(QIODevice::WriteOnly);
    page.m_editOutputFolder->setText(QStringLiteral("kept"));

    // Neither a cancelled dialog nor a picked file changes the edit.
    TestDesktop().AnswerFolder(QString()); // cancelled
    page.OnBnClickedBrowse();
    TestDesktop().AnswerFolder(file);
    page.OnBnClickedBrowse();
    EXPECT_EQ(page.m_editOutputFolder->text(), QStringLiteral("kept"));

    // The picked folder loses the spaces and tab around it before it is shown.
    TestDesktop().AnswerFolder(QStringLiteral("  ") + folder + QStringLiteral(" \t"));
    page.OnBnClickedBrowse();
    EXPECT_EQ(page.m_editOutputFolder->text(), folder);
    // All three dialogs were recorded, and the first one carries the dialog's title as its text.
    ASSERT_EQ(TestDesktop().calls.size(), 3u);
    EXPECT_EQ(TestDesktop().calls[0].kind, QStringLiteral("folder"));
    EXPECT_EQ(TestDesktop().calls[0].text, QStringLiteral("Select location to save file(s)."));
}

TEST_F(BatchPage, WhileRunningProtectBrowseBackAndCloseOnlyRefuse)
{
    auto* parent = new CPDFMultipleFileDesPathDlg(nullptr);
    CPDFMultipleFileDesPathDlg child(parent);
    child.Create();
    child.show();
    child.m_editOutputFolder->setText(SandboxPath());
    // While running is set, each of the five actions answers with one kWaitForRunning box and does
    // nothing else.
    theApp.SetRunning(1);

    child.OnBnClickedProtect();
    child.OnBnClickedBrowse();
    child.OnBnClickedBack();
    child.OnBnClickedClose();
    child.OnBnClickedCaptionClose();

    // QStringList(5, kWaitForRunning) is five copies of the same text.
    EXPECT_EQ(TestDesktop().Messages(), QStringList(5, kWaitForRunning));
    for (const DesktopCall& call : TestDesktop().calls)
        EXPECT_EQ(call.style, MB_ICONINFORMATION);
    EXPECT_TRUE(child.isVisible());
    EXPECT_FALSE(parent->isVisible());
    EXPECT_FALSE(theApp.HasWorker());
    EXPECT_TRUE(child.m_strOutputFolder.isEmpty());

    theApp.SetRunning(0);
    // Once the run has ended, Back hides this page and shows the parent.
    child.OnBnClickedBack();
    EXPECT_FALSE(child.isVisible());
    EXPECT_TRUE(parent->isVisible());
    delete parent;
}

TEST_F(BatchPage, StopAsksAndOnlyYesRequestsTheStop)
{
    // Answers queue in order: the first Stop box gets No and the second gets Yes.
    TestDesktop().Answer(IDNO);
    page.OnBnClickedStop();
    EXPECT_FALSE(page.StopRequested());
    TestDesktop().Answer(IDYES);
    page.OnBnClickedStop();
    EXPECT_TRUE(page.StopRequested());
    ASSERT_EQ(TestDesktop().calls.size(), 2u);
    EXPECT_EQ(TestDesktop().calls[0].text, QStringLiteral("Do you want to stop the running process."));
    // The question is a Yes/No box with the information icon.
    EXPECT_EQ(TestDesktop().calls[0].style, MB_YESNO | MB_ICONINFORMATION);
}
