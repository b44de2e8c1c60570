/*
 * Scales dialog units by two bases measured once from the font; Rect rounds each edge and takes
 * the sizes as differences, so neighbouring controls share edges without gaps.
 */
#include "CDialogUnits.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QWidget>
#include <cmath>

CDialogUnits::CDialogUnits(const QFont& font)
{
    const QFontMetricsF metrics(font);
    // Mean width of the 52 letters: an advance of 312 gives 6, so X(8) = lround(8*6/4) = 12.
    m_baseX = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
    m_baseY = metrics.height();
}

int CDialogUnits::X(int units) const
{
    return static_cast<int>(std::lround(units * m_baseX / 4.0));
}

int CDialogUnits::Y(int units) const
{
    return static_cast<int>(std::lround(units * m_baseY / 8.0));
}

QRect CDialogUnits::Rect(int x, int y, int width, int height) const
{
    return QRect(X(x), Y(y), X(x + width) - X(x), Y(y + height) - Y(y));
}

void CDialogUnits::Place(QWidget* widget, int x, int y, int width, int height) const
{
    widget->setGeometry(Rect(x, y, width, height));
}

QFont CDialogUnits::DialogFont()
{
    QFont font = QApplication::font();
    font.setPointSize(8);
    return font;
}
