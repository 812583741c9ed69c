#include "platform/work/WorkerPool.h"

#include <QLoggingCategory>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace tessarine::platform {

namespace {

Q_LOGGING_CATEGORY(lcWorkers, "tessarine.workers", QtInfoMsg)

std::atomic<bool> g_stopping = false;

} // namespace

QThreadPool& workerPool()
{
    // Most of the work waits rather than computes, so a few more threads than cores keep one slow
    // folder or process from holding up everything queued behind it.
    static QThreadPool* const pool = [] {
        auto* created = new QThreadPool;
        created->setObjectName(QStringLiteral("tessarine-workers"));
        created->setMaxThreadCount(std::max(6, QThread::idealThreadCount() + 2));
        return created;
    }();
    return *pool;
}

bool workersStopping()
{
    return g_stopping.load();
}

int finishWorkersBeforeLeaving(int status, std::chrono::milliseconds bound)
{
    g_stopping = true;
    // Queued jobs are not dropped with clear(): a dropped QtConcurrent job never finishes its future,
    // and a store that waits on that future as it goes would wait for ever. Queued reads end at once.
    if (workerPool().waitForDone(int(bound.count())))
        return status;
    qCWarning(lcWorkers).nospace() << "A worker job was still running " << bound.count()
                                   << " ms after the main loop ended; the process ends without waiting for it";
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace tessarine::platform
