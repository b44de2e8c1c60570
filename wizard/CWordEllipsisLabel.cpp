/*
 * Draws the label's text cut back to the last whole word that fits before "...", working that form
 * out again at the present width for each paint and each tooltip. text() itself is never changed.
 * The tooltip shows the whole text only when the drawn form differs from it.
 */
#include "CWordEllipsisLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace {

const QString kEllipsis = QStringLiteral("...");

} // namespace

QString CWordEllipsisLabel::DisplayedText() const
{
    const QString full = text();
    const QFontMetrics metrics = fontMetrics();
    const int width = contentsRect().width();
    if (metrics.horizontalAdvance(full) <= width)
        return full;
    auto fits = [&](const QString& shown) { return metrics.horizontalAdvance(shown) <= width; };
    // Tries each space from the last one backwards, and the first cut whose words plus "..." fit
    // wins. "a b c" tries "a b..." and then "a...". The loop stops before a space at index 0,
    // whose cut would keep nothing.
    for (qsizetype space = full.lastIndexOf(QLatin1Char(' ')); space > 0;
         space = full.lastIndexOf(QLatin1Char(' '), space - 1)) {
        const QString shown = full.left(space).trimmed() + kEllipsis;
        // Refuses a cut that trims down to no word at all, as with leading spaces.
        if (shown.size() > kEllipsis.size() && fits(shown))
            return shown;
    }
    // Not even the first word fits: it is cut where the width ends.
    QString shown = full;
    // When not even "..." fits, the text is chopped to empty and "..." alone is returned.
    while (!shown.isEmpty() && !fits(shown + kEllipsis))
        shown.chop(1);
    return shown + kEllipsis;
}

bool CWordEllipsisLabel::event(QEvent* event)
{
    // A tooltip set on the label itself is left to QLabel.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        // Only a shortened text needs the whole of it on hover.
        if (DisplayedText() != text())
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

void CWordEllipsisLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), DisplayedText(), foregroundRole());
}
