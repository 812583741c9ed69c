/*
 * Keeps the set of actions under way in a state that the tracker owns and each hold refers to
 * weakly. begin() adds an action and hands out a hold; ending or dropping that hold removes the
 * action and reports the change.
 */
#include "platform/work/InFlight.h"

#include <utility>

namespace tessarine::platform {

struct InFlight::Run::State {
    QSet<QString> running;
    std::function<void()> changed;
};

InFlight::Run::Run(std::weak_ptr<State> state, QString action) : m_state(std::move(state)), m_action(std::move(action))
{
}

InFlight::Run::~Run()
{
    end();
}

void InFlight::Run::end()
{
    // Only the first end counts. Without this, a hold ended early and destroyed later would free a
    // newer run of the same action.
    if (std::exchange(m_ended, true))
        return;
    // The model may be gone by now (a reply dropped as it is destroyed): nobody is left to tell.
    const std::shared_ptr<State> state = m_state.lock();
    if (!state || !state->running.remove(m_action))
        return;
    if (state->changed)
        state->changed();
}

InFlight::InFlight(std::function<void()> changed) : m_state(std::make_shared<Run::State>())
{
    m_state->changed = std::move(changed);
}

InFlight::~InFlight()
{
    m_state->changed = {};
}

InFlight::Hold InFlight::begin(const QString& action)
{
    if (m_state->running.contains(action))
        return nullptr;
    // The action is entered before `changed` is called, so a listener that asks isRunning()
    // already sees it.
    m_state->running.insert(action);
    Hold hold(new Run(m_state, action));
    if (m_state->changed)
        m_state->changed();
    return hold;
}

bool InFlight::isRunning(const QString& action) const
{
    return m_state->running.contains(action);
}

bool InFlight::isAnyRunning() const
{
    return !m_state->running.isEmpty();
}

} // namespace tessarine::platform
