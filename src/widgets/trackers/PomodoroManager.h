#pragma once

#include <QObject>

namespace tessarine::widgets::trackers {

// The focus timer's phase as other parts of the program see it. The timer's own counting, alerts and
// statistics live with the trackers widget; these three flags are what the desktop tint follows.
class PomodoroManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(bool isBreak READ isBreak NOTIFY isBreakChanged)
    Q_PROPERTY(bool isLongBreak READ isLongBreak NOTIFY isLongBreakChanged)

public:
    enum class Phase { work, shortBreak, longBreak };

    explicit PomodoroManager(QObject* parent = nullptr);

    static PomodoroManager& shared();

    // True while a phase counts down; false when paused, reset or never started.
    bool isRunning() const { return m_isRunning; }
    // True in the break and the long-break phase.
    bool isBreak() const { return m_phase != Phase::work; }
    // True only in the long-break phase.
    bool isLongBreak() const { return m_phase == Phase::longBreak; }
    Phase phase() const { return m_phase; }

    void setRunning(bool running);
    void setPhase(Phase phase);

signals:
    void isRunningChanged();
    void isBreakChanged();
    void isLongBreakChanged();

private:
    bool m_isRunning = false;
    Phase m_phase = Phase::work;
};

} // namespace tessarine::widgets::trackers
