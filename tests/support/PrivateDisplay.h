// Tests that must see what a real window system does with the pages. The
// test's body runs again in a fresh process of the test program whose Qt
// draws on a private X server (Xvfb on a free display number), with openbox as
// its window manager or with none. Keys and clicks reach that server the way a
// user's do, through the XTest extension (xdotool), so a test sees where
// typing lands rather than where Qt was told to send it.
#pragma once

#include <QString>
#include <ostream>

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
// Puts the X input focus on the root window, so that no window of the program
// has the keyboard: without a window manager the X server does so when the
// window that has it is unmapped, before the program gives it to another.
void FocusRootWindow();
