/*
 * Moves a window when it is dragged by its own surface: on a left press the filter stores the
 * cursor's offset from the frame's top left, and each later move with the left button held places
 * the frame at that offset.
 */
#include "CWindowDragger.h"

#include <QMouseEvent>
#include <QWidget>

// Parented to the window, so it is deleted with it.
CWindowDragger::CWindowDragger(QWidget* window) : QObject(window), m_window(window) {}

void CWindowDragger::Apply(QWidget* window)
{
    window->installEventFilter(new CWindowDragger(window));
}

bool CWindowDragger::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_dragging = true;
        // Example: a press at (500, 300) on a frame at (420, 260) stores (80, 40), and a move to
        // (600, 350) puts the frame at (520, 310).
        m_grabOffset = mouse->globalPosition().toPoint() - m_window->frameGeometry().topLeft();
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_dragging || !(mouse->buttons() & Qt::LeftButton))
            return false;
        m_window->move(mouse->globalPosition().toPoint() - m_grabOffset);
        return true;
    }
    case QEvent::MouseButtonRelease:
        // Returns false, so the window still receives the release.
        m_dragging = false;
        return false;
    default:
        return false;
    }
}
