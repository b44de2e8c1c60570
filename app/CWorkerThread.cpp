/*
 * Runs one body at a time on a std::thread. The body clears m_active as it ends, then posts an
 * empty call that wakes a waiting user-interface thread.
 */
#include "CWorkerThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

CWorkerThread::~CWorkerThread()
{
    WaitResponsive();
}

bool CWorkerThread::Start(std::function<void()> body)
{
    if (m_active.load())
        return false;
    // Joins a finished but unjoined thread first, since assigning over a joinable std::thread
    // terminates the program.
    if (m_thread.joinable())
        m_thread.join();
    m_active = true;
    m_thread = std::thread([this, body = std::move(body)] {
        body();
        m_active = false;
        // Wakes a user-interface thread that waits for this worker.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [] {}, Qt::QueuedConnection);
    });
    return true;
}

void CWorkerThread::WaitResponsive()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        while (m_active.load())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (m_thread.joinable())
        m_thread.join();
}
