// Texts and addresses that name the product.
#pragma once

#include <QString>

inline const QString kProductTitle = QStringLiteral("Varnelo Pelbrook v3.0");
inline const QString kProductName = QStringLiteral("Varnelo Pelbrook");
inline const QString kProductWebPage = QStringLiteral("https://www.varnelo.example/pelbrook");
inline const QString kSupportMail = QStringLiteral("support@varnelo.example");
inline const QString kSalesMail = QStringLiteral("sales@varnelo.example");
inline const QString kWebSite = QStringLiteral("www.varnelo.example");
// Every protected document names its producer with this text.
inline const QString kProducerText = QStringLiteral("Varnelo Pelbrook v3.0 (https://www.varnelo.example)");
inline const QString kWaitForRunning = QStringLiteral("Please wait for the running process.");
