// A one-line static text that ends a text too long for its width with "..."
// after the last whole word that fits. text() and the tooltip keep the whole
// text.
#pragma once

#include <QLabel>

class CWordEllipsisLabel final : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

    // The text as the label shows it at its present width.
    QString DisplayedText() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
