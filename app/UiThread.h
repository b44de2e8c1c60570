// Runs a step on the user-interface thread and waits for it, as a worker must
// for everything that touches a widget or shows a dialog.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <type_traits>
#include <utility>

template <typename F>
auto RunOnUiThread(F&& step) -> std::invoke_result_t<F>
{
    using Result = std::invoke_result_t<F>;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return step();
    if constexpr (std::is_void_v<Result>) {
        QMetaObject::invokeMethod(app, std::forward<F>(step), Qt::BlockingQueuedConnection);
    } else {
        Result result{};
        QMetaObject::invokeMethod(app, std::forward<F>(step), Qt::BlockingQueuedConnection, &result);
        return result;
    }
}

// Hands a visible step to the user-interface thread without waiting for it:
// steps run in the order they were handed over, and a worker that needs no
// answer goes on while the page repaints.
template <typename F>
void PostToUiThread(F&& step)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        step();
        return;
    }
    QMetaObject::invokeMethod(app, std::forward<F>(step), Qt::QueuedConnection);
}
