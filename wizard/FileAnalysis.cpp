#include "FileAnalysis.h"

#include "CPDFEngine.h"
#include "CPelbrookProjApp.h"
#include "NameTaken.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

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
// is already taken is passed over.
WorkCopyName ReserveWorkCopyName(const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return {};
    const QDir dir(folder);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const quint32 number = QRandomGenerator::global()->bounded(1u, 0x10000u);
        const QString stem = QStringLiteral("Tmp") + QString::number(number, 16).toUpper();
        QFile reservation(dir.filePath(stem + QStringLiteral(".tmp")));
        if (!reservation.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            continue;
        const QString copy = dir.filePath(stem + QStringLiteral(".pdf"));
        if (!NameTaken(copy))
            return {reservation.fileName(), copy};
        reservation.remove();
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

QString MakeWorkCopy(CPDFEngine& engine, const QString& inputPath, const QString& password)
{
    const WorkCopyName name = ReserveWorkCopyName(theApp.GetTempFolder());
    engine.Decrypt();
    if (name.copy.isEmpty())
        return {};
    engine.DecryptFile(inputPath, name.copy, password);
    QFile::remove(name.reservation);
    return name.copy;
}

FileInfoRecord BuildFileInfoRecord(CPDFEngine& engine, int analysisId, const QString& inputPath,
                                   const QString& password)
{
    FileInfoRecord record;
    record.m_strPassword = password;
    ReadFileInfo(engine, analysisId, record);
    if (record.m_bEncrypted == 1) {
        const QString copy = MakeWorkCopy(engine, inputPath, password);
        record.m_strWorkPath = !copy.isEmpty() && QFileInfo::exists(copy) ? copy : inputPath;
    }
    return record;
}
