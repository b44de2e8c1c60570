// A small tmpfs mounted over a folder, in a mount namespace of this test
// process alone, so that a save can meet a full (or read-only) disk. Where the machine does
// not allow the mount, Mounted() is false and Problem() says why.
#pragma once

#include <QString>

class SmallDisk final
{
public:
    SmallDisk(const QString& folder, int kilobytes, bool readOnly = false);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return m_problem.isEmpty(); }
    QString Problem() const { return m_problem; }
    // Writes a file of zeros until the disk refuses more.
    void Fill(const QString& name) const;

private:
    QString m_folder;
    QString m_problem;
};
