#include "EngineChecks.h"

#include "CPDFEngine.h"
#include "TestSupport.h"

#include <QRegularExpression>

int Protect(CPDFEngine& engine, const ProtectRequest& request)
{
    if (!engine.LoadFromFile(request.input, QString()))
        return engine.LastErrorCode();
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

QString ShowEncryption(const QString& path, const QString& password)
{
    QString output;
    RunTool(QStringLiteral("qpdf"), {QStringLiteral("--show-encryption"), QStringLiteral("--password=") + password, path},
            &output);
    return output;
}

static int ReportedNumber(const QString& text, const QString& name)
{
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
    if (exitCode != 0)
        return {QStringLiteral("pdftotext failed with %1").arg(exitCode)};
    // Every page ends with a form feed.
    QStringList pages = output.split(QLatin1Char('\f'));
    pages.removeLast();
    for (QString& page : pages)
        page = page.trimmed();
    return pages;
}
