#include "platform/work/StartGate.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <memory>

#include <utility>

namespace tessarine::platform {

namespace {

struct WaitingWork {
    QPointer<QObject> context;
    std::function<void()> work;
};

// Touched only on the GUI thread.
struct GateState {
    bool held = false;
    QList<WaitingWork> waiting;
};

GateState& gate()
{
    static GateState state;
    return state;
}

void runFromEventLoop(QObject* context, std::function<void()> work)
{
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

// Runs what waited one piece per turn of the event loop, so input and the window system are heard
// between pieces rather than after all of them.
void runNextWaiting(std::shared_ptr<QList<WaitingWork>> waiting)
{
    if (waiting->isEmpty())
        return;
    QTimer::singleShot(0, QCoreApplication::instance(), [waiting] {
        const WaitingWork item = waiting->takeFirst();
        if (item.context)
            item.work();
        runNextWaiting(waiting);
    });
}

} // namespace

void StartGate::hold()
{
    gate().held = true;
}

void StartGate::open()
{
    GateState& state = gate();
    if (!state.held)
        return;
    state.held = false;
    runNextWaiting(std::make_shared<QList<WaitingWork>>(std::exchange(state.waiting, {})));
}

bool StartGate::isOpen()
{
    return !gate().held;
}

void StartGate::whenOpen(QObject* context, std::function<void()> work)
{
    if (!context)
        return;
    GateState& state = gate();
    if (state.held)
        state.waiting.append({context, std::move(work)});
    else
        runFromEventLoop(context, std::move(work));
}

} // namespace tessarine::platform
