// The Add and Search workers of the file list page, run end to end against the
// engine library on real files.
#include "CFileListCtrl.h"
#include "CMultipleFilesDlg.h"
#include "CPDFEngine.h"
#include "CPDFFilePasswordDlg.h"
#include "CPelbrookProjApp.h"
#include "CQtDesktop.h"
#include "CWordEllipsisLabel.h"
#include "OrdinaryUser.h"
#include "ScriptedDesktop.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Every Add and Search first shows this notice. BoxesAfterNotice removes it, so tests compare only
// the later boxes.
const QString kCorruptionNotice = QStringLiteral("Please make sure that PDF file(s) is not corrupted.");
// The question begins with a space and a line break and is appended directly to the file's path.
const QString kProtectedQuestion =
    QStringLiteral(" \r\nFile is password protected, please enter password to continue the process.");

class ListWorkers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(theApp.CreateLog());
        page.Create();
        page.show();
    }

    // A worker still alive at the end would run into the next test, so teardown waits for it to
    // end.
    void TearDown() override { EXPECT_TRUE(WaitFor([] { return !theApp.HasWorker(); })); }

    // Parent folders are made first, so names with subfolders work. A name such as
    // "../tree/d1/e0/f3.pdf" lands in the sandbox's tree folder rather than under files.
    static QString Pdf(const QString& name)
    {
        const QString path = SandboxPath(QStringLiteral("files/") + name);
        QDir().mkpath(QFileInfo(path).path());
        MakePdf(path);
        return path;
    }

    // A plain copy named plain-<name> is made, encrypted into the wanted path and removed. An
    // empty user password gives an owner-only file, which the Add test lists without any prompt.
    static QString Protected(const QString& name, const QString& user, const QString& owner)
    {
        const QString plain = Pdf(QStringLiteral("plain-") + QFileInfo(name).fileName());
        const QString path = SandboxPath(QStringLiteral("files/") + name);
        EncryptPdf(plain, path, user, owner, 256);
        QFile::remove(plain);
        return path;
    }

    // Add with the file dialog answering names; the notice before the start is answered first.
    void RunAdd(const QStringList& names)
    {
        // The names are queued for the file dialog before the click. The ASSERT below ends only
        // this helper, so a worker that never ends fails the test while the test's own checks
        // still run.
        TestDesktop().AnswerFiles(names);
        page.OnBnClickedAddFiles();
        ASSERT_TRUE(WaitFor([] { return !theApp.HasWorker(); }));
    }

    void RunSearch(const QString& folder)
    {
        TestDesktop().AnswerFolder(folder);
        page.OnBnClickedSearchFiles();
        ASSERT_TRUE(WaitFor([] { return !theApp.HasWorker(); }));
    }

    // The prompt, when it comes, takes these passwords one OK after another, then Cancel.
    static void AnswerPrompt(const QStringList& passwords)
    {
        // passwords is captured by value because the prompt opens after AnswerPrompt returns. A
        // wrong password keeps the prompt open for the next try, and Cancel is pressed only if it
        // is still showing.
        OnNextModalOf<CPDFFilePasswordDlg>([passwords](CPDFFilePasswordDlg* prompt) {
            for (const QString& password : passwords) {
                Find<QLineEdit>(prompt, QStringLiteral("m_editPassword"))->setText(password);
                prompt->OnBnClickedOk();
            }
            if (prompt->isVisible())
                prompt->OnBnClickedCancel();
        });
    }

    QStringList Rows() const
    {
        QStringList rows;
        // Each row reads "path|password", so a row without a password ends in "|".
        for (int i = 0; i < page.m_listFiles->GetItemCount(); ++i)
            rows << page.m_listFiles->GetPath(i) + QLatin1Char('|') + page.m_listFiles->GetPassword(i);
        return rows;
    }

    // The first two log lines are skipped. Each expectation below ends with an empty string, the
    // text after the log's last line break.
    static QStringList Entries() { return LogLines().mid(2); }

    // The boxes shown after the notice that precedes every start.
    static QStringList BoxesAfterNotice()
    {
        QStringList texts = TestDesktop().Messages();
        texts.removeAll(kCorruptionNotice);
        return texts;
    }

    void ExpectIdle(const QString& counter, const QString& status) const
    {
        EXPECT_EQ(theApp.IsRunning(), 0);
        EXPECT_FALSE(page.m_btnStop->isVisible());
        EXPECT_FALSE(page.m_progress->isVisible());
        EXPECT_EQ(page.m_staticCounter->text(), counter);
        EXPECT_EQ(page.m_staticStatus->text(), status);
    }

    // The page has no parent and lives exactly as long as the fixture.
    CMultipleFilesDlg page{nullptr};
};

} // namespace

TEST_F(ListWorkers, AddListsPlainAndOwnerOnlyFilesAndSkipsMissingOnes)
{
    const QString plain = Pdf(QStringLiteral("plain.pdf"));
    const QString ownerOnly = Protected(QStringLiteral("owner-only.pdf"), QString(), QStringLiteral("owner"));
    const QString missing = SandboxPath(QStringLiteral("files/missing.pdf"));
    // Giving m_vecFileInfo one entry first shows that an Add empties it.
    theApp.m_vecFileInfo.resize(1);

    RunAdd({plain, missing, ownerOnly});

    EXPECT_EQ(Rows(), (QStringList{plain + QLatin1Char('|'), ownerOnly + QLatin1Char('|')}));
    EXPECT_EQ(TestDesktop().Messages(), QStringList{kCorruptionNotice});
    ASSERT_EQ(TestDesktop().calls.size(), 2u);
    // calls[1], after the notice, is the file dialog, with pdf as its default suffix.
    EXPECT_EQ(TestDesktop().calls[1].kind, QStringLiteral("files"));
    EXPECT_EQ(TestDesktop().calls[1].defaultSuffix, QStringLiteral("pdf"));
    EXPECT_TRUE(theApp.m_vecFileInfo.empty());
    EXPECT_EQ(Entries(), (QStringList{QStringLiteral("PDF file: ") + plain, QStringLiteral("PDF file: ") + ownerOnly,
                                      QStringLiteral("Total number of files: [2]"), QString()}));
    ExpectIdle(QStringLiteral("Total number of files: [2]"), QStringLiteral("Click next to continue the process."));
}

// A damaged file brings the engine's error under its path in an information box, and it is neither
// listed nor logged. With nothing listed, the counter is empty and the status asks for files.
TEST_F(ListWorkers, AddShowsTheEngineErrorOfADamagedFileAndListsNothing)
{
    const QString damaged = SandboxPath(QStringLiteral("damaged.pdf"));
    MakeDamagedPdf(damaged);

    RunAdd({damaged});

    EXPECT_EQ(page.m_listFiles->GetItemCount(), 0);
    ASSERT_EQ(BoxesAfterNotice(), QStringList{damaged + QStringLiteral("\r\nInvalid file structure, file is damaged.")});
    EXPECT_EQ(TestDesktop().calls.back().style, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(TestDesktop().calls.back().caption, kProductTitle);
    EXPECT_EQ(Entries(), QStringList{QString()});
    ExpectIdle(QString(), QStringLiteral("Add files to continue the process."));
}

TEST_F(ListWorkers, AddShowsWhyAFileTheUserCannotReadIsNotListed)
{
    const QString path = Pdf(QStringLiteral("unreadable.pdf"));
    // The engine stays loaded, whatever the ordinary user may read.
    CPDFEngine keepLoaded;
    // ShutAway returns a non-empty reason when it cannot set the case up, and the test is then
    // skipped. user is reset right after the run, before the checks.
    std::optional<OrdinaryUser> user;
    if (const QString problem = OrdinaryUser::ShutAway(path, user); !problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();

    RunAdd({path});
    user.reset();

    EXPECT_EQ(page.m_listFiles->GetItemCount(), 0);
    EXPECT_EQ(BoxesAfterNotice(), QStringList{path + QStringLiteral("\r\nCould not open input file\r\nPermission denied")});
}

// The notice and the question are both answered OK, the question with its box unticked. The prompt
// gets "wrong" first and then the right password.
TEST_F(ListWorkers, ProtectedFileIsListedWithThePasswordThePromptTook)
{
    const QString locked = Protected(QStringLiteral("locked.pdf"), QStringLiteral("open sesame"), QStringLiteral("owner"));
    TestDesktop().Answer(IDOK);        // the notice before the start
    TestDesktop().Answer(IDOK, false); // the protected-file question
    AnswerPrompt({QStringLiteral("wrong"), QStringLiteral("open sesame")});

    RunAdd({locked});

    // The row keeps the real password, but column 1 shows eight stars even though "open sesame"
    // has 11 characters. The log shows the same eight stars and never the password.
    EXPECT_EQ(Rows(), QStringList{locked + QStringLiteral("|open sesame")});
    EXPECT_EQ(page.m_listFiles->model()->index(0, 1).data().toString(), QStringLiteral("********"));
    const DesktopCall& question = TestDesktop().calls[2]; // after the notice and the file dialog
    // The question is a check box with OK and Cancel, an information icon and the "Do not show
    // again" tick.
    EXPECT_EQ(question.kind, QStringLiteral("check"));
    EXPECT_EQ(question.text, locked + kProtectedQuestion);
    EXPECT_EQ(question.style, MB_OKCANCEL | MB_ICONINFORMATION);
    EXPECT_EQ(question.checkLabel, QStringLiteral("Do not show again"));
    EXPECT_EQ(theApp.m_strInputPath, locked);
    EXPECT_EQ(Entries(), (QStringList{QStringLiteral("PDF file: ") + locked, QStringLiteral("PDF file Password: ********"),
                                      QStringLiteral("Total number of files: [1]"), QString()}));
    EXPECT_FALSE(LogText().contains(QStringLiteral("open sesame")));
}

// Each of the three refusals is answered on a fresh desktop. Cancel with the box ticked shows no
// prompt and leaves m_bSkipProtectedFiles at 0. OK unticked shows the prompt, whose Cancel brings
// a request for a valid password. OK ticked shows no prompt and sets the flag to 1. No round lists
// the file.
TEST_F(ListWorkers, ProtectedFileRefusals)
{
    const QString locked = Protected(QStringLiteral("locked.pdf"), QStringLiteral("user"), QStringLiteral("owner"));
    struct Case
    {
        const char* name;
        int answer;
        bool checked;
        bool promptShown;
        QStringList messagesAfter;
        int skipAfter;
    };
    const Case cases[] = {
        {"question cancelled with the box ticked", IDCANCEL, true, false, {}, 0},
        {"prompt cancelled", IDOK, false, true, {QStringLiteral("Please enter valid password to add the pdf file in list.")}, 0},
        {"do not show again", IDOK, true, false, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetTestDesktop();
        TestDesktop().Answer(IDOK);
        // The first answer is for the notice, and the second is for the protected-file question
        // together with its tick.
        TestDesktop().Answer(c.answer, c.checked);
        bool prompted = false;
        if (c.promptShown)
            OnNextModalOf<CPDFFilePasswordDlg>([&prompted](CPDFFilePasswordDlg* prompt) {
                prompted = true;
                prompt->OnBnClickedCancel();
            });
        RunAdd({locked});
        EXPECT_EQ(prompted, c.promptShown);
        EXPECT_EQ(page.m_listFiles->GetItemCount(), 0);
        EXPECT_EQ(BoxesAfterNotice(), QStringList{locked + kProtectedQuestion} + c.messagesAfter);
        EXPECT_EQ(page.m_bSkipProtectedFiles, c.skipAfter);
    }
    // After all rounds the log holds only its empty end.
    EXPECT_EQ(Entries(), QStringList{QString()});
}

// OK with the tick on the first protected file makes the second one pass silently, so only one
// question is shown.
TEST_F(ListWorkers, DoNotShowAgainSkipsProtectedFilesUntilTheNextConfirmedAdd)
{
    const QString first = Protected(QStringLiteral("first.pdf"), QStringLiteral("user"), QStringLiteral("owner"));
    const QString second = Protected(QStringLiteral("second.pdf"), QStringLiteral("user"), QStringLiteral("owner"));
    const QString plain = Pdf(QStringLiteral("plain.pdf"));
    TestDesktop().Answer(IDOK);
    TestDesktop().Answer(IDOK, true);
    RunAdd({first, second});
    EXPECT_EQ(BoxesAfterNotice(), QStringList{first + kProtectedQuestion});

    // A search and a cancelled Add keep skipping silently.
    RunSearch(SandboxPath(QStringLiteral("files")));
    RunAdd({});
    // The search of the files folder lists only plain and skips both protected files without a
    // question. The Add with no names keeps the flag at 1.
    EXPECT_EQ(page.m_bSkipProtectedFiles, 1);
    EXPECT_EQ(BoxesAfterNotice(), QStringList{first + kProtectedQuestion});
    EXPECT_EQ(Rows(), QStringList{plain + QLatin1Char('|')});

    // The next confirmed Add asks again.
    ResetTestDesktop();
    // A confirmed Add with a name asks again and clears the flag.
    RunAdd({second});
    EXPECT_EQ(BoxesAfterNotice(), QStringList{second + kProtectedQuestion});
    EXPECT_EQ(page.m_bSkipProtectedFiles, 0);
}

// a is listed first, then five names go in with the third being a spelt with "//". The bar runs
// from 0 to 5 and valueChanged reports 0, 1, 2, 4, 5. b and c bring it to 2, the duplicate brings
// no new value, and d and e bring 4 and 5.
TEST_F(ListWorkers, DuplicatesBringANoticeAndTheProgressSkipsThem)
{
    const QString a = Pdf(QStringLiteral("a.pdf"));
    QStringList names;
    for (const char* name : {"b.pdf", "c.pdf", "d.pdf", "e.pdf"})
        names << Pdf(QString::fromLatin1(name));
    RunAdd({a});
    ResetTestDesktop();

    // Five names, the third already listed (spelt with a doubled separator).
    const QString aAgain = QFileInfo(a).path() + QStringLiteral("//a.pdf");
    names.insert(2, aAgain);
    QSignalSpy positions(page.m_progress, &QProgressBar::valueChanged);
    RunAdd(names);

    EXPECT_EQ(page.m_progress->minimum(), 0);
    EXPECT_EQ(page.m_progress->maximum(), 5);
    QList<int> seen;
    for (const QList<QVariant>& signal : positions)
        seen << signal.at(0).toInt();
    EXPECT_EQ(seen, (QList<int>{0, 1, 2, 4, 5}));
    const QString folded = QFileInfo(a).path() + QStringLiteral("/a.pdf");
    // The notice gives the path with the doubled separator folded to one, followed directly by the
    // text with no space between them.
    EXPECT_EQ(BoxesAfterNotice(), QStringList{folded + QStringLiteral("already exist in the list.")});
    EXPECT_EQ(TestDesktop().calls.back().kind, QStringLiteral("check"));
    EXPECT_EQ(TestDesktop().calls.back().style, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(page.m_listFiles->GetItemCount(), 5);

    // "Do not show again" silences the rest of this run only.
    ResetTestDesktop();
    // With the tick on the first duplicate notice, the other four duplicates of this run pass
    // silently. The next run shows the notice again.
    TestDesktop().Answer(IDOK);
    TestDesktop().Answer(IDOK, true);
    RunAdd(names);
    EXPECT_EQ(BoxesAfterNotice().size(), 1);
    ResetTestDesktop();
    RunAdd({a});
    EXPECT_EQ(BoxesAfterNotice(), QStringList{a + QStringLiteral("already exist in the list.")});
    EXPECT_EQ(page.m_listFiles->GetItemCount(), 5);
}

// The three names differ only in case, so on a case-sensitive file system they are three files.
// The search lists all three, compared as sets because their order is not fixed.
TEST_F(ListWorkers, NamesThatDifferOnlyInCaseAreListedEachUnlessTheyLeadToOneFile)
{
    const QStringList names{Pdf(QStringLiteral("case/report.pdf")), Pdf(QStringLiteral("case/REPORT.pdf")),
                            Pdf(QStringLiteral("case/Report.PDF"))};
    RunSearch(QFileInfo(names[0]).path());
    QStringList rows;
    for (int i = 0; i < page.m_listFiles->GetItemCount(); ++i)
        rows << page.m_listFiles->GetPath(i);
    EXPECT_EQ(QSet<QString>(rows.begin(), rows.end()), QSet<QString>(names.begin(), names.end()));
    EXPECT_EQ(BoxesAfterNotice(), QStringList());

    // Added again, each is a duplicate of its own row; so is a name that a
    // file system ignoring case would lead to the same file.
    const QString sameFile = SandboxPath(QStringLiteral("files/case/rePort.pdf"));
    // ::link returns 0 on success, and the new name shares report.pdf's file. The list therefore
    // stays at three rows while every name, the link included, brings a notice.
    ASSERT_EQ(::link(QFile::encodeName(names[0]).constData(), QFile::encodeName(sameFile).constData()), 0);
    ResetTestDesktop();
    RunAdd(names + QStringList{sameFile});
    QStringList notices;
    for (const QString& name : names + QStringList{sameFile})
        notices << name + QStringLiteral("already exist in the list.");
    EXPECT_EQ(BoxesAfterNotice(), notices);
    EXPECT_EQ(page.m_listFiles->GetItemCount(), 3);
}

TEST_F(ListWorkers, AddDialogGivesATypedNameWithoutAnExtensionThePdfOne)
{
    const QString file = Pdf(QStringLiteral("typed/report.pdf"));
    // The real Qt desktop is used so that the dialog's own handling of a typed name runs.
    theApp.SetDesktop(std::make_unique<CQtDesktop>());
    // The notice before the start, then Qt's own file dialog with a name typed without its extension.
    OnNextModalOf<QMessageBox>([](QMessageBox* notice) { notice->accept(); });
    QStringList selected;
    // The handler returns false for any modal that is not a file dialog with a name field, and
    // true once it has typed the name and closed the dialog. The typed name has no extension, and
    // selectedFiles must give it back with .pdf added.
    OnNextModal([&selected](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!name)
            return false;
        name->setText(SandboxPath(QStringLiteral("files/typed/report")));
        selected = dialog->selectedFiles();
        // A name that names no file would bring the dialog's own warning.
        QDialog* box = dialog;
        QFileInfo::exists(selected.value(0)) ? box->accept() : box->reject();
        return true;
    });
    page.OnBnClickedAddFiles();
    ASSERT_TRUE(WaitFor([] { return !theApp.HasWorker(); }));

    EXPECT_EQ(selected, QStringList{file});
    EXPECT_EQ(Rows(), QStringList{file + QLatin1Char('|')});
}

// A cancelled folder picker and a folder that does not exist start no search. The status asks for
// pdf files and nothing is logged.
TEST_F(ListWorkers, CancelledPickersChangeNothingButTheAddCount)
{
    RunSearch(QString());
    RunSearch(SandboxPath(QStringLiteral("no-such-folder")));
    EXPECT_EQ(page.m_staticStatus->text(), QStringLiteral("Add pdf files to continue the process."));
    EXPECT_EQ(Entries(), QStringList{QString()});

    const QString a = Pdf(QStringLiteral("a.pdf"));
    RunAdd({a});
    // An Add with no names still empties m_vecFileInfo and logs the total again, so the count line
    // appears twice.
    theApp.m_vecFileInfo.resize(1);
    RunAdd({});
    EXPECT_TRUE(theApp.m_vecFileInfo.empty());
    EXPECT_EQ(Entries(), (QStringList{QStringLiteral("PDF file: ") + a, QStringLiteral("Total number of files: [1]"),
                                      QStringLiteral("Total number of files: [1]"), QString()}));
}

// Names are listed when their last suffix is pdf in any case. x.pdf.bak, x.pdfa and files named
// just pdf are skipped, and the folder y.pdf is searched but not listed itself.
TEST_F(ListWorkers, SearchListsFilesWithThePdfExtensionAtEveryDepth)
{
    const QString root = SandboxPath(QStringLiteral("tree"));
    QStringList listed{root + QStringLiteral("/x.pdf"), root + QStringLiteral("/d1/x.PDF"),
                             root + QStringLiteral("/d1/d2/x.Pdf"), root + QStringLiteral("/a.b.pdf"),
                             root + QStringLiteral("/y.pdf/z.pdf"), root + QStringLiteral("/y.pdf/d3/d4/w.pdf")};
    const QStringList skipped{root + QStringLiteral("/x.pdf.bak"), root + QStringLiteral("/x.pdfa"),
                              root + QStringLiteral("/pdf"), root + QStringLiteral("/d1/d2/pdf")};
    for (const QString& path : listed + skipped) {
        QDir().mkpath(QFileInfo(path).path());
        MakePdf(path);
    }
    QDir().mkpath(root + QStringLiteral("/empty"));
    // A link back up the tree, a link to itself and a dangling one: none stops or loops the search.
    QFile::link(root, root + QStringLiteral("/d1/d2/up"));
    ASSERT_EQ(::symlink("self.pdf", QFile::encodeName(root + QStringLiteral("/self.pdf")).constData()), 0);
    QFile::link(root + QStringLiteral("/gone"), root + QStringLiteral("/d1/gone.pdf"));
    // A link to a folder outside the tree is searched like a folder.
    const QString outside = SandboxPath(QStringLiteral("outside"));
    QDir().mkpath(outside);
    MakePdf(outside + QStringLiteral("/linked.pdf"));
    QFile::link(outside, root + QStringLiteral("/d1/elsewhere"));
    // The six names in the tree plus the file reached through the link give the total of seven.
    listed << root + QStringLiteral("/d1/elsewhere/linked.pdf");

    RunSearch(root);

    QStringList rows;
    for (int i = 0; i < page.m_listFiles->GetItemCount(); ++i)
        rows << page.m_listFiles->GetPath(i);
    // The order of rows is not fixed, so both sides are sorted. The log, however, must name the
    // files in row order.
    QStringList expected = listed;
    expected.sort();
    QStringList sortedRows = rows;
    sortedRows.sort();
    EXPECT_EQ(sortedRows, expected);
    // calls[1], after the notice, is the folder picker with its title.
    EXPECT_EQ(TestDesktop().calls[1].kind, QStringLiteral("folder"));
    EXPECT_EQ(TestDesktop().calls[1].text, QStringLiteral("Select folder to search file(s)"));
    EXPECT_EQ(BoxesAfterNotice(), QStringList());
    QStringList entries;
    for (const QString& row : rows)
        entries << QStringLiteral("PDF file: ") + row;
    entries << QStringLiteral("Total number of files: [7]") << QString();
    EXPECT_EQ(Entries(), entries);
    ExpectIdle(QStringLiteral("Total number of files: [7]"), QStringLiteral("Click next to continue the process."));

    // A second search finds only files already listed and adds nothing, silently.
    RunSearch(root);
    EXPECT_EQ(page.m_listFiles->GetItemCount(), 7);
    EXPECT_EQ(BoxesAfterNotice(), QStringList());
}

// A folder holding only an empty subfolder lists nothing, so the counter is empty and the status
// asks for files.
TEST_F(ListWorkers, SearchOfAFolderWithoutPdfFilesEndsWithTheEmptyTexts)
{
    QDir().mkpath(SandboxPath(QStringLiteral("none/sub")));
    RunSearch(SandboxPath(QStringLiteral("none")));
    ExpectIdle(QString(), QStringLiteral("Add files to continue the process."));
    EXPECT_EQ(Entries(), QStringList{QString()});
}

// a is listed before locked's question. Stop, pressed during that question and confirmed with Yes,
// ends the run before b.
TEST_F(ListWorkers, StopEndsAnAddRunBeforeTheNextName)
{
    const QString a = Pdf(QStringLiteral("a.pdf"));
    const QString locked = Protected(QStringLiteral("locked.pdf"), QStringLiteral("user"), QStringLiteral("owner"));
    const QString b = Pdf(QStringLiteral("b.pdf"));
    TestDesktop().Answer(IDOK);
    // While the protected-file question is open the user presses Stop and confirms it.
    TestDesktop().AnswerWith([this](const DesktopCall&, bool&) {
        // While the question is open, Stop and the progress bar are visible and the status asks
        // the user to wait.
        EXPECT_TRUE(page.m_btnStop->isVisible());
        EXPECT_TRUE(page.m_progress->isVisible());
        EXPECT_EQ(page.m_staticStatus->text(), QStringLiteral("Please wait while process is running."));
        page.m_btnStop->click();
        return IDCANCEL;
    });
    // This Yes answers the stop confirmation that the click inside the callback raises, after the
    // callback's own answer was taken.
    TestDesktop().Answer(IDYES);

    RunAdd({a, locked, b});

    EXPECT_EQ(Rows(), QStringList{a + QLatin1Char('|')});
    EXPECT_EQ(Entries(), (QStringList{QStringLiteral("PDF file: ") + a, QStringLiteral("Total number of files: [1]"), QString()}));
    ExpectIdle(QStringLiteral("Total number of files: [1]"), QStringLiteral("Click next to continue the process."));
}

// Twelve files are spread over d0 to d2 and e0 to e1, plus a protected file in d1 whose question
// stops the run. The rows counted at that moment must be all the run ever lists.
TEST_F(ListWorkers, StopEndsTheWholeSearch)
{
    const QString root = SandboxPath(QStringLiteral("tree"));
    for (int i = 0; i < 12; ++i)
        MakePdf(Pdf(QStringLiteral("../tree/d%1/e%2/f%3.pdf").arg(i % 3).arg(i % 2).arg(i)));
    Protected(QStringLiteral("../tree/d1/locked.pdf"), QStringLiteral("user"), QStringLiteral("owner"));
    int rowsAtStop = -1;
    TestDesktop().Answer(IDOK);
    TestDesktop().AnswerWith([&](const DesktopCall&, bool&) {
        rowsAtStop = page.m_listFiles->GetItemCount();
        page.OnBnClickedStop();
        return IDCANCEL;
    });
    TestDesktop().Answer(IDYES);

    RunSearch(root);

    ASSERT_GE(rowsAtStop, 0);
    EXPECT_EQ(page.m_listFiles->GetItemCount(), rowsAtStop);
    EXPECT_EQ(theApp.IsRunning(), 0);
    EXPECT_FALSE(page.m_btnStop->isVisible());
}

// Between the start and the worker setting the flag, HasWorker alone keeps a second Search or Add
// from starting, and each is refused with its own text.
TEST_F(ListWorkers, ASecondStartIsRefusedUntilTheWorkerHasEnded)
{
    const QString a = Pdf(QStringLiteral("a.pdf"));
    TestDesktop().AnswerFiles({a});
    page.OnBnClickedAddFiles();
    // The worker exists but has not yet set the running flag.
    EXPECT_EQ(theApp.IsRunning(), 0);
    page.OnBnClickedSearchFiles();
    page.OnBnClickedAddFiles();
    ASSERT_TRUE(WaitFor([] { return !theApp.HasWorker(); }));
    EXPECT_EQ(TestDesktop().Messages(),
              (QStringList{kCorruptionNotice, QStringLiteral("Please stop the running process to search pdf files"),
                           QStringLiteral("Please stop the running process to add file(s) in the list.")}));
    EXPECT_EQ(Rows(), QStringList{a + QLatin1Char('|')});

    // With the flag set and no worker, Add is still refused and starts no worker.
    theApp.SetRunning(1);
    page.OnBnClickedAddFiles();
    theApp.SetRunning(0);
    EXPECT_EQ(TestDesktop().Messages().last(), QStringLiteral("Please stop the running process to add file(s) in the list."));
    EXPECT_FALSE(theApp.HasWorker());
}

// 60 files give the run enough work that Close, answered Yes, comes mid-run. The wait for two rows
// makes sure the worker has begun.
TEST_F(ListWorkers, CloseDuringARunStopsTheWorkerBeforeTheLogCloses)
{
    QStringList names;
    for (int i = 0; i < 60; ++i)
        names << Pdf(QStringLiteral("many/f%1.pdf").arg(i));
    TestDesktop().AnswerFiles(names);
    page.OnBnClickedAddFiles();
    ASSERT_TRUE(WaitFor([this] { return page.m_listFiles->GetItemCount() >= 2; }));
    TestDesktop().Answer(IDYES);
    page.OnBnClickedClose();

    EXPECT_FALSE(theApp.HasWorker());
    EXPECT_EQ(theApp.IsRunning(), 0);
    // Fewer rows than names shows the run ended early rather than finishing before the close.
    EXPECT_LT(page.m_listFiles->GetItemCount(), names.size());
    // The last lines must be the total for the rows actually listed, then the close line, then the
    // empty end, so the worker's total is written before the log closes.
    const QStringList entries = Entries();
    ASSERT_GE(entries.size(), 3);
    EXPECT_EQ(entries[entries.size() - 3],
              QStringLiteral("Total number of files: [%1]").arg(page.m_listFiles->GetItemCount()));
    EXPECT_EQ(entries[entries.size() - 2], QStringLiteral("Application closed."));
}

TEST_F(ListWorkers, ASecondCloseWhileTheFirstWaitsForTheWorkerIsIgnored)
{
    QStringList names;
    for (int i = 0; i < 60; ++i)
        names << Pdf(QStringLiteral("many/f%1.pdf").arg(i));
    TestDesktop().AnswerFiles(names);
    page.OnBnClickedAddFiles();
    ASSERT_TRUE(WaitFor([this] { return page.m_listFiles->GetItemCount() >= 2; }));
    // The worker still needs the user-interface thread to end, so this click
    // arrives while the first Close waits for it.
    QTimer::singleShot(0, &page, [this] { Find<QPushButton>(&page, QStringLiteral("m_btnCaptionClose"))->click(); });
    // The posted click runs once the first Close processes events. Two Yes answers are queued, yet
    // only one question may be asked, so the second click is ignored outright.
    TestDesktop().Answer(IDYES);
    TestDesktop().Answer(IDYES);
    page.OnBnClickedClose();

    EXPECT_FALSE(theApp.HasWorker());
    EXPECT_EQ(TestDesktop().Messages().count(QStringLiteral("Are you sure to close the application?")), 1);
    EXPECT_EQ(Entries().count(QStringLiteral("Application closed.")), 1);
    // Only one close line is logged, and the web page is opened just once.
    EXPECT_EQ(TestDesktop().Opened().size(), 1);
}

// 40 files overflow the list, so it must have scrolled. Index 38 is the second-to-last row.
TEST_F(ListWorkers, SearchKeepsTheRowBeforeEachNewFileInView)
{
    for (int i = 0; i < 40; ++i)
        Pdf(QStringLiteral("long/f%1.pdf").arg(i));

    RunSearch(SandboxPath(QStringLiteral("files/long")));

    CFileListCtrl* list = page.m_listFiles;
    ASSERT_EQ(list->GetItemCount(), 40);
    EXPECT_GT(list->verticalScrollBar()->value(), 0);
    // The last file found brings the row before it into view, not itself.
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(list->model()->index(38, 0))));
    EXPECT_FALSE(list->viewport()->rect().contains(list->visualRect(list->model()->index(39, 0))));
}

namespace {

QStringList PathsOf(const CFileListCtrl* list)
{
    QStringList paths;
    for (int i = 0; i < list->GetItemCount(); ++i)
        paths << list->GetPath(i);
    return paths;
}

// The log entries of the files listed, in the order of their rows, and the empty end of the log.
QStringList ListedEntries(const QStringList& paths)
{
    QStringList entries;
    for (const QString& path : paths)
        entries << QStringLiteral("PDF file: ") + path;
    return entries << QString();
}

} // namespace

// listed is added first. The search then meets report.pdf, REPORT.pdf, its link rePort.pdf, and
// sub's a.pdf with its link A.pdf. Three rows result: listed stays first, REPORT.pdf is another
// file and is listed, rePort.pdf is skipped, and one of a.pdf and A.pdf is listed.
TEST_F(ListWorkers, SearchSkipsAListedFileUnderEverySpellingThatLeadsToIt)
{
    const QString folder = SandboxPath(QStringLiteral("files/case"));
    const QString listed = Pdf(QStringLiteral("case/report.pdf"));
    const QString otherFile = Pdf(QStringLiteral("case/REPORT.pdf"));
    const QString first = Pdf(QStringLiteral("case/sub/a.pdf"));
    // Spellings that differ only in case and lead to the same file, as a file system that ignores case gives them.
    const QString sameAsListed = folder + QStringLiteral("/rePort.pdf");
    const QString sameAsFirst = folder + QStringLiteral("/sub/A.pdf");
    // ::link makes hard links, so each pair of names is one file.
    ASSERT_EQ(::link(QFile::encodeName(listed).constData(), QFile::encodeName(sameAsListed).constData()), 0);
    ASSERT_EQ(::link(QFile::encodeName(first).constData(), QFile::encodeName(sameAsFirst).constData()), 0);
    RunAdd({listed});

    RunSearch(folder);

    // Whichever of a.pdf and A.pdf the search meets first is listed, and the other is its duplicate.
    const QStringList paths = PathsOf(page.m_listFiles);
    ASSERT_EQ(paths.size(), 3);
    EXPECT_EQ(paths[0], listed);
    EXPECT_TRUE(paths.contains(otherFile));
    EXPECT_EQ(paths.count(first) + paths.count(sameAsFirst), 1);
}

// Forty copies of one plain file and three damaged files lie in one folder. Each damaged file's
// box is answered by a callback that records the rows and the log at that moment.
TEST_F(ListWorkers, FilesFoundBeforeAMessageAreListedWhenItShows)
{
    const QString folder = SandboxPath(QStringLiteral("files/mixed"));
    const QString plain = Pdf(QStringLiteral("mixed/p0.pdf"));
    for (int i = 1; i < 40; ++i)
        ASSERT_TRUE(QFile::copy(plain, folder + QStringLiteral("/p%1.pdf").arg(i)));
    const int damagedFiles = 3;
    for (int i = 0; i < damagedFiles; ++i)
        MakeDamagedPdf(folder + QStringLiteral("/damaged%1.pdf").arg(i));
    struct Seen
    {
        QStringList paths;
        QStringList entries;
    };
    std::vector<Seen> atMessages;
    TestDesktop().Answer(IDOK);
    for (int i = 0; i < damagedFiles; ++i)
        TestDesktop().AnswerWith([&](const DesktopCall&, bool&) {
            atMessages.push_back({PathsOf(page.m_listFiles), Entries()});
            return IDOK;
        });

    RunSearch(folder);

    ASSERT_EQ(atMessages.size(), size_t(damagedFiles));
    int listedBeforeMessages = 0;
    for (const Seen& seen : atMessages) {
        // At every box the log holds one line for each row then listed and nothing else, so files
        // found before a box are listed and logged before it shows.
        EXPECT_EQ(seen.entries, ListedEntries(seen.paths));
        listedBeforeMessages += int(seen.paths.size());
    }
    // Without a box that came after a listed file, the checks above would hold trivially.
    ASSERT_GT(listedBeforeMessages, 0) << "no message came after a listed file";
    // Rows listed before the last box keep their places at the top of the final list. The damaged
    // files are not listed, which leaves 40.
    EXPECT_EQ(PathsOf(page.m_listFiles).mid(0, atMessages.back().paths.size()), atMessages.back().paths);
    EXPECT_EQ(page.m_listFiles->GetItemCount(), 40);
}

// 1000 copies make the search long enough to stop after two rows are listed, and Yes confirms the
// stop.
TEST_F(ListWorkers, StopMidSearchKeepsEveryFileFoundSoFar)
{
    const QString folder = SandboxPath(QStringLiteral("files/many"));
    const QString plain = Pdf(QStringLiteral("many/f0.pdf"));
    const int files = 1000;
    for (int i = 1; i < files; ++i)
        ASSERT_TRUE(QFile::copy(plain, folder + QStringLiteral("/f%1.pdf").arg(i)));
    TestDesktop().AnswerFolder(folder);
    page.OnBnClickedSearchFiles();
    ASSERT_TRUE(WaitFor([this] { return page.m_listFiles->GetItemCount() >= 2; }));
    TestDesktop().Answer(IDYES);
    page.OnBnClickedStop();
    ASSERT_TRUE(WaitFor([] { return !theApp.HasWorker(); }));

    const QStringList paths = PathsOf(page.m_listFiles);
    EXPECT_LT(paths.size(), files);
    const QString total = QStringLiteral("Total number of files: [%1]").arg(paths.size());
    QStringList entries = ListedEntries(paths);
    // The total goes before the empty end. With three rows, the log would be three file lines, the
    // total and the empty string.
    entries.insert(entries.size() - 1, total);
    EXPECT_EQ(Entries(), entries);
    ExpectIdle(total, QStringLiteral("Click next to continue the process."));
}

// Inside the question, the callback stops the run, selects every row and tries both Remove and
// Remove All. The run still owns the list, so both are refused with the same text, and the rows
// stay as they were at the stop.
TEST_F(ListWorkers, RowsCannotBeRemovedWhileAStoppedRunFinishesItsFile)
{
    const QString folder = SandboxPath(QStringLiteral("files/stop"));
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"})
        Pdf(QStringLiteral("stop/") + QLatin1String(name));
    const QString locked =
        Protected(QStringLiteral("stop/locked.pdf"), QStringLiteral("user"), QStringLiteral("owner"));
    QStringList pathsAtStop;
    TestDesktop().Answer(IDOK);
    // Stop is confirmed while the protected file's question is open; the run still owns the list.
    TestDesktop().AnswerWith([&](const DesktopCall&, bool&) {
        pathsAtStop = PathsOf(page.m_listFiles);
        page.OnBnClickedStop();
        page.m_listFiles->selectAll();
        page.OnBnClickedRemove();
        page.OnBnClickedRemoveAll();
        return IDCANCEL;
    });
    // This Yes answers the stop confirmation raised inside the callback.
    TestDesktop().Answer(IDYES);

    RunSearch(folder);

    EXPECT_EQ(PathsOf(page.m_listFiles), pathsAtStop);
    const QString refusal = QStringLiteral("Please stop the running process to remove file(s) from the list.");
    EXPECT_EQ(BoxesAfterNotice(), (QStringList{locked + kProtectedQuestion,
                                               QStringLiteral("Do you want to stop the running process."), refusal,
                                               refusal}));
}
