// Helpers for tests of the PDF engine: the whole protection of one file,
// and what tools we did not write say about the result.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class CPDFEngine;

struct ProtectRequest
{
    QString input;
    QString output;
    QString owner = QStringLiteral("owner-secret");
    QString user = QStringLiteral("user-secret");
    int strength = 4;
    std::array<int, 8> flags{}; // print, copy, change, comments, formFill, accessibility, assembly, highRes
    std::array<QString, 9> info{QStringLiteral("1.4")};
};

// An owner and a user password that differ as typed, at one strength. Before
// a strength uses a password it prepares it (the 40- and 128-bit strengths
// keep 32 bytes of PDFDocEncoding, padded with the standard's padding; the
// 256-bit ones keep 127 bytes of SASLprep'd UTF-8), and some pairs become one
// password there: a reader then takes the user password for the owner's.
struct PasswordPair
{
    QString owner;
    QString user;
    int strength;
    bool onePassword;
};
std::vector<PasswordPair> PreparedPasswordPairs();

// Load, the nine information keys, permissions, encryption, save. Gives the
// engine's error code of the first step that failed, 0 when all succeeded.
int Protect(CPDFEngine& engine, const ProtectRequest& request);

// What the engine makes of request.input: its analysis in one engine (0, or
// the failure code, and the page count the analysis gives, -1 without one),
// then Protect of request in a second, as the single-file worker does them.
struct EngineRoads
{
    int analysis = -1;
    int pages = -1;
    int protection = -1;
};
EngineRoads TakeEngineRoads(const ProtectRequest& request);

// `qpdf --show-encryption` with the password; the revision ("R = 6") and the
// permission value ("P = -3904") it reports, 0 when absent.
QString ShowEncryption(const QString& path, const QString& password);
int ReportedRevision(const QString& showEncryption);
int ReportedPermissions(const QString& showEncryption);

// poppler's pdfinfo in UTF-8, with the password tried as user password.
QString PdfInfo(const QString& path, const QString& userPassword = QString());
// One field of pdfinfo's output ("Title"), trimmed.
QString PdfInfoField(const QString& pdfinfo, const QString& field);

// The text of every page that poppler's pdftotext reaches, in page order, each trimmed.
QStringList PageTexts(const QString& path, const QString& userPassword = QString());
