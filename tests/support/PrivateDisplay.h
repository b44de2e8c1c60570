// Tests that must see what a real window system does with the pages. The
// test's body runs again in a fresh process of the test program whose Qt
// draws on a private X server (Xvfb on a free display number), with openbox as
// its window manager or with none. Keys and clicks reach that server the way a
// user's do, through the XTest extension (xdotool), so a test sees where
// typing lands rather than where Qt was told to send it.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QPoint>
#include <QRect>
#include <QString>
#include <ostream>
#include <set>

class QWidget;

enum class WindowManager { None, Openbox };
void PrintTo(WindowManager windowManager, std::ostream* out);

// True in the fresh process that runs on the private display.
bool OnPrivateDisplay();
// Starts a private X server and the window manager, runs the current test on
// it in a fresh process with its own temporary and data folders, and reports
// that run's failures here. The server and the window manager end with the
// run, and with this process however it ends.
void RunOnPrivateDisplay(WindowManager windowManager);

// Real input on the private display.
void TypeText(const QString& text);
// Key names as xdotool knows them, separated by blanks: "Tab", "shift+Tab space".
void PressKeys(const QString& keys);
// A click of the left button at the widget's centre; the pointer then moves to
// the screen's corner, away from every window, so it decides nothing later.
void ClickOn(QWidget* widget);
void MovePointerAway();
// The X window that holds the input focus, as text for failure messages.
QString InputFocusWindow();
// Where the X server has the window on the screen; empty when it cannot tell.
QRect ScreenGeometry(QWidget* window);
// Drags the window with the mouse by delta, from the point grab of its surface.
void DragWindow(QWidget* window, const QPoint& grab, const QPoint& delta);
// Puts the X input focus on the root window, so that no window of the program
// has the keyboard: without a window manager the X server does so when the
// window that has it is unmapped, before the program gives it to another.
void FocusRootWindow();

// Counts the X server's reports that a wizard page's window was moved while
// it was neither mapped nor held by a window manager. Qt hears of such a move
// only when it comes to the report, and then asks the server where the window
// stands; by then a window manager may hold the page in a frame that it has
// yet to place, and Qt takes the frame's place for the page's.
class PageMovesBeforeMapping final : public QAbstractNativeEventFilter
{
public:
    PageMovesBeforeMapping();
    ~PageMovesBeforeMapping() override;
    PageMovesBeforeMapping(const PageMovesBeforeMapping&) = delete;
    PageMovesBeforeMapping& operator=(const PageMovesBeforeMapping&) = delete;

    int Count() const { return m_count; }
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::set<quint32> m_mapped;
    std::set<quint32> m_managed;
    int m_count = 0;
};
