#include "platform/work/StartGate.h"

#include <QList>
#include <QPointer>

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
    const QList<WaitingWork> waiting = std::exchange(state.waiting, {});
    for (const WaitingWork& item : waiting) {
        if (item.context)
            runFromEventLoop(item.context, item.work);
    }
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
