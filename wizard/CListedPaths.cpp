#include "CListedPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>

namespace {

// Absolute, with doubled separators, "." and ".." folded away: the form in
// which two spellings of one path compare equal.
QString CleanPath(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool SameFileOnDisk(const QString& first, const QString& second)
{
    std::error_code error;
    return std::filesystem::equivalent(QFile::encodeName(first).toStdString(), QFile::encodeName(second).toStdString(),
                                       error);
}

} // namespace

// Paths that differ only in letter case are rare, so the disk is asked about
// them alone and a long list stays cheap to test.
bool CListedPaths::Contains(const QString& path) const
{
    const QString clean = CleanPath(path);
    const QString folded = clean.toCaseFolded();
    if (m_byFolded.contains(folded, clean))
        return true;
    const auto [first, last] = m_byFolded.equal_range(folded);
    return std::any_of(first, last, [&clean](const QString& listed) { return SameFileOnDisk(listed, clean); });
}

QString CListedPaths::Insert(const QString& path)
{
    const QString clean = CleanPath(path);
    m_byFolded.insert(clean.toCaseFolded(), clean);
    return clean;
}

void CListedPaths::Erase(const QString& cleanPath)
{
    m_byFolded.erase(m_byFolded.constFind(cleanPath.toCaseFolded(), cleanPath));
}

void CListedPaths::Clear()
{
    m_byFolded.clear();
}
