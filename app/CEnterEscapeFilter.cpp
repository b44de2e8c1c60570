/*
 * The first Apply installs one application-wide filter; later calls only mark the window, and the
 * filter finds a widget's window through window().
 */
#include "CEnterEscapeFilter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {
constexpr const char* kProperty = "swallowsEnterEscape";
}

void CEnterEscapeFilter::Apply(QWidget* window)
{
    static CEnterEscapeFilter* filter = nullptr;
    if (!filter) {
        filter = new CEnterEscapeFilter(qApp);
        qApp->installEventFilter(filter);
    }
    window->setProperty(kProperty, true);
}

bool CEnterEscapeFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride
        && event->type() != QEvent::KeyRelease)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Receivers that are not widgets, and widgets in unmarked windows, pass through.
    if (!widget || !widget->window()->property(kProperty).toBool())
        return false;
    // Accepting ShortcutOverride too keeps the key from firing a shortcut as well as from reaching
    // the widget.
    event->accept();
    return true;
}
