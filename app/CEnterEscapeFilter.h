// Enter and Escape never act in the program's own windows: no default button,
// no cancel, no new line. One application-wide filter serves every window
// that asks for it.
#pragma once

#include <QObject>

class QWidget;

class CEnterEscapeFilter final : public QObject
{
    Q_OBJECT
public:
    // Swallows Enter and Escape for the window and everything inside it.
    static void Apply(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
