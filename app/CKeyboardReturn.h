// Gives the keyboard back, when a modal dialog has closed, to the window
// beneath it: on the desktop the pages were made for, closing a dialog
// activates its owner. On X11 a window manager does so, but without one the
// focus falls to the root window when the dialog is unmapped, and typing
// reaches nothing until the user clicks a window. Made before the dialog runs,
// it gives the keyboard back when it goes out of scope.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QWidget>

class CKeyboardReturn final
{
public:
    // The window of the dialog's owner; without an owner, the window that has the keyboard.
    explicit CKeyboardReturn(QWidget* owner = nullptr)
        : m_window(owner ? owner->window() : QApplication::activeWindow())
    {
    }
    ~CKeyboardReturn()
    {
        if (m_window && m_window->isVisible())
            m_window->activateWindow();
    }
    CKeyboardReturn(const CKeyboardReturn&) = delete;
    CKeyboardReturn& operator=(const CKeyboardReturn&) = delete;

private:
    QPointer<QWidget> m_window;
};
