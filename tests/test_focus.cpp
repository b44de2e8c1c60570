// Each page, the password prompt and the message boxes take the keyboard when
// they show: the program runs on a real X server, with a window manager and
// without one, and keys typed on that display must reach the control where the
// page puts its focus. A page's boxes open over the page, where the X server
// has it.
#include "CFileListCtrl.h"
#include "CMultipleFilesDlg.h"
#include "CPDFDestinationPathDlg.h"
#include "CPDFFileInfoDlg.h"
#include "CPDFFilePasswordDlg.h"
#include "CPDFMultipleFileDesPathDlg.h"
#include "CPelbrookProjApp.h"
#include "CPelbrookProjDlg.h"
#include "CQtDesktop.h"
#include "CSecuritySettingsDlg.h"
#include "CVarneloAboutDlg.h"
#include "PrivateDisplay.h"
#include "ScriptedDesktop.h"
#include "TestSupport.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The first widget that a key typed on the display reaches.
class KeyWitness final : public QObject
{
public:
    KeyWitness() { qApp->installEventFilter(this); }
    ~KeyWitness() override { qApp->removeEventFilter(this); }

    bool seen = false;
    QPointer<QWidget> reached;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!seen && event->type() == QEvent::KeyPress && event->spontaneous() && watched->isWidgetType()) {
            seen = true;
            reached = static_cast<QWidget*>(watched);
        }
        return false;
    }
};

std::string Describe(const QWidget* widget)
{
    if (!widget)
        return "nothing";
    return QStringLiteral("%1 (%2) on %3")
        .arg(widget->objectName(), QLatin1String(widget->metaObject()->className()),
             QLatin1String(widget->window()->metaObject()->className()))
        .toStdString();
}

// The widget that a key typed on the display reaches first, once the window
// has had the time to take the keyboard. Shift changes nothing wherever it lands.
QWidget* ReachedByTyping(QWidget* window)
{
    WaitFor([window] { return window->isActiveWindow(); });
    KeyWitness witness;
    PressKeys(QStringLiteral("shift"));
    WaitFor([&witness] { return witness.seen; });
    return witness.reached;
}

std::string WhereTheFocusIs(QWidget* window)
{
    return "; the X input focus is on window " + InputFocusWindow().toStdString() + ", the window is "
           + std::to_string(window->winId());
}

// The control's window takes the keyboard, and typing reaches that control.
void ExpectKeyboardAt(QWidget* control)
{
    ASSERT_NE(control, nullptr);
    QWidget* reached = ReachedByTyping(control->window());
    EXPECT_EQ(reached, control) << "typing reached " << Describe(reached) << ", not " << Describe(control)
                                << WhereTheFocusIs(control->window());
}

// The window takes the keyboard, wherever inside it the focus starts.
void ExpectKeyboardIn(QWidget* window)
{
    ASSERT_NE(window, nullptr);
    QWidget* reached = ReachedByTyping(window);
    EXPECT_TRUE(reached && reached->window() == window)
        << "typing reached " << Describe(reached) << WhereTheFocusIs(window);
}

template <typename Page>
Page* ShownPage()
{
    WaitFor([] { return VisiblePage<Page>() != nullptr; });
    return VisiblePage<Page>();
}

template <typename T = QWidget>
T* Control(QWidget* window, const char* name)
{
    return window ? Find<T>(window, QLatin1String(name)) : nullptr;
}

// Types into the edit, which has or is about to have the keyboard, and checks
// what arrived.
void TypeInto(QLineEdit* edit, const QString& text)
{
    ASSERT_NE(edit, nullptr);
    WaitFor([edit] { return edit->hasFocus(); });
    const QString expected = edit->text() + text;
    TypeText(text);
    EXPECT_TRUE(WaitFor([&] { return edit->text() == expected; }))
        << "the edit holds \"" << edit->text().toStdString() << "\"";
}

// The program's start: the main page runs modally as the program's message
// loop, with the steps inside it; the close sequence then ends the run, from
// whatever page the steps left on screen.
void RunProgram(const std::function<void(CPelbrookProjDlg*)>& steps)
{
    bool timedOut = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&timedOut] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    watchdog.start(150000);
    theApp.InitInstance([&steps] {
        auto main = std::make_unique<CPelbrookProjDlg>();
        main->Create();
        QTimer::singleShot(0, main.get(), [&steps, page = main.get()] {
            steps(page);
            ResetTestDesktop().Answer(IDYES);
            if (CWizardPage* shown = VisiblePage<CWizardPage>())
                shown->OnBnClickedClose();
        });
        return main;
    });
    EXPECT_FALSE(timedOut);
}

// Enters the open password in a prompt that has just shown, with the keyboard
// alone: the focus starts on OK, two tabs lead to the password, two back to OK.
void AnswerPromptByKeyboard(CPDFFilePasswordDlg* prompt, const QString& password)
{
    ExpectKeyboardAt(Control(prompt, "m_btnOK"));
    PressKeys(QStringLiteral("Tab Tab"));
    TypeInto(Control<QLineEdit>(prompt, "m_editPassword"), password);
    PressKeys(QStringLiteral("shift+Tab shift+Tab space"));
    if (!WaitFor([prompt] { return !prompt->isVisible(); })) {
        ADD_FAILURE() << "the keyboard did not answer the prompt";
        Control<QLineEdit>(prompt, "m_editPassword")->setText(password);
        Control<QPushButton>(prompt, "m_btnOK")->click();
    }
}

// A real message box that has just shown takes the keyboard, and Return
// closes it; false when the modal window is no message box.
bool CloseBoxByKeyboard(QWidget* modal)
{
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box)
        return false;
    ExpectKeyboardAt(box->button(QMessageBox::Ok));
    PressKeys(QStringLiteral("Return"));
    if (!WaitFor([box] { return !box->isVisible(); })) {
        ADD_FAILURE() << "Return did not close \"" << box->text().toStdString() << '"';
        box->button(QMessageBox::Ok)->click();
    }
    return true;
}

// The next modal window is a message box, closed by keyboard; then comes the
// step for what follows it.
void CloseNextBoxByKeyboardThen(const std::function<void()>& next)
{
    OnNextModal([next](QWidget* modal) {
        if (!CloseBoxByKeyboard(modal))
            return false;
        next();
        return true;
    });
}

// Runs the step once the condition holds, from whatever event loop runs then
// (a menu's or a dialog's own).
void When(const std::function<bool()>& condition, const std::function<void()>& step)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, condition, step] {
        if (!condition())
            return;
        timer->stop();
        timer->deleteLater();
        step();
    });
    timer->start();
}

// No window of the program has the keyboard, as after the X server dropped it
// when a box closed and before the window beneath took it back; the program
// has seen it go. A window manager gives the keyboard to a window at once.
void TakeTheKeyboardAway(WindowManager windowManager)
{
    if (windowManager != WindowManager::None)
        return;
    // A window that was asked to take the keyboard has it first, so that it
    // does not take it afterwards.
    QGuiApplication::sync();
    FocusRootWindow();
    EXPECT_TRUE(WaitFor([] { return QApplication::activeWindow() == nullptr; }))
        << "the keyboard stayed with " << Describe(QApplication::activeWindow());
}

// Help, About: the box takes the keyboard, and Space on its OK gives the
// keyboard back to the page, on the Help button that was clicked. About gives
// it back there as well when no window had it as the box opened.
void ShowAboutAndCloseItByKeyboard(CWizardPage* page, WindowManager windowManager)
{
    bool shown = false;
    When([] { return QApplication::activePopupWidget() != nullptr; },
         [] { PressKeys(QStringLiteral("Down Down Return")); });
    OnNextModalOf<CVarneloAboutDlg>([&shown](CVarneloAboutDlg* about) {
        shown = true;
        ExpectKeyboardAt(Control(about, "m_btnOK"));
        PressKeys(QStringLiteral("space"));
        if (!WaitFor([about] { return !about->isVisible(); })) {
            ADD_FAILURE() << "Space did not close the About box";
            about->reject();
        }
    });
    ClickOn(Control(page, "m_btnHelp"));
    EXPECT_TRUE(WaitFor([&shown] { return shown; }));
    ExpectKeyboardAt(Control(page, "m_btnHelp"));

    TakeTheKeyboardAway(windowManager);
    shown = false;
    OnNextModalOf<CVarneloAboutDlg>([&shown](CVarneloAboutDlg* about) {
        shown = true;
        about->reject();
    });
    page->OnBnClickedHelp(CWizardPage::kCommandAbout);
    EXPECT_TRUE(shown);
    ExpectKeyboardAt(Control(page, "m_btnHelp"));
}

// Qt sets a dialog at the centre of its owner less the frame it assumes when
// it cannot measure one, 10 pixels to the left and 40 up; this takes that in.
constexpr int kCentreAllowance = 48;

// The next box opens centred over the page, as the X server has both, once
// the window manager has placed it; OK closes it.
void ExpectNextBoxOverPage(QWidget* page, const std::function<void()>& open)
{
    bool shown = false;
    OnNextModalOf<QMessageBox>([page, &shown](QMessageBox* box) {
        shown = true;
        QPoint offset;
        const bool centred = WaitFor([&] {
            offset = ScreenGeometry(box).center() - ScreenGeometry(page).center();
            return box->windowHandle()->isExposed() && std::abs(offset.x()) <= kCentreAllowance
                   && std::abs(offset.y()) <= kCentreAllowance;
        });
        EXPECT_TRUE(centred) << "the box's centre stands " << offset.x() << ", " << offset.y()
                             << " from the page's";
        box->button(QMessageBox::Ok)->click();
    });
    open();
    EXPECT_TRUE(WaitFor([&shown] { return shown; }));
}

// The security settings page takes the keyboard on the owner password; a
// password typed there lets Next go on.
CSecuritySettingsDlg* TypeOwnerPasswordAndGoOn()
{
    auto* security = ShownPage<CSecuritySettingsDlg>();
    ExpectKeyboardAt(Control(security, "m_editOwnerPassword"));
    TypeInto(Control<QLineEdit>(security, "m_editOwnerPassword"), QStringLiteral("owner"));
    ClickOn(Control(security, "m_btnNext"));
    return security;
}

class Focus : public ::testing::TestWithParam<WindowManager>
{
protected:
    // Outside the private display, the test runs there in a fresh process and reports here.
    bool RunsOnPrivateDisplayElsewhere()
    {
        if (OnPrivateDisplay())
            return false;
        RunOnPrivateDisplay(GetParam());
        return true;
    }

    void SetUp() override
    {
        if (!OnPrivateDisplay())
            return;
        MovePointerAway();
        plain = SandboxPath(QStringLiteral("plain.pdf"));
        MakePdf(plain);
        locked = SandboxPath(QStringLiteral("locked.pdf"));
        EncryptPdf(plain, locked, QStringLiteral("open me"), QStringLiteral("owner"), 128);
    }

    QString plain;
    QString locked;
};

} // namespace

TEST_P(Focus, EveryPageOfTheOneFileRoadTakesTheKeyboard)
{
    if (RunsOnPrivateDisplayElsewhere())
        return;
    RunProgram([this](CPelbrookProjDlg* main) {
        ExpectKeyboardAt(Control(main, "m_btnBrowse"));

        ClickOn(Control(main, "m_editFilePath"));
        TypeInto(Control<QLineEdit>(main, "m_editFilePath"), plain);
        ClickOn(Control(main, "m_btnNext"));

        auto* details = ShownPage<CPDFFileInfoDlg>();
        ExpectKeyboardAt(Control(details, "m_editFileName"));
        ShowAboutAndCloseItByKeyboard(details, GetParam());
        ClickOn(Control(details, "m_btnNext"));

        auto* security = TypeOwnerPasswordAndGoOn();
        auto* output = ShownPage<CPDFDestinationPathDlg>();
        ExpectKeyboardAt(Control(output, "m_editAuthor"));
        TypeInto(Control<QLineEdit>(output, "m_editAuthor"), QStringLiteral("Me"));
        ClickOn(Control(output, "m_btnBack"));

        // Back shows the page as the user left it: the keyboard is where it
        // was, on Next, and Space goes on to a fresh output page.
        ASSERT_EQ(ShownPage<CSecuritySettingsDlg>(), security);
        ExpectKeyboardAt(Control(security, "m_btnNext"));
        PressKeys(QStringLiteral("space"));
        WaitFor([output] {
            return VisiblePage<CPDFDestinationPathDlg>() && VisiblePage<CPDFDestinationPathDlg>() != output;
        });
        auto* again = VisiblePage<CPDFDestinationPathDlg>();
        ASSERT_NE(again, output);
        ExpectKeyboardAt(Control(again, "m_editAuthor"));
    });
}

TEST_P(Focus, EveryPageOfTheBatchRoadAndThePromptOfAListWorkerTakeTheKeyboard)
{
    if (RunsOnPrivateDisplayElsewhere())
        return;
    RunProgram([this](CPelbrookProjDlg* main) {
        ClickOn(Control(main, "m_radioMultipleFiles"));
        ClickOn(Control(main, "m_btnNext"));

        auto* list = ShownPage<CMultipleFilesDlg>();
        ExpectKeyboardAt(Control(list, "m_listFiles"));
        TestDesktop().AnswerFiles({plain, locked});
        TestDesktop().Answer(IDOK); // the notice before the file dialog
        // The worker's question about the locked file is a real box, with no
        // owner, which gives the keyboard back to the page; the prompt follows
        // it at once, here while no window has the keyboard, as happens without
        // a window manager when the prompt comes before the page has it back.
        TestDesktop().AnswerWith([windowManager = GetParam()](const DesktopCall& call, bool& checked) {
            const int answer = CQtDesktop().CheckMessageBox(nullptr, call.text, call.caption, call.style,
                                                            call.checkLabel, checked);
            TakeTheKeyboardAway(windowManager);
            return answer;
        });
        bool prompted = false;
        CloseNextBoxByKeyboardThen([&prompted] {
            OnNextModalOf<CPDFFilePasswordDlg>([&prompted](CPDFFilePasswordDlg* prompt) {
                prompted = true;
                AnswerPromptByKeyboard(prompt, QStringLiteral("open me"));
            });
        });
        ClickOn(Control(list, "m_btnAddFiles"));
        auto* files = Control<CFileListCtrl>(list, "m_listFiles");
        ASSERT_TRUE(WaitFor([files] { return files->GetItemCount() == 2 && !theApp.IsBusy(); }))
            << TestDesktop().Messages().join(u'|').toStdString();
        EXPECT_TRUE(prompted);
        // The box and the prompt gave the keyboard back to the page they came over.
        ExpectKeyboardAt(Control(list, "m_btnAddFiles"));
        ClickOn(Control(list, "m_btnNext"));

        TypeOwnerPasswordAndGoOn();
        ExpectKeyboardAt(Control(ShownPage<CPDFMultipleFileDesPathDlg>(), "m_editProducer"));
    });
}

// The boxes and the file dialog here are the real ones: each takes the
// keyboard, and the window beneath takes it back once it has closed.
TEST_P(Focus, BoxesFileDialogAndPromptTakeTheKeyboardAndGiveItBack)
{
    if (RunsOnPrivateDisplayElsewhere())
        return;
    theApp.SetDesktop(std::make_unique<CQtDesktop>());
    RunProgram([this](CPelbrookProjDlg* main) {
        // "...": its notice, closed with Return, then the file dialog, left with Escape.
        ExpectKeyboardAt(Control(main, "m_btnBrowse"));
        bool picked = false;
        CloseNextBoxByKeyboardThen([&picked] {
            OnNextModalOf<QFileDialog>([&picked](QFileDialog* dialog) {
                picked = true;
                ExpectKeyboardIn(dialog);
                PressKeys(QStringLiteral("Escape"));
                if (!WaitFor([dialog] { return !dialog->isVisible(); })) {
                    ADD_FAILURE() << "Escape did not close the file dialog";
                    dialog->reject();
                }
            });
        });
        PressKeys(QStringLiteral("space"));
        EXPECT_TRUE(WaitFor([&picked] { return picked; }));
        ExpectKeyboardAt(Control(main, "m_btnBrowse"));

        // Next with a locked file: the notice, then the prompt, then the
        // prompt's warning about an empty password; the prompt keeps its
        // focus on OK through the warning.
        ClickOn(Control(main, "m_editFilePath"));
        TypeInto(Control<QLineEdit>(main, "m_editFilePath"), locked);
        bool prompted = false;
        CloseNextBoxByKeyboardThen([&prompted] {
            OnNextModalOf<CPDFFilePasswordDlg>([&prompted](CPDFFilePasswordDlg* prompt) {
                prompted = true;
                ExpectKeyboardAt(Control(prompt, "m_btnOK"));
                bool warned = false;
                CloseNextBoxByKeyboardThen([&warned] { warned = true; });
                PressKeys(QStringLiteral("space"));
                WaitFor([&] { return warned && QApplication::activeModalWidget() == prompt; });
                EXPECT_TRUE(warned);
                AnswerPromptByKeyboard(prompt, QStringLiteral("open me"));
            });
        });
        ClickOn(Control(main, "m_btnNext"));
        auto* details = ShownPage<CPDFFileInfoDlg>();
        EXPECT_TRUE(prompted);
        ExpectKeyboardAt(Control(details, "m_editFileName"));
    });
}

// The main page's boxes open over it at a fresh start, and after Back showed
// it again where the user had dragged the next page. A page that the X server
// moves before it maps it may be taken by a window manager before Qt hears of
// the move, and Qt then takes the page for standing at the origin: the first
// main page, left without a place of its own, was made at the origin and
// moved as it showed, and a page moved while hidden kept its old window.
TEST_P(Focus, TheMainPagesBoxesOpenOverItAtStartAndAfterBack)
{
    if (RunsOnPrivateDisplayElsewhere())
        return;
    const PageMovesBeforeMapping movesBeforeMapping;
    theApp.SetDesktop(std::make_unique<CQtDesktop>());
    RunProgram([](CPelbrookProjDlg* main) {
        // Next with the empty path: "Please enter valid PDF file to continue the process."
        const auto next = [main] { ClickOn(Control(main, "m_btnNext")); };
        ExpectNextBoxOverPage(main, next);

        ClickOn(Control(main, "m_radioMultipleFiles"));
        ClickOn(Control(main, "m_btnNext"));
        auto* list = ShownPage<CMultipleFilesDlg>();
        ASSERT_NE(list, nullptr);
        // Dragged by the banner, which lets the mouse through to the page.
        const QPoint drag(90, 60);
        const QPoint moved = ScreenGeometry(list).topLeft() + drag;
        DragWindow(list, QPoint(100, 20), drag);
        EXPECT_TRUE(WaitFor([&] { return ScreenGeometry(list).topLeft() == moved; }))
            << "the page stands at " << ScreenGeometry(list).x() << ", " << ScreenGeometry(list).y();
        ClickOn(Control(list, "m_btnBack"));
        ASSERT_EQ(ShownPage<CPelbrookProjDlg>(), main);
        EXPECT_TRUE(WaitFor([&] { return ScreenGeometry(main).topLeft() == moved; }));
        ExpectKeyboardAt(Control(main, "m_btnNext"));

        ClickOn(Control(main, "m_radioSingleFile"));
        ExpectNextBoxOverPage(main, next);
    });
    EXPECT_EQ(movesBeforeMapping.Count(), 0) << "a page was moved before it was mapped";
}

INSTANTIATE_TEST_SUITE_P(OnX, Focus, ::testing::Values(WindowManager::None, WindowManager::Openbox),
                         [](const ::testing::TestParamInfo<WindowManager>& info) {
                             return std::string(info.param == WindowManager::Openbox ? "Openbox" : "NoWindowManager");
                         });
