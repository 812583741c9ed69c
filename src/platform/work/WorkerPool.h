#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <chrono>
#include <memory>
#include <type_traits>
#include <utility>

namespace tessarine::platform {

// The program's own worker threads, for anything that can wait on the outside world: a process, a
// folder listing, a file of unknown kind, a decode, a keyring write. Qt's global pool is left alone:
// Qt's own painting and image scaling wait on it, so one hung read there stalls the whole program.
// The pool is never destroyed: leaving the program waits for its jobs a bounded time only (see
// finishWorkersBeforeLeaving), so a worker stuck on the outside world never holds up a quit.
QThreadPool& workerPool();

// True once the program has begun to leave. A job that only reads (a walk over many files, a picture
// decode) asks it between steps and ends early: nobody is left to hear its result.
bool workersStopping();

// Called once the main loop has returned, before the program's objects and statics go. Says the
// program is leaving and waits for the pool's jobs up to `bound`; returns `status` when all have
// ended. A job still running then may be using what the teardown destroys (the application object,
// the image plugins), so the process ends at once with `status` instead, its output flushed.
int finishWorkersBeforeLeaving(int status, std::chrono::milliseconds bound);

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
