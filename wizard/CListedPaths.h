// The paths of a file list's rows, for the list's duplicate test. Two paths
// name the same file when they are equal once both are made absolute and
// clean, or when they differ only in letter case and lead to the very same
// file (as on a file system that ignores case). Copies share their paths until
// one of them changes, so a worker can take the list's paths cheaply.
#pragma once

#include <QMultiHash>
#include <QString>

class CListedPaths final
{
public:
    bool Contains(const QString& path) const;
    // Gives the clean form that was stored, which Erase takes back.
    QString Insert(const QString& path);
    void Erase(const QString& cleanPath);
    void Clear();
    // One path per row.
    int Count() const { return int(m_byFolded.size()); }

private:
    // Each clean path, found by its case-folded form.
    QMultiHash<QString, QString> m_byFolded;
};
