#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <memory>
#include <type_traits>
#include <utility>

namespace tessarine::platform {

// The program's own worker threads, for anything that can wait on the outside world: a process, a
// folder listing, a file of unknown kind, a decode, a keyring write. Qt's global pool is left alone:
// Qt's own painting and image scaling wait on it, so one hung read there stalls the whole program.
// The pool is never destroyed, so leaving the program never waits on a worker that is still stuck.
QThreadPool& workerPool();

// Runs `work()` on the worker pool and hands its result to `done(result)` on the main thread. Nothing
// is delivered when `context` is gone by then. `work` returning void calls `done()`.
template <typename Work, typename Done>
void runInBackground(QObject* context, Work work, Done done)
{
    QPointer<QObject> guard(context);
    auto finish = std::make_shared<Done>(std::move(done));
    workerPool().start([guard, finish, work = std::move(work)]() mutable {
        using Result = std::invoke_result_t<Work&>;
        if constexpr (std::is_void_v<Result>) {
            work();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, finish] {
                    if (guard)
                        (*finish)();
                },
                Qt::QueuedConnection);
        } else {
            auto result = std::make_shared<Result>(work());
            // The application object outlives every context, so the hop is safe even when the
            // context has gone meanwhile; whether it has is only asked on the main thread.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, finish, result] {
                    if (guard)
                        (*finish)(std::move(*result));
                },
                Qt::QueuedConnection);
        }
    });
}

} // namespace tessarine::platform
