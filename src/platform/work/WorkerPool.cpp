#include "platform/work/WorkerPool.h"

#include <QThread>

#include <algorithm>

namespace tessarine::platform {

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

} // namespace tessarine::platform
