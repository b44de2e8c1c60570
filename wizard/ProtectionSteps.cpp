/*
 * Implements the per-document protection steps: picking an unused output name, saving with
 * retries, building failure reports, setting the nine information keys, encoding permissions and
 * encrypting. SaveUnderFreeName relies on FreeOutputPath for names and on EngineFailureCode for
 * codes. FailureReport combines the app's error text with the system reason. Permissions and
 * encryption read their settings from theApp.
 */
#include "ProtectionSteps.h"

#include "CPDFEngine.h"
#include "CPelbrookProjApp.h"
#include "NameTaken.h"

#include <system_error>

namespace {

// A name taken at the moment of saving again and again is not chased for ever.
constexpr int kSaveAttempts = 10;

} // namespace

// Indexed directly by key in SetDocumentInformation, so its order and its count of nine must match
// the keys 0 to 8.
const QString kInformationLabels[9] = {
    QStringLiteral("PDF file version:"),     QStringLiteral("PDF file Author:"),
    QStringLiteral("PDF file Title:"),       QStringLiteral("PDF file Subject:"),
    QStringLiteral("PDF file Keywords:"),    QStringLiteral("PDF file Creator:"),
    QStringLiteral("PDF file Producer:"),    QStringLiteral("PDF file Creation Date:"),
    QStringLiteral("PDF file Modification Date:"),
};

QString FreeOutputPath(const QString& folder, const QString& prefix, const QString& name)
{
    QString path = folder + prefix + name;
    // The counter sits between prefix and name with no separator: prefix "p_" and name "a.pdf"
    // give p_a.pdf, then p_0a.pdf, p_1a.pdf and so on.
    for (int counter = 0; NameTaken(path); ++counter)
        path = folder + prefix + QString::number(counter) + name;
    return path;
}

int EngineFailureCode(CPDFEngine& engine)
{
    const int code = engine.LastErrorCode();
    // Mapping 0 to -1 keeps an unexplained failure from reading as success, since callers treat 0
    // as success.
    return code != 0 ? code : -1;
}

QString SystemReason(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

QString FailureReport(CPDFEngine& engine, const QString& path, int code)
{
    QString report = path + QStringLiteral("\r\n") + theApp.GetErrorText(code);
    // The system reason is added only when the engine reports a nonzero system error.
    if (const int systemError = engine.LastSystemErrorCode())
        report += QStringLiteral("\r\n") + SystemReason(systemError);
    return report;
}

SaveOutcome SaveUnderFreeName(CPDFEngine& engine, const QString& folder, const QString& prefix, const QString& name)
{
    SaveOutcome outcome;
    for (int attempt = 0; attempt < kSaveAttempts; ++attempt) {
        outcome.path = FreeOutputPath(folder, prefix, name);
        outcome.code = engine.SaveToFile(outcome.path) ? 0 : EngineFailureCode(engine);
        // Only a name taken between the check and the save retries. After ten such attempts, the
        // last path and kOutputExists are returned.
        if (outcome.code != ErrorCode::kOutputExists)
            break;
    }
    return outcome;
}

QString FailedFileOfSave(const SaveOutcome& saved, const QString& input)
{
    return saved.code == ErrorCode::kDamaged ? input : saved.path;
}

int SetDocumentInformation(CPDFEngine& engine, const std::function<QString(int key)>& valueOf)
{
    int firstFailure = 0;
    for (int key = 0; key < 9; ++key) {
        const QString value = valueOf(key);
        // Later keys are still set and logged, but the code of the first failure is kept.
        if (!engine.SetInformation(key, value) && firstFailure == 0)
            firstFailure = EngineFailureCode(engine);
        theApp.Log(kInformationLabels[key] + value);
    }
    return firstFailure;
}

int EncodeAppPermissions(CPDFEngine& engine)
{
    return engine.EncodePermissions(theApp.m_bAllowPrinting, theApp.m_bAllowCopying, theApp.m_bAllowChanging,
                                    theApp.m_bAllowComments, theApp.m_bAllowFormFill, theApp.m_bAllowAccessibility,
                                    theApp.m_bAllowAssembly, theApp.m_bAllowHighResPrinting);
}

int EncryptWithAppSettings(CPDFEngine& engine, int permissions)
{
    if (engine.Encrypt(theApp.m_strOwnerPassword, theApp.m_strUserPassword, theApp.m_nEncryptionLevel, permissions))
        return 0;
    return EngineFailureCode(engine);
}
