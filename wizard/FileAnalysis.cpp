#include "FileAnalysis.h"

#include "CPDFEngine.h"
#include "CPelbrookProjApp.h"
#include "NameTaken.h"
#include "ProtectionSteps.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kEncryptionItem = 13;

struct WorkCopyName
{
    QString reservation; // the empty "Tmp<hex>.tmp" that holds the name
    QString copy;        // the same stem with ".pdf"
};

// The platform's way to a unique name: an empty "Tmp<hex>.tmp" created
// exclusively, owner only. The engine never writes over a file, so the work
// copy goes beside it under the same stem with ".pdf"; a stem whose ".pdf"
// is already taken is passed over. When the folder takes no file, error gets
// the system's reason.
WorkCopyName ReserveWorkCopyName(const QString& folder, int& error)
{
    error = EEXIST;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const quint32 number = QRandomGenerator::global()->bounded(1u, 0x10000u);
        const QString stem = folder + QStringLiteral("Tmp") + QString::number(number, 16).toUpper();
        const QString reservation = stem + QStringLiteral(".tmp");
        const int file = open(QFile::encodeName(reservation).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (file < 0) {
            if (errno != EEXIST) {
                error = errno;
                return {};
            }
            continue;
        }
        close(file);
        const QString copy = stem + QStringLiteral(".pdf");
        if (!NameTaken(copy))
            return {reservation, copy};
        QFile::remove(reservation);
    }
    return {};
}

} // namespace

void ReadFileInfo(CPDFEngine& engine, int analysisId, FileInfoRecord& record)
{
    QString* const items[] = {&record.m_strFileName, &record.m_strFileSize, &record.m_strAuthor,
                              &record.m_strTitle,    &record.m_strSubject,  &record.m_strKeywords,
                              &record.m_strCreator,  &record.m_strProducer, &record.m_strPDFVersion,
                              &record.m_strPageCount, &record.m_strCreationDate, &record.m_strModDate};
    for (int item = 0; item < 12; ++item)
        *items[item] = engine.GetAnalysisInfo(analysisId, item);
    const QString encryption = engine.GetAnalysisInfo(analysisId, kEncryptionItem);
    record.m_bEncrypted = encryption.compare(QStringLiteral("None"), Qt::CaseInsensitive) == 0 ? 0 : 1;
}

QString MakeWorkCopy(CPDFEngine& engine, const QString& inputPath, const QString& password, QString* failure)
{
    int error = 0;
    const QString folder = theApp.GetTempFolder(&error);
    const WorkCopyName name = error == 0 ? ReserveWorkCopyName(folder, error) : WorkCopyName{};
    engine.Decrypt();
    if (name.copy.isEmpty()) {
        if (failure)
            *failure = folder + QStringLiteral("\r\n") + SystemReason(error);
        return {};
    }
    const bool written = engine.DecryptFile(inputPath, name.copy, password) != 0;
    QFile::remove(name.reservation);
    if (!written && failure) {
        const int code = EngineFailureCode(engine);
        *failure = FailureReport(engine, FailedFileOfSave({name.copy, code}, inputPath), code);
    }
    return name.copy;
}

FileInfoRecord BuildFileInfoRecord(CPDFEngine& engine, int analysisId, const QString& inputPath,
                                   const QString& password, QString* failure)
{
    FileInfoRecord record;
    record.m_strPassword = password;
    ReadFileInfo(engine, analysisId, record);
    if (record.m_bEncrypted == 1) {
        const QString copy = MakeWorkCopy(engine, inputPath, password, failure);
        record.m_strWorkPath = !copy.isEmpty() && QFileInfo::exists(copy) ? copy : inputPath;
    }
    return record;
}
