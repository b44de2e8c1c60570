// One input PDF as the engine's analysis reports it.
#pragma once

#include <QString>

// Every field except m_bEncrypted holds text, including the size, the page count and both dates.
struct FileInfoRecord
{
    QString m_strFileName;
    QString m_strFileSize;
    QString m_strAuthor;
    QString m_strTitle;
    QString m_strSubject;
    QString m_strKeywords;
    QString m_strCreator;
    QString m_strProducer;
    QString m_strPDFVersion;
    QString m_strPageCount;
    QString m_strCreationDate;
    QString m_strModDate;
    QString m_strPassword;
    QString m_strWorkPath;
    int m_bEncrypted = 0;
};
