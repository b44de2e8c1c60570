// The numbered text items that DPLGetAnalysisInfo reports for one file.
#pragma once

#include "PdfDocument.h"

#include <array>
#include <string>

constexpr int kAnalysisItemCount = 14;
using AnalysisItems = std::array<std::u16string, kAnalysisItemCount>;

// Throws EngineError 409 when the document's structure cannot be read (see ReadDocument).
AnalysisItems AnalyseDocument(PdfDocument& document, const std::u16string& pathAsGiven);

// "None", or a short name of the encryption method ("128-bit AES", "256-bit AES (R6)").
std::string EncryptionDescription(QPDF& pdf);
