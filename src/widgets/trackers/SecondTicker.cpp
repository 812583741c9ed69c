/*
 * Drives any number of runners from one QTimer. Runners enter the list when built and leave it
 * when destroyed; start and stop only set a flag and let runnerChanged decide whether the timer is
 * needed.
 */
#include "widgets/trackers/SecondTicker.h"

#include <algorithm>

namespace tessarine::widgets::trackers {

SecondTicker::SecondTicker(QObject* parent) : QObject(parent)
{
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &SecondTicker::beat);
}

SecondTicker::~SecondTicker()
{
    // Clears the back pointers so that runners outliving the beat do not call into it later.
    for (Runner* runner : std::as_const(m_runners)) {
        runner->m_active = false;
        runner->m_ticker = nullptr;
    }
}

void SecondTicker::attach(Runner* runner)
{
    m_runners.append(runner);
}

void SecondTicker::detach(Runner* runner)
{
    m_runners.removeAll(runner);
    runnerChanged();
}

void SecondTicker::runnerChanged()
{
    const bool anyActive =
        std::any_of(m_runners.cbegin(), m_runners.cend(), [](const Runner* r) { return r->m_active; });
    // Starting a QTimer that already runs would restart its interval: a runner joining at 400 ms
    // would push the first one's beat from 1000 to 1400 ms.
    if (anyActive && !m_timer.isActive())
        m_timer.start();
    else if (!anyActive && m_timer.isActive())
        m_timer.stop();
}

void SecondTicker::beat()
{
    // A runner's tick may stop or start runners (a phase ends, a timer finishes): take the list as it
    // was at the beat and skip those stopped or gone meanwhile.
    const QList<Runner*> runners = m_runners;
    for (Runner* runner : runners) {
        // The list test must come first, since a destroyed runner's pointer may not be followed.
        if (!m_runners.contains(runner) || !runner->m_active || !runner->m_owner)
            continue;
        runner->m_onTick();
    }
}

SecondTicker::Runner::Runner(SecondTicker* shared, QObject* owner, std::function<void()> onTick)
    : m_own(shared ? nullptr : std::make_unique<SecondTicker>())
    , m_ticker(shared ? shared : m_own.get())
    , m_owner(owner)
    , m_onTick(std::move(onTick))
{
    m_ticker->attach(this);
}

// Detaching here matters for a private beat too: m_own is destroyed after this body and writes to
// every runner still listed.
SecondTicker::Runner::~Runner()
{
    m_active = false;
    if (m_ticker)
        m_ticker->detach(this);
}

void SecondTicker::Runner::start()
{
    if (!m_ticker)
        return;
    m_active = true;
    m_ticker->runnerChanged();
}

void SecondTicker::Runner::stop()
{
    m_active = false;
    if (m_ticker)
        m_ticker->runnerChanged();
}

} // namespace tessarine::widgets::trackers

#include "moc_SecondTicker.cpp"
