// Keeps a second instance of the program from running for the same user. The
// lock is an advisory lock on a file in the user's runtime folder, so the
// system drops it when its holder ends, however it ends.
#pragma once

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

    // 0 when this process holds the lock, kAlreadyExists when another one
    // does, else the system's error number (the instance then runs anyway).
    std::uint32_t m_dwLastError = 0;
    // The open lock file; -1 when none.
    int m_hMutex = -1;
};

extern CSingleInstanceGuard g_instanceGuard;
