// The page frame shared by every page.
#include "CPDFFileInfoDlg.h"
#include "CPDFFilePasswordDlg.h"
#include "CPelbrookProjApp.h"
#include "CPelbrookProjDlg.h"
#include "CSecuritySettingsDlg.h"
#include "CVarneloAboutDlg.h"
#include "ScriptedDesktop.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

// The scripted desktop answers the close question with IDNO, so OnBnClickedClose must leave
// quitRequested unemitted. The last recorded call must still be that question, asked with yes/no
// buttons and a question icon.
TEST(Frame, CloseAnsweredNoKeepsThePage)
{
    CPelbrookProjDlg page;
    page.Create();
    page.show();
    QSignalSpy quit(&page, &CWizardPage::quitRequested);
    // The answer is queued before the click because the question is asked inside OnBnClickedClose,
    // and the spy and the record are read as soon as it returns.
    TestDesktop().Answer(IDNO);
    page.OnBnClickedClose();
    EXPECT_EQ(quit.count(), 0);
    // calls.back() on an empty vector is undefined, so emptiness is asserted first and stops the
    // test instead.
    ASSERT_FALSE(TestDesktop().calls.empty());
    EXPECT_EQ(TestDesktop().calls.back().text, QStringLiteral("Are you sure to close the application?"));
    EXPECT_EQ(TestDesktop().calls.back().style, MB_YESNO | MB_ICONQUESTION);
}

// Escape and Return go to the page itself. Neither may hide it or lead to the close question, so
// the page stays visible and the desktop records no call at all.
TEST(Frame, EscapeDoesNotClose)
{
    CPelbrookProjDlg page;
    page.Create();
    page.show();
    QTest::keyClick(&page, Qt::Key_Escape);
    QTest::keyClick(&page, Qt::Key_Return);
    EXPECT_TRUE(page.isVisible());
    EXPECT_TRUE(TestDesktop().calls.empty());
}

namespace {

// A bare page with the frame's buttons and the stricter rules of the output pages.
class RunningAwarePage final : public CWizardPage
{
public:
    // The tests below expect a page built with these rules to refuse Back and Close with an
    // information notice while theApp is running. They also expect it to add the log path after
    // the close line, whereas the main page's log ends at the close line.
    explicit RunningAwarePage(CWizardPage* parent)
        : CWizardPage(parent, FrameRules{true, MB_ICONINFORMATION, true})
    {
        AddHelpButton(5, 278);
        AddBackButton(200, 278);
        AddNextButton();
        AddCloseButton();
        // Stop gets explicit dialog-unit geometry and is shown at once. The hover test at the end
        // finds it as m_btnStop on a page that never went through Create.
        AddStopButton(130, 279, 52, 16)->show();
    }
};

// A first page that opens a RunningAwarePage on Next.
class OpeningPage final : public CWizardPage
{
public:
    // A null parent and default rules make this a top-level first page whose only frame button is
    // Next, which is enough to test where the next page opens.
    OpeningPage()
        : CWizardPage(nullptr, FrameRules{})
    {
        AddNextButton();
    }
    // The page that OpenNextPage returns is kept in next, so the test can move it and press its
    // Back.
    void OnBnClickedNext() override { next = OpenNextPage<RunningAwarePage>(); }
    CWizardPage* next = nullptr;
};

// Expected rectangles are converted with the dialog font's units, so the geometry test can state
// places in dialog units and still compare them with pixel geometry.
CDialogUnits PageUnits()
{
    return CDialogUnits(CDialogUnits::DialogFont());
}

// Presses, moves and releases the left button on a widget; what it ignores reaches its window.
void Drag(QWidget* from, QPoint by)
{
    // The drag starts at the widget's centre, and sendEvent delivers each event at once, so the
    // window has moved before Drag returns. The move event has no changing button but LeftButton
    // held, as in a real drag. Global positions shift by the same offset as local ones: with by =
    // (30, 20), a centre at (40, 10) is released at (70, 30).
    const QPoint local(from->width() / 2, from->height() / 2);
    const QPoint global = from->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(from, &press);
    QMouseEvent move(QEvent::MouseMove, local + by, local + by, global + by, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(from, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, local + by, local + by, global + by, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(from, &release);
}

} // namespace

// A 380 by 300 dialog-unit size with equal minimum and maximum sizes means the page cannot be
// resized. The frameless flag leaves minimizing and closing to the caption buttons in the table
// below.
TEST(Frame, LooksTheSameOnEveryPage)
{
    CPelbrookProjDlg page;
    page.Create();
    const CDialogUnits units = PageUnits();
    EXPECT_EQ(page.size(), units.Rect(0, 0, 380, 300).size());
    EXPECT_EQ(page.minimumSize(), page.maximumSize());
    EXPECT_TRUE(page.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(page.parentWidget()) << "every page has its own taskbar entry";
    EXPECT_EQ(page.windowTitle(), kProductTitle);
    EXPECT_FALSE(Find<QLabel>(&page, QStringLiteral("banner"))->pixmap().isNull());
    // Each row holds an object name, its tooltip and its place in dialog units. The caption
    // buttons are 18 wide: 343 + 18 = 361 and 361 + 18 = 379, one unit inside the 380-unit width.
    // The bottom row sits at 278 with height 18, so it ends at 296 of 300.
    const struct
    {
        const char* name;
        const char* tooltip;
        QRect place;
    } buttons[] = {
        {"m_btnMinimize", "Minimize the application", units.Rect(343, 0, 18, 14)},
        {"m_btnCaptionClose", "Close the application", units.Rect(361, 0, 18, 14)},
        {"m_btnHelp", "Help for Varnelo Pelbrook", units.Rect(5, 278, 55, 18)},
        {"m_btnNext", "Click next to continue the application", units.Rect(260, 278, 55, 18)},
        {"m_btnClose", "Close the application", units.Rect(320, 278, 55, 18)},
    };
    for (const auto& expected : buttons) {
        auto* button = Find<QPushButton>(&page, QString::fromLatin1(expected.name));
        ASSERT_NE(button, nullptr) << expected.name;
        EXPECT_EQ(button->toolTip(), QString::fromLatin1(expected.tooltip)) << expected.name;
        EXPECT_EQ(button->geometry(), expected.place) << expected.name;
        EXPECT_FALSE(button->icon().isNull()) << expected.name;
    }
    // Find must return null for m_btnBack, because the first page creates no Back button at all.
    EXPECT_EQ(Find<QPushButton>(&page, QStringLiteral("m_btnBack")), nullptr);
    // The Help menu holds exactly two actions, and each carries its command id in data() rather
    // than relying on its text.
    const QList<QAction*> menu = page.findChild<QMenu*>(QStringLiteral("m_menuHelp"))->actions();
    ASSERT_EQ(menu.size(), 2);
    EXPECT_EQ(menu[0]->text(), QStringLiteral("Help"));
    EXPECT_EQ(menu[0]->data().toInt(), CWizardPage::kCommandHelp);
    EXPECT_EQ(menu[1]->text(), QStringLiteral("About"));
    EXPECT_EQ(menu[1]->data().toInt(), CWizardPage::kCommandAbout);
}

// calls is cleared so the question becomes call 0. Clicking the caption close button and answering
// Yes must emit quitRequested once and log the close line. It must also show the log path under
// the product title with an information icon, open the product web page and hide the page.
TEST(Frame, CloseAnsweredYesLogsShowsTheLogPathOpensTheWebPageAndEnds)
{
    CPelbrookProjDlg page;
    page.Create();
    page.show();
    QSignalSpy quit(&page, &CWizardPage::quitRequested);
    TestDesktop().calls.clear();
    TestDesktop().Answer(IDYES);
    Find<QPushButton>(&page, QStringLiteral("m_btnCaptionClose"))->click();
    EXPECT_EQ(quit.count(), 1);
    EXPECT_TRUE(LogText().endsWith(QStringLiteral("\r\nApplication closed.\r\n")));
    // There are three calls in all: the question, the log-path notice at index 1 and one more.
    // Opened must list only the product web page.
    ASSERT_EQ(TestDesktop().calls.size(), 3u);
    EXPECT_EQ(TestDesktop().calls[1].text, QStringLiteral("Log file path:\r\n") + theApp.m_strLogPath);
    EXPECT_EQ(TestDesktop().calls[1].style, MB_ICONINFORMATION);
    EXPECT_EQ(TestDesktop().calls[1].caption, kProductTitle);
    EXPECT_EQ(TestDesktop().Opened(), QStringList{kProductWebPage});
    EXPECT_FALSE(page.isVisible());
}

// On a later page, No leaves the log exactly as it was and opens nothing.
TEST(Frame, CloseAnsweredNoOnALaterPageWritesNothing)
{
    CPelbrookProjDlg main;
    main.Create();
    RunningAwarePage page(&main);
    page.Create();
    const QString log = LogText();
    TestDesktop().Answer(IDNO);
    Find<QPushButton>(&page, QStringLiteral("m_btnClose"))->click();
    EXPECT_EQ(LogText(), log);
    EXPECT_TRUE(TestDesktop().Opened().isEmpty());
}

// Once the log file is removed, Yes brings only the question as a message, because the log-path
// notice is skipped. The web page still opens.
TEST(Frame, WithoutALogFileTheCloseSkipsTheLogPathMessage)
{
    CPelbrookProjDlg main;
    main.Create();
    QFile::remove(theApp.m_strLogPath);
    TestDesktop().calls.clear();
    TestDesktop().Answer(IDYES);
    main.OnBnClickedClose();
    EXPECT_EQ(TestDesktop().Messages(), QStringList{QStringLiteral("Are you sure to close the application?")});
    EXPECT_EQ(TestDesktop().Opened(), QStringList{kProductWebPage});
}

// A page built with RunningAwarePage's rules writes the log path after the close line, so its log
// ends with the path and a line break.
TEST(Frame, APageThatLogsTheLogPathEndsItsLogWithIt)
{
    CPelbrookProjDlg main;
    main.Create();
    RunningAwarePage page(&main);
    page.Create();
    TestDesktop().Answer(IDYES);
    page.OnBnClickedClose();
    EXPECT_TRUE(LogText().endsWith(QStringLiteral("Application closed.\r\nLog file path:\r\n") + theApp.m_strLogPath
                                   + QStringLiteral("\r\n")));
}

// While theApp is running, Back and Close on such a page each show only kWaitForRunning with an
// information icon. The page stays shown, the hidden main page stays hidden and nothing is logged.
TEST(Frame, PagesThatRefuseWhileRunningOnlyShowTheWaitNotice)
{
    CPelbrookProjDlg main;
    main.Create();
    RunningAwarePage page(&main);
    page.Create();
    page.show();
    // main is hidden first, so the final Back can be seen to show it again.
    main.hide();
    const QString log = LogText();
    theApp.SetRunning(1);
    TestDesktop().calls.clear();
    page.OnBnClickedBack();
    page.OnBnClickedClose();
    // The flag is cleared right after the two clicks and before the checks, so the last Back runs
    // with nothing running.
    theApp.SetRunning(0);
    EXPECT_EQ(TestDesktop().Messages(), (QStringList{kWaitForRunning, kWaitForRunning}));
    for (const DesktopCall& call : TestDesktop().calls)
        EXPECT_EQ(call.style, MB_ICONINFORMATION);
    EXPECT_TRUE(page.isVisible());
    EXPECT_FALSE(main.isVisible());
    EXPECT_EQ(LogText(), log);

    // With nothing running, Back hides this page and shows main, its parent.
    page.OnBnClickedBack();
    EXPECT_FALSE(page.isVisible());
    EXPECT_TRUE(main.isVisible());
}

// OnBnClickedHelp(0), as for a help menu closed with nothing chosen, must open nothing and show no
// message. The minimize caption button must then minimize the page.
TEST(Frame, MinimizeAndTheDismissedHelpMenu)
{
    CPelbrookProjDlg page;
    page.Create();
    page.show();
    page.OnBnClickedHelp(0);
    EXPECT_TRUE(TestDesktop().calls.empty());
    Find<QPushButton>(&page, QStringLiteral("m_btnMinimize"))->click();
    EXPECT_TRUE(page.isMinimized());
}

TEST(Frame, EnterInAnEditNeitherGoesOnNorChangesTheText)
{
    // A real PDF is made and typed in first. If Return or Enter reached Next, the page would have
    // a valid file to go on with, and the file list staying empty shows that it did not.
    const QString pdf = SandboxPath(QStringLiteral("a.pdf"));
    MakePdf(pdf);
    CPelbrookProjDlg page;
    page.Create();
    page.show();
    auto* edit = Find<QLineEdit>(&page, QStringLiteral("m_editFilePath"));
    edit->setText(pdf);
    // Return on the main keyboard and Enter on the keypad are separate keys, so both are tried.
    // Escape must neither clear the edit nor close the page.
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->text(), pdf);
    EXPECT_TRUE(page.isVisible());
    EXPECT_TRUE(theApp.m_vecFileInfo.empty());
    EXPECT_TRUE(TestDesktop().calls.empty());
}

// Dragging the banner by (30, 20) moves the page by as much. A drag on a bare point of the page by
// (-10, 5) then brings the total to (20, 25) from the start.
TEST(Frame, DraggingTheBannerOrABarePointMovesThePage)
{
    CPelbrookProjDlg page;
    page.Create();
    page.show();
    page.move(100, 100);
    const QPoint start = page.pos();
    Drag(Find<QLabel>(&page, QStringLiteral("banner")), QPoint(30, 20));
    EXPECT_EQ(page.pos(), start + QPoint(30, 20));
    Drag(&page, QPoint(-10, 5));
    EXPECT_EQ(page.pos(), start + QPoint(20, 25));
}

// Next opens the new page at the first page's place, (150, 120). After the user moves it to (40,
// 60), Back shows the first page at (40, 60) as well.
TEST(Frame, NextAndBackShowThePageWhereTheUserLeftTheLastOne)
{
    OpeningPage first;
    first.Create();
    first.show();
    first.move(150, 120);
    first.OnBnClickedNext();
    ASSERT_NE(first.next, nullptr);
    EXPECT_EQ(first.next->pos(), QPoint(150, 120));
    first.next->move(40, 60);
    first.next->OnBnClickedBack();
    EXPECT_TRUE(first.isVisible());
    EXPECT_EQ(first.pos(), QPoint(40, 60));
}

TEST(Frame, ThePromptAndTheAboutBoxMoveLikeThePages)
{
    CPDFFilePasswordDlg prompt(QStringLiteral("x.pdf"));
    CVarneloAboutDlg about;
    // Both boxes go into one QWidget list so the same drag runs on each; the class name in the
    // message tells which one failed.
    for (QWidget* box : {static_cast<QWidget*>(&prompt), static_cast<QWidget*>(&about)}) {
        box->show();
        box->move(50, 60);
        const QPoint start = box->pos();
        QWidget* label = box->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        Drag(label, QPoint(15, -5));
        EXPECT_EQ(box->pos(), start + QPoint(15, -5)) << box->metaObject()->className();
    }
}

namespace {

// The controls that the window shows under the mouse at their centres: none may be covered by a frame or label.
QStringList CoveredControls(QWidget* window)
{
    // For every button or line edit, its centre is mapped into window coordinates and childAt is
    // asked what lies there. Any other widget there, or none, adds the control to the list as
    // "name under ClassName", or as "under nothing" when childAt returns null.
    QStringList covered;
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (!qobject_cast<QAbstractButton*>(control) && !qobject_cast<QLineEdit*>(control))
            continue;
        const QPoint centre = control->mapTo(window, control->rect().center());
        QWidget* hit = window->childAt(centre);
        // A hit on a widget inside the control still counts as the control taking the mouse.
        if (hit != control && !control->isAncestorOf(hit))
            covered << control->objectName() + QStringLiteral(" under ") + (hit ? hit->metaObject()->className() : "nothing");
    }
    return covered;
}

} // namespace

// Each window is searched twice: once for the check, and again only when the check fails, to spell
// out the covered controls in the message.
TEST(Frame, EveryControlTakesTheMouse)
{
    CPelbrookProjDlg main;
    main.Create();
    EXPECT_TRUE(CoveredControls(&main).isEmpty()) << CoveredControls(&main).join(u',').toStdString();
    CPDFFileInfoDlg details(&main);
    details.Create();
    EXPECT_TRUE(CoveredControls(&details).isEmpty()) << CoveredControls(&details).join(u',').toStdString();
    CPDFFilePasswordDlg prompt(QStringLiteral("x.pdf"));
    EXPECT_TRUE(CoveredControls(&prompt).isEmpty()) << CoveredControls(&prompt).join(u',').toStdString();
    CVarneloAboutDlg about;
    EXPECT_TRUE(CoveredControls(&about).isEmpty()) << CoveredControls(&about).join(u',').toStdString();
}

// The main page runs modally as the program's message loop: going on, coming
// back and going on again must not end it; only the close sequence does.
TEST(Frame, TheMainPagesModalRunLastsUntilTheClose)
{
    const QString pdf = SandboxPath(QStringLiteral("a.pdf"));
    MakePdf(pdf);
    CPelbrookProjDlg main;
    main.Create();
    Find<QLineEdit>(&main, QStringLiteral("m_editFilePath"))->setText(pdf);
    bool wentOnAndBack = false;
    bool timedOut = false;
    // Each step runs from the event loop that main.exec() starts. At 0 ms Next is clicked. 20 ms
    // later the visible details page goes Back and Next is clicked again. 20 ms after that, main
    // must be hidden while the details page is closed with Yes, and only that close may end
    // exec().
    QTimer::singleShot(0, &main, [&] {
        Find<QPushButton>(&main, QStringLiteral("m_btnNext"))->click();
        QTimer::singleShot(20, &main, [&] {
            CWizardPage* details = nullptr;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* page = qobject_cast<CPDFFileInfoDlg*>(widget); page && page->isVisible())
                    details = page;
            // ASSERT_NE inside a lambda returns from the lambda only, so a missing details page
            // leaves exec() running until the watchdog ends it.
            ASSERT_NE(details, nullptr);
            details->OnBnClickedBack();
            Find<QPushButton>(&main, QStringLiteral("m_btnNext"))->click();
            QTimer::singleShot(20, &main, [&] {
                // main being hidden here shows that the second Next went on from a page that had
                // come back.
                wentOnAndBack = !main.isVisible();
                TestDesktop().Answer(IDYES);
                for (QWidget* widget : QApplication::topLevelWidgets())
                    if (auto* page = qobject_cast<CPDFFileInfoDlg*>(widget); page && page->isVisible())
                        page->OnBnClickedClose();
            });
        });
    });
    // A 20-second watchdog marks timedOut and ends the loop if the close never ends exec(), so a
    // hang fails the test instead of blocking the run.
    QTimer::singleShot(20000, [&] {
        timedOut = true;
        QCoreApplication::exit();
    });
    main.exec();
    EXPECT_TRUE(wentOnAndBack);
    EXPECT_FALSE(timedOut);
    // The log's last line must be the close line, so the loop ended through the full close
    // sequence.
    EXPECT_TRUE(LogText().endsWith(QStringLiteral("Application closed.\r\n")));
}

// The page is not passed through Create, because its constructor already built Stop. Entering the
// button must swap its icon, seen as a new cacheKey, and leaving must bring back the icon with the
// key it had before.
TEST(Frame, AStopButtonShowsItsHotImageUnderTheMouse)
{
    CPelbrookProjDlg main;
    RunningAwarePage page(&main);
    auto* stop = Find<QPushButton>(&page, QStringLiteral("m_btnStop"));
    const qint64 normal = stop->icon().cacheKey();
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(stop, &enter);
    const qint64 hot = stop->icon().cacheKey();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(stop, &leave);
    EXPECT_NE(hot, normal);
    EXPECT_EQ(stop->icon().cacheKey(), normal);
    EXPECT_EQ(stop->toolTip(), QStringLiteral("Stop the process"));
}

namespace {

// Calls handler with the next popup menu that opens while the event loop runs.
void OnNextPopupMenu(const std::function<void(QMenu*)>& handler)
{
    // The menu's own loop holds the click that opens it, so a 10 ms timer parented to qApp polls
    // for the active popup instead. handler is captured by value because this function returns
    // before the menu opens.
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, handler] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu && menu->isVisible()) {
            // The timer is stopped and scheduled for deletion before handler runs. handler may
            // close the menu and process events, and a later timeout must not call it a second
            // time.
            timer->stop();
            timer->deleteLater();
            handler(menu);
        }
    });
    timer->start();
}

} // namespace

// The Help button opens its menu; a click on an entry runs it, Escape runs nothing.
TEST(Frame, TheHelpButtonsMenuOpensTheHelpOrTheAboutBox)
{
    // Both the main page and the security settings page get three rounds: choosing Help, choosing
    // About, and Escape with nothing chosen.
    CPelbrookProjDlg main;
    main.Create();
    CSecuritySettingsDlg security(&main);
    security.Create();
    const QString folder = QCoreApplication::applicationDirPath();
    // Help counts as opened when the desktop was asked to open either of these files beside the
    // executable.
    const QStringList helpFiles{folder + QStringLiteral("/help/index.html"), folder + QStringLiteral("/Varnelo Pelbrook.chm")};
    for (CWizardPage* page : {static_cast<CWizardPage*>(&main), static_cast<CWizardPage*>(&security)}) {
        page->show();
        for (const QString entry : {QStringLiteral("Help"), QStringLiteral("About"), QString()}) {
            SCOPED_TRACE(page->metaObject()->className() + (QStringLiteral(" ") + entry).toStdString());
            // Each round starts from a cleared record, so Opened and Messages see only this
            // round's calls.
            TestDesktop().calls.clear();
            bool aboutShown = false;
            if (entry == QStringLiteral("About")) {
                // The about box is modal, so its OK is clicked from OnNextModalOf; otherwise its
                // modal run would hold the test.
                OnNextModalOf<CVarneloAboutDlg>([&aboutShown](CVarneloAboutDlg* box) {
                    aboutShown = true;
                    Find<QPushButton>(box, QStringLiteral("m_btnOK"))->click();
                });
            }
            bool menuShown = false;
            OnNextPopupMenu([&](QMenu* menu) {
                menuShown = true;
                // The matching action is clicked at the centre of its geometry in the menu, as a
                // user's click would land.
                for (QAction* action : menu->actions()) {
                    if (action->text() == entry)
                        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                }
                // The empty entry stands for a menu dismissed without a choice, so only Escape is
                // sent.
                if (entry.isEmpty())
                    QTest::keyClick(menu, Qt::Key_Escape);
            });
            // The checks below run after this click returns, by which time the menu and any box it
            // opened have been handled.
            QTest::mouseClick(Find<QPushButton>(page, QStringLiteral("m_btnHelp")), Qt::LeftButton);
            EXPECT_TRUE(menuShown);
            EXPECT_EQ(aboutShown, entry == QStringLiteral("About"));
            const QStringList opened = TestDesktop().Opened();
            if (entry == QStringLiteral("Help")) {
                ASSERT_EQ(opened.size(), 1);
                EXPECT_TRUE(helpFiles.contains(opened[0])) << opened[0].toStdString();
            } else {
                // About and Escape must open nothing, and no round may show a message box.
                EXPECT_TRUE(opened.isEmpty());
            }
            EXPECT_TRUE(TestDesktop().Messages().isEmpty());
        }
        page->hide();
    }
}
