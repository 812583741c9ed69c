#include "widgets/trackers/PomodoroManager.h"

namespace tessarine::widgets::trackers {

PomodoroManager::PomodoroManager(QObject* parent) : QObject(parent) {}

PomodoroManager& PomodoroManager::shared()
{
    static auto* instance = new PomodoroManager;
    return *instance;
}

void PomodoroManager::setRunning(bool running)
{
    if (m_isRunning == running)
        return;
    m_isRunning = running;
    emit isRunningChanged();
}

void PomodoroManager::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    const bool wasBreak = isBreak();
    const bool wasLongBreak = isLongBreak();
    m_phase = phase;
    if (wasBreak != isBreak())
        emit isBreakChanged();
    if (wasLongBreak != isLongBreak())
        emit isLongBreakChanged();
}

} // namespace tessarine::widgets::trackers
