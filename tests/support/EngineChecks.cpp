/*
 * Builds fixtures and checks for engine tests: password pairs flagged by whether a strength's
 * preparation merges them, a full protect run through one CPDFEngine, a run that analyses in one
 * engine and protects in another, and wrappers that run qpdf, pdfinfo and pdftotext through
 * RunTool. The qpdf and pdfinfo wrappers return the tool's text as it came, and separate helpers
 * pull one number or field out of it; PageTexts alone splits its output by page.
 */
#include "EngineChecks.h"

#include "CPDFEngine.h"
#include "TestSupport.h"

#include <QRegularExpression>

std::vector<PasswordPair> PreparedPasswordPairs()
{
    const QString b127(127, u'B');
    const QString b120(120, u'B');
    const QString c32(32, u'c');
    const QString c27(27, u'c');
    const QString a26(26, u'a');
    const QString a25(25, u'a');
    // The first six bytes of the standard's padding, in PDFDocEncoding: a
    // password of 26 bytes is filled up with them, so those 26 bytes followed
    // by these six are the same password.
    const QString padding = QStringLiteral("(\u00BFN^Nu");
    std::vector<PasswordPair> pairs;
    // Pushes one pair for each strength listed, all sharing the same onePassword flag.
    auto add = [&](const QString& owner, const QString& user, std::initializer_list<int> strengths, bool one) {
        for (int strength : strengths)
            pairs.push_back({owner, user, strength, one});
    };
    // 127 B's fill both the 127-byte limit of strengths 3 and 4 and the 32-byte limit of 0 to 2,
    // so "owner" and "user" are cut off at every strength and the pair is one password.
    add(b127 + QStringLiteral("owner"), b127 + QStringLiteral("user"), {0, 1, 2, 3, 4}, true);
    // 32 c's alone fill the 32 bytes of strengths 0 to 2; at 3 and 4 the same pair is listed again
    // below as a near one.
    add(c32 + QStringLiteral("owner"), c32 + QStringLiteral("user"), {0, 1, 2}, true);
    // 26 a's followed by the six padding characters make 32 bytes, the same bytes the engine gets
    // when it pads the 26 a's.
    add(a26 + padding, a26, {0, 1, 2}, true);
    // SASLprep's NFKC makes the fullwidth digit the ASCII one.
    add(QStringLiteral("secret\uFF11"), QStringLiteral("secret1"), {3, 4}, true);
    // SASLprep maps the soft hyphen to nothing.
    add(QStringLiteral("pa\u00ADss"), QStringLiteral("pass"), {3, 4}, true);
    // Near pairs: they differ within what the strength keeps.
    add(b120 + QStringLiteral("owner"), b120 + QStringLiteral("user"), {3, 4}, false);
    add(c32 + QStringLiteral("owner"), c32 + QStringLiteral("user"), {3, 4}, false);
    // 27 c's plus "owner" end exactly at 32 bytes, so the differing letters are still kept at
    // strengths 0 to 2.
    add(c27 + QStringLiteral("owner"), c27 + QStringLiteral("user"), {0, 1, 2}, false);
    // With one a fewer, the planted characters sit one byte off from where the engine's padding
    // starts.
    add(a25 + padding, a25, {0, 1, 2}, false);
    // Strengths 3 and 4 pad nothing, so the planted characters only make the owner password longer
    // than the user one.
    add(a26 + padding, a26, {3, 4}, false);
    // NFKC folds the fullwidth two to "2", which still differs from "1".
    add(QStringLiteral("secret\uFF12"), QStringLiteral("secret1"), {3, 4}, false);
    return pairs;
}

// Each step stops at the first failure and returns LastErrorCode; the eight flags go to
// EncodePermissions in ProtectRequest's order.
int Protect(CPDFEngine& engine, const ProtectRequest& request)
{
    if (!engine.LoadFromFile(request.input, QString()))
        return engine.LastErrorCode();
    // All nine keys are set, empty values included; only info[0] has a default in ProtectRequest.
    for (int key = 0; key < 9; ++key) {
        if (!engine.SetInformation(key, request.info[key]))
            return engine.LastErrorCode();
    }
    const auto& f = request.flags;
    const int permissions = engine.EncodePermissions(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]);
    if (!engine.Encrypt(request.owner, request.user, request.strength, permissions))
        return engine.LastErrorCode();
    if (!engine.SaveToFile(request.output))
        return engine.LastErrorCode();
    return 0;
}

EngineRoads TakeEngineRoads(const ProtectRequest& request)
{
    EngineRoads roads;
    {
        CPDFEngine analyser;
        const int analysis = analyser.AnalyseFile(request.input, QString());
        // A positive result counts as success and is passed back to GetAnalysisInfo; zero or below
        // stores the engine's error code instead.
        roads.analysis = analysis > 0 ? 0 : analyser.LastErrorCode();
        if (analysis > 0)
            roads.pages = analyser.GetAnalysisInfo(analysis, 9).toInt();
    }
    CPDFEngine protector;
    roads.protection = Protect(protector, request);
    return roads;
}

QString ShowEncryption(const QString& path, const QString& password)
{
    QString output;
    // The exit code is not checked, so callers see only the output text.
    RunTool(QStringLiteral("qpdf"), {QStringLiteral("--show-encryption"), QStringLiteral("--password=") + password, path},
            &output);
    return output;
}

static int ReportedNumber(const QString& text, const QString& name)
{
    // Matches a whole line "name = number", for example "P = -3904" gives -3904; MultilineOption
    // lets ^ and $ match at each line, and no such line gives 0.
    const QRegularExpression pattern(QStringLiteral("^%1 = (-?\\d+)$").arg(name), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

int ReportedRevision(const QString& showEncryption)
{
    return ReportedNumber(showEncryption, QStringLiteral("R"));
}

int ReportedPermissions(const QString& showEncryption)
{
    return ReportedNumber(showEncryption, QStringLiteral("P"));
}

QString PdfInfo(const QString& path, const QString& userPassword)
{
    // -enc UTF-8 makes field values come out in UTF-8; an empty password adds no -upw, so pdfinfo
    // opens the file without one.
    QStringList args{QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (!userPassword.isEmpty())
        args << QStringLiteral("-upw") << userPassword;
    args << path;
    QString output;
    RunTool(QStringLiteral("pdfinfo"), args, &output);
    return output;
}

QString PdfInfoField(const QString& pdfinfo, const QString& field)
{
    // The field name is escaped and the first line starting with it wins, for example "Title:
    // Report" gives "Report".
    const QRegularExpression pattern(QStringLiteral("^%1:\\s*(.*)$").arg(QRegularExpression::escape(field)),
                                     QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pattern.match(pdfinfo);
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

QStringList PageTexts(const QString& path, const QString& userPassword)
{
    // Quiet, so that no warning mixes with the text.
    QStringList args{QStringLiteral("-q")};
    if (!userPassword.isEmpty())
        args << QStringLiteral("-upw") << userPassword;
    args << path << QStringLiteral("-");
    QString output;
    const int exitCode = RunTool(QStringLiteral("pdftotext"), args, &output);
    // A failure gives a single entry naming the exit code, so a comparison with expected page
    // texts fails and shows it.
    if (exitCode != 0)
        return {QStringLiteral("pdftotext failed with %1").arg(exitCode)};
    // Every page ends with a form feed.
    QStringList pages = output.split(QLatin1Char('\f'));
    // The text after the last form feed is no page; output without any form feed leaves an empty
    // list.
    pages.removeLast();
    for (QString& page : pages)
        page = page.trimmed();
    return pages;
}
