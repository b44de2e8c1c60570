// The one worker thread of the program. Its owner starts it, and stops it by
// clearing the running flag; waiting for it keeps the user-interface thread's
// events flowing, since the worker hands its visible steps to that thread and
// waits for them.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

class CWorkerThread final
{
public:
    CWorkerThread() = default;
    ~CWorkerThread();
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // False while an earlier worker is still alive.
    bool Start(std::function<void()> body);
    bool IsActive() const { return m_active.load(); }
    // Runs the user-interface thread's events until the worker has ended, then joins it.
    void WaitResponsive();

private:
    std::thread m_thread;
    std::atomic<bool> m_active{false};
};
