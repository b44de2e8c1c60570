#include "FileAnalysis.h"

#include "CPDFEngine.h"
#include "CPelbrookProjApp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

constexpr int kEncryptionItem = 13;

// A name no other file in the folder has, created empty and at once so that no
// one else can take it; the caller then lets the engine write over it.
QString ReserveWorkCopyName(const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return {};
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const quint32 number = QRandomGenerator::global()->bounded(1u, 0x10000u);
        const QString name = QStringLiteral("Tmp") + QString::number(number, 16).toUpper() + QStringLiteral(".pdf");
        QFile file(QDir(folder).filePath(name));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return file.fileName();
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
    const QString copy = ReserveWorkCopyName(theApp.GetTempFolder());
    engine.Decrypt();
    if (copy.isEmpty())
        return copy;
    engine.DecryptFile(inputPath, copy, password);
    // The reserved empty file must not pass for a decrypted copy.
    if (QFileInfo(copy).size() == 0)
        QFile::remove(copy);
    return copy;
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
