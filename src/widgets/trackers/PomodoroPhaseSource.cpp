/*
 * Passes the focus timer's phase through to users of strip::FocusPhaseSource. The manager's three
 * change signals are re-emitted as the source's own, and the three getters ask the manager at the
 * moment of the call, so no copy of the phase is held here that could go stale. The manager is
 * kept by reference and must outlive this object.
 */
#include "widgets/trackers/PomodoroPhaseSource.h"

#include "widgets/trackers/PomodoroManager.h"

namespace tessarine::widgets::trackers {

PomodoroPhaseSource::PomodoroPhaseSource(PomodoroManager& manager, QObject* parent)
    : strip::FocusPhaseSource(parent), m_manager(manager)
{
    connect(&manager, &PomodoroManager::isRunningChanged, this, &FocusPhaseSource::isRunningChanged);
    connect(&manager, &PomodoroManager::isBreakChanged, this, &FocusPhaseSource::isBreakChanged);
    connect(&manager, &PomodoroManager::isLongBreakChanged, this, &FocusPhaseSource::isLongBreakChanged);
}

bool PomodoroPhaseSource::isRunning() const
{
    return m_manager.isRunning();
}

bool PomodoroPhaseSource::isBreak() const
{
    return m_manager.isBreak();
}

bool PomodoroPhaseSource::isLongBreak() const
{
    return m_manager.isLongBreak();
}

} // namespace tessarine::widgets::trackers

#include "moc_PomodoroPhaseSource.cpp"
