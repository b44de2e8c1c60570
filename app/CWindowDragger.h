// Moves a window without a title bar when it is dragged by any bare point of
// its surface; controls that take the mouse keep it.
#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

class CWindowDragger final : public QObject
{
    Q_OBJECT
public:
    static void Apply(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CWindowDragger(QWidget* window);

    QWidget* m_window;
    QPoint m_grabOffset;
    bool m_dragging = false;
};
