// The display form of a PDF date text.
#pragma once

#include <QString>

// "D:YYYYMMDDHHmmSS..." as "YYYY-MM-DD HH:mm:SS"; the time-zone part is dropped
// and short texts keep what they have, with every separator written.
QString FormatPdfDate(const QString& pdfDate);
