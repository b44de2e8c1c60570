// The file list page and its list control: start state, Remove, Remove All,
// Stop and Next.
#include "CFileListCtrl.h"
#include "CMultipleFilesDlg.h"
#include "CPelbrookProjApp.h"
#include "CSecuritySettingsDlg.h"
#include "CWordEllipsisLabel.h"
#include "ScriptedDesktop.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolTip>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

class FileListPage : public ::testing::Test
{
protected:
    // Each test starts with a log that must be created and with a page that is created and then
    // shown, so visibility checks on the page's own controls mean those controls were hidden on
    // purpose.
    void SetUp() override
    {
        ASSERT_TRUE(theApp.CreateLog());
        page.Create();
        page.show();
    }

    // Appends rows with paths that count up from zero and no password: Fill(3) gives
    // /docs/file0.pdf, /docs/file1.pdf and /docs/file2.pdf, and Fill(0) appends nothing.
    void Fill(int rows)
    {
        for (int i = 0; i < rows; ++i)
            page.m_listFiles->AppendRow(QStringLiteral("/docs/file%1.pdf").arg(i), QString());
    }

    // Adds each given row to the current selection as a whole row, without clearing what was
    // already selected; every index must name an existing row.
    void Select(std::initializer_list<int> rows)
    {
        for (int row : rows)
            page.m_listFiles->selectionModel()->select(page.m_listFiles->model()->index(row, 0),
                                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Collects the path of every row in display order, so tests can compare the whole list after
    // removals.
    QStringList Paths() const
    {
        QStringList paths;
        for (int i = 0; i < page.m_listFiles->GetItemCount(); ++i)
            paths << page.m_listFiles->GetPath(i);
        return paths;
    }

    // The entries written since the log's banner and empty line.
    static QStringList Entries() { return LogLines().mid(2); }

    // The page has no parent and its controls are reached through its members, so tests act on the
    // list, labels and buttons directly rather than through clicks.
    CMultipleFilesDlg page{nullptr};
};

} // namespace

// The stop button and the progress bar stay hidden even though SetUp showed the page, and the page
// also makes its list the one the application hands out.
TEST_F(FileListPage, StartsEmptyWithBoldHeadingsAndRegistersItsList)
{
    EXPECT_EQ(theApp.GetFileListCtrl(), page.m_listFiles);
    EXPECT_EQ(page.m_listFiles->GetItemCount(), 0);
    QAbstractItemModel* model = page.m_listFiles->model();
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("PDF File Name"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Password"));
    EXPECT_TRUE(page.m_listFiles->horizontalHeader()->font().bold());
    EXPECT_EQ(page.m_listFiles->columnWidth(0), 500);
    EXPECT_EQ(page.m_listFiles->columnWidth(1), 100);
    EXPECT_EQ(page.m_staticStatus->text(), QStringLiteral("Add pdf files to continue the process."));
    EXPECT_TRUE(page.m_staticCounter->text().isEmpty());
    EXPECT_FALSE(page.m_btnStop->isVisible());
    EXPECT_FALSE(page.m_progress->isVisible());
    EXPECT_EQ(page.m_bSkipProtectedFiles, 0);
}

// The list cell shows only a mask for a protected row, while GetPassword returns the stored text
// unchanged, including the spaces around it.
TEST_F(FileListPage, PasswordColumnShowsAMaskAndTheRowKeepsThePassword)
{
    page.m_listFiles->AppendRow(QStringLiteral("/docs/Plain.pdf"), QString());
    page.m_listFiles->AppendRow(QStringLiteral("/docs/Locked.pdf"), QStringLiteral(" s3cret "));
    QAbstractItemModel* model = page.m_listFiles->model();
    EXPECT_EQ(model->index(0, 1).data().toString(), QString());
    EXPECT_EQ(model->index(1, 1).data().toString(), QStringLiteral("********"));
    EXPECT_EQ(page.m_listFiles->GetPassword(1), QStringLiteral(" s3cret "));
    // Every role from zero up to seven past Qt::UserRole is read from the masked cell, so no
    // display, edit, tooltip or custom role gives the secret away.
    for (int role = 0; role < Qt::UserRole + 8; ++role)
        EXPECT_FALSE(model->index(1, 1).data(role).toString().contains(QStringLiteral("s3cret"))) << role;

    // The duplicate test follows removals.
    EXPECT_EQ(page.IsNotInList(QStringLiteral("/docs/Plain.pdf")), 0);
    // IsNotInList answers 0 when the path is listed and 1 when it is not.
    EXPECT_EQ(page.IsNotInList(QStringLiteral("/docs/Locked.pdf")), 0);
    Select({0});
    // After row 0 goes, Locked.pdf moves up to row 0 and its password moves with it.
    page.m_listFiles->RemoveSelectedRows();
    EXPECT_EQ(page.IsNotInList(QStringLiteral("/docs/Plain.pdf")), 1);
    EXPECT_EQ(page.m_listFiles->GetPassword(0), QStringLiteral(" s3cret "));
}

TEST_F(FileListPage, APathIsListedWhenItNamesTheSameFileExactlyOrOnDisk)
{
    // The two report files differ only in case, so on a case-sensitive file system they are
    // separate files.
    const QString folder = SandboxPath(QStringLiteral("docs"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
    for (const char* name : {"report.pdf", "REPORT.pdf", "Same.pdf"})
        MakePdf(folder + QLatin1Char('/') + QLatin1String(name));
    // Another spelling of Same.pdf that leads to the very same file, as a file
    // system that ignores case gives it.
    ASSERT_EQ(::link(QFile::encodeName(folder + QStringLiteral("/Same.pdf")).constData(),
                     QFile::encodeName(folder + QStringLiteral("/SAME.PDF")).constData()),
              0);
    // Only report.pdf and Same.pdf are listed; REPORT.pdf exists on disk but is not in the list.
    page.m_listFiles->AppendRow(folder + QStringLiteral("/report.pdf"), QString());
    page.m_listFiles->AppendRow(folder + QStringLiteral("/Same.pdf"), QString());
    // With the working directory in sub, the relative path ../report.pdf resolves to the listed
    // report.pdf.
    ASSERT_TRUE(QDir::setCurrent(folder + QStringLiteral("/sub")));

    // A doubled slash, dot segments and a relative spelling all still count as listed. Report.PDF
    // has no file on disk, so it cannot match by file identity, and a case-blind match on the text
    // is not enough.
    const std::pair<QString, int> cases[] = {
        {folder + QStringLiteral("/report.pdf"), 0},
        {folder + QStringLiteral("//report.pdf"), 0},
        {folder + QStringLiteral("/./sub/../report.pdf"), 0},
        {QStringLiteral("../report.pdf"), 0},
        {folder + QStringLiteral("/REPORT.pdf"), 1},      // another file
        {folder + QStringLiteral("/Report.PDF"), 1},      // no file at all
        {folder + QStringLiteral("/SAME.PDF"), 0},        // the same file
        {folder + QStringLiteral("/report.pdf.bak"), 1},
    };
    for (const auto& [path, notInList] : cases)
        EXPECT_EQ(page.IsNotInList(path), notInList) << path.toStdString();

    // Rows of the same path once differently spelt are told apart from the rest on removal.
    page.m_listFiles->AppendRow(folder + QStringLiteral("/REPORT.pdf"), QString());
    Select({0});
    page.m_listFiles->RemoveSelectedRows();
    EXPECT_EQ(page.IsNotInList(folder + QStringLiteral("/report.pdf")), 1);
    EXPECT_EQ(page.IsNotInList(folder + QStringLiteral("/REPORT.pdf")), 0);
}

TEST_F(FileListPage, CounterLineEndsATextTooLongForItAtAWordWithAnEllipsis)
{
    CWordEllipsisLabel* counter = page.m_staticCounter;
    const QFontMetrics metrics = counter->fontMetrics();
    const QString total = QStringLiteral("Total number of files: [12345]");

    // What the page paints is the shortened text.
    QLabel reference(QStringLiteral("Total number of files:..."), &page);
    // The reference label is exactly as wide as the shortened text. The counter takes the same
    // geometry, so the two grabbed images match only if the counter paints that shortened text.
    reference.setGeometry(counter->x(), counter->y(), metrics.horizontalAdvance(reference.text()), counter->height());
    counter->setGeometry(reference.geometry());
    counter->setText(total);
    EXPECT_TRUE(counter->grab().toImage() == reference.grab().toImage()) << "the counter paints the shortened text";
    // Hovering shows the whole text.
    QHelpEvent hover(QEvent::ToolTip, QPoint(1, 1), counter->mapToGlobal(QPoint(1, 1)));
    // Sending a tooltip help event directly makes the counter show its tooltip without any real
    // mouse hover.
    QApplication::sendEvent(counter, &hover);
    EXPECT_EQ(QToolTip::text(), total);

    // Each label is made just wide enough for what it shows.
    const std::pair<QString, QString> cases[] = {
        {total, total},
        {total, QStringLiteral("Total number of files:...")},
        {QStringLiteral("Add files to continue the process."), QStringLiteral("Add files to...")},
        {total, QStringLiteral("T...")}, // not even the first word fits
    };
    for (const auto& [text, shown] : cases) {
        // Each width is the advance of the expected text, so the label cuts at the last word that
        // fits. In the last case even "Total" does not fit, and the text is cut after a single
        // letter.
        counter->setFixedWidth(metrics.horizontalAdvance(shown));
        counter->setText(text);
        EXPECT_EQ(counter->DisplayedText(), shown);
        EXPECT_EQ(counter->text(), text);
    }
}

TEST_F(FileListPage, RemoveDeletesTheSelectedRowsAndKeepsTheOrder)
{
    Fill(6);
    Select({1, 4});
    // Rows 1 and 4 go and the others keep their order.
    page.OnBnClickedRemove();
    EXPECT_EQ(Paths(), (QStringList{QStringLiteral("/docs/file0.pdf"), QStringLiteral("/docs/file2.pdf"),
                                    QStringLiteral("/docs/file3.pdf"), QStringLiteral("/docs/file5.pdf")}));
    EXPECT_EQ(page.m_staticCounter->text(), QStringLiteral("Total number of files: [4]"));
    // A remove that leaves rows logs the new count and then an empty line; no message box is
    // shown.
    EXPECT_EQ(Entries(), (QStringList{QStringLiteral("Total number of files: [4]"), QString()}));
    EXPECT_TRUE(TestDesktop().calls.empty());

    // Every row selected: the list empties and nothing more is logged.
    page.m_listFiles->selectAll();
    page.OnBnClickedRemove();
    EXPECT_EQ(page.m_listFiles->GetItemCount(), 0);
    EXPECT_EQ(page.m_staticCounter->text(), QStringLiteral("Add files to continue the process."));
    // Emptying the list through Remove changes the counter line but adds nothing to the log.
    EXPECT_EQ(Entries(), (QStringList{QStringLiteral("Total number of files: [4]"), QString()}));
}

TEST_F(FileListPage, RemoveAndRemoveAllRefusals)
{
    struct Case
    {
        int rows;
        bool running;
        bool all;
        QString message;
    };
    const Case cases[] = {
        {2, true, false, QStringLiteral("Please stop the running process to remove file(s) from the list.")},
        {2, true, true, QStringLiteral("Please stop the running process to remove file(s) from the list.")},
        {0, false, false, QStringLiteral("No file(s) is present in the list to remove.")},
        {0, false, true, QStringLiteral("No file is present in the list to remove")},
        {2, false, false, QStringLiteral("No file(s) selected to remove.")},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh list and a counter line set to "before", so any change to
        // that line in the case is visible.
        page.m_listFiles->RemoveAllRows();
        Fill(c.rows);
        page.m_staticCounter->setText(QStringLiteral("before"));
        theApp.SetRunning(c.running ? 1 : 0);
        ResetTestDesktop();
        // The case chooses the handler: Remove All or Remove.
        c.all ? page.OnBnClickedRemoveAll() : page.OnBnClickedRemove();
        ASSERT_EQ(TestDesktop().calls.size(), 1u) << c.message.toStdString();
        EXPECT_EQ(TestDesktop().calls[0].text, c.message);
        EXPECT_EQ(TestDesktop().calls[0].caption, kProductTitle);
        EXPECT_EQ(TestDesktop().calls[0].style, MB_ICONINFORMATION);
        // A refused call leaves every row in place.
        EXPECT_EQ(page.m_listFiles->GetItemCount(), c.rows);
        // Only the refusal for want of a selection has emptied the counter line by then.
        EXPECT_EQ(page.m_staticCounter->text().isEmpty(), c.message.startsWith(QStringLiteral("No file(s) selected")));
    }
    theApp.SetRunning(0);
    // No refusal writes to the log.
    EXPECT_EQ(Entries(), QStringList{QString()});
}

TEST_F(FileListPage, RemoveAllEmptiesTheListAndLogs)
{
    Fill(3);
    page.m_staticStatus->setText(QStringLiteral("Click next to continue the process."));
    page.OnBnClickedRemoveAll();
    EXPECT_EQ(page.m_listFiles->GetItemCount(), 0);
    EXPECT_EQ(page.m_staticCounter->text(), QStringLiteral("Add files to continue the process."));
    EXPECT_EQ(page.m_staticStatus->text(), QStringLiteral("Click next to continue the process."));
    EXPECT_EQ(page.IsNotInList(QStringLiteral("/docs/file1.pdf")), 1);
    // Past a fixed-length prefix, the log ends with the counter message and a CRLF.
    EXPECT_EQ(LogText().mid(151 + 2), QStringLiteral("Add files to continue the process.\r\n"));
}

TEST_F(FileListPage, StopAsksAndClearsTheRunningFlagOnYes)
{
    theApp.SetRunning(1);
    // Answering No keeps the process running; the next question answered Yes clears the flag.
    TestDesktop().Answer(IDNO);
    page.OnBnClickedStop();
    EXPECT_EQ(theApp.IsRunning(), 1);
    TestDesktop().Answer(IDYES);
    page.OnBnClickedStop();
    EXPECT_EQ(theApp.IsRunning(), 0);
    // Both questions count as calls, and the second has the same text and yes/no style as the
    // first.
    ASSERT_EQ(TestDesktop().calls.size(), 2u);
    EXPECT_EQ(TestDesktop().calls[1].text, QStringLiteral("Do you want to stop the running process."));
    EXPECT_EQ(TestDesktop().calls[1].style, MB_YESNO | MB_ICONINFORMATION);
}

TEST_F(FileListPage, NextIsRefusedWhileRunningAndWithAnEmptyList)
{
    // The empty-list refusal comes first; the running-process refusal needs at least one row to be
    // reached.
    page.OnBnClickedNext();
    Fill(1);
    theApp.SetRunning(1);
    page.OnBnClickedNext();
    theApp.SetRunning(0);
    EXPECT_EQ(TestDesktop().Messages(),
              (QStringList{QStringLiteral("Please add pdf file(s) in list to continue the application."),
                           QStringLiteral("Please stop the running process to continue the application.")}));
    // A refused Next leaves the page on screen and logs nothing.
    EXPECT_TRUE(page.isVisible());
    EXPECT_EQ(Entries(), QStringList{QString()});
}

TEST_F(FileListPage, NextLogsAnEmptyLineAndOpensTheSecuritySettings)
{
    Fill(1);
    // Next hides this page, logs one more empty line and shows the security settings page.
    page.OnBnClickedNext();
    EXPECT_FALSE(page.isVisible());
    CSecuritySettingsDlg* next = nullptr;
    // Searches all top-level widgets for a visible security settings page and keeps the last match
    // found.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<CSecuritySettingsDlg*>(widget); found && found->isVisible())
            next = found;
    ASSERT_NE(next, nullptr);
    // The new page holds a pointer back to this page as its parent page.
    EXPECT_EQ(next->ParentPage(), &page);
    EXPECT_EQ(Entries(), (QStringList{QString(), QString()}));
}
