// Keeps a second instance of the program from running for the same user where
// the two would meet: in the temporary folder, whose work copies each start
// clears, or in the log folder. Each of the two places has its own lock, an
// advisory lock on a file in a folder of this user that no one else may
// enter, so that the lock follows the folders whatever else differs between
// the starts, another user cannot take it first, and the system drops it when
// its holder ends, however it ends. Another user can still take the name of
// the folder beside the temporary folders first: the instance then runs
// without that lock, and keeps its work copies in a folder of its own that
// it holds itself (see GetTempFolder).
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

class CSingleInstanceGuard final
{
public:
    static constexpr std::uint32_t kAlreadyExists = 183;

    explicit CSingleInstanceGuard(const QString& name);
    ~CSingleInstanceGuard();
    CSingleInstanceGuard(const CSingleInstanceGuard&) = delete;
    CSingleInstanceGuard& operator=(const CSingleInstanceGuard&) = delete;

    int IsAnotherInstanceRunning() const { return m_dwLastError == kAlreadyExists ? 1 : 0; }
    // Whether this process holds the lock on the given temporary folder (the
    // parent of the program's own), so that no other instance works there.
    bool HoldsTempLock(const QString& tempRoot) const;

    // 0 when this process holds both locks, kAlreadyExists when another one
    // holds either, else the system's error number (the instance then runs anyway).
    std::uint32_t m_dwLastError = 0;
    // The open lock file beside the temporary folders; -1 when none.
    int m_hMutex = -1;
    // The open lock file in the log folder; -1 when none.
    int m_hLogLock = -1;

private:
    void Release();

    QByteArray m_lockFileName;
};

extern CSingleInstanceGuard g_instanceGuard;
