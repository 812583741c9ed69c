/*
 * Runs one load on the worker pool and holds back callbacks until it has ended. The state goes
 * from idle to loading to done and never back, and loaded() returns to the main thread before
 * touching it, so no lock is needed. The completion captures this object, which must therefore
 * outlive the load.
 */
#include "platform/work/BackgroundLoad.h"

#include "platform/work/WorkerPool.h"

#include <QCoreApplication>

#include <utility>

namespace tessarine::platform {

BackgroundLoad::BackgroundLoad(std::function<void()> load) : m_load(std::move(load))
{
}

void BackgroundLoad::whenDone(QObject* context, std::function<void()> work)
{
    // Without a context the work is dropped, and the call does not start the load either.
    if (!context)
        return;
    if (m_state == State::done) {
        QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
        return;
    }
    m_waiting.append({context, std::move(work)});
    if (m_state == State::loading)
        return;
    m_state = State::loading;
    // The application object outlives every load's waiters; a load is made once per process and kept.
    runInBackground(QCoreApplication::instance(), m_load, [this] { loaded(); });
}

void BackgroundLoad::loaded()
{
    // The state changes before the waiters are posted, so a waiter that calls whenDone() again is
    // queued directly instead of joining a list nobody will empty.
    m_state = State::done;
    for (Waiting& waiting : std::exchange(m_waiting, {})) {
        if (waiting.context)
            QMetaObject::invokeMethod(waiting.context, std::move(waiting.work), Qt::QueuedConnection);
    }
}

} // namespace tessarine::platform
