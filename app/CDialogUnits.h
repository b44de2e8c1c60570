// Converts the dialog units of a window's layout into pixels with the window
// font's metrics: a horizontal unit is a quarter of the average character
// width, a vertical unit an eighth of the character height.
#pragma once

#include <QFont>
#include <QRect>

class QWidget;

class CDialogUnits final
{
public:
    explicit CDialogUnits(const QFont& font);

    int X(int units) const;
    int Y(int units) const;
    QRect Rect(int x, int y, int width, int height) const;
    // Puts the widget at a place given in dialog units.
    void Place(QWidget* widget, int x, int y, int width, int height) const;

    // The font every window of the program lays out with.
    static QFont DialogFont();

private:
    double m_baseX;
    double m_baseY;
};
