/*
 * Sends `work` to the worker pool and runs the step it returns on the main thread, skipping that
 * step when it is empty.
 */
#include "platform/work/Offload.h"

#include "platform/work/WorkerPool.h"

namespace tessarine::platform {

Offload offloadToWorkers()
{
    return [](QObject* context, std::function<std::function<void()>()> work) {
        runInBackground(context, std::move(work), [](const std::function<void()>& finish) {
            if (finish)
                finish();
        });
    };
}

} // namespace tessarine::platform
