/*
 * Removes every "D:" and then slices fixed positions. A piece beyond the end of a short text comes
 * back empty, and only its separator is written.
 */
#include "PdfDate.h"

QString FormatPdfDate(const QString& pdfDate)
{
    QString digits = pdfDate;
    digits.remove(QStringLiteral("D:"), Qt::CaseSensitive);
    auto piece = [&digits](int from, int length) { return digits.mid(from, length); };
    return piece(0, 4) + u'-' + piece(4, 2) + u'-' + piece(6, 2) + u' ' + piece(8, 2) + u':' + piece(10, 2) + u':'
        + piece(12, 2);
}
