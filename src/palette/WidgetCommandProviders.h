#pragma once

#include "palette/QuickCommand.h"

#include <QList>

#include <functional>

namespace tessarine::palette {

// What the countdown timer's rows call (the timer manager's operations).
struct TimerCommandOps {
    std::function<void()> start;
    std::function<void()> pause;
    std::function<void()> reset;
    std::function<void(qint64 minutes)> setDuration;
};

// What the focus timer's rows call, and its three lengths in minutes as they are now.
struct PomodoroCommandOps {
    std::function<void()> start;
    std::function<void()> pause;
    std::function<void()> reset;
    std::function<void()> switchToWork;
    std::function<void()> switchToBreak;
    std::function<void()> switchToLongBreak;
    std::function<qint64()> workMinutes;
    std::function<qint64()> breakMinutes;
    std::function<qint64()> longBreakMinutes;
};

// Start, Pause and Reset always, then the presets (1 to 60 minutes) whose label or minutes hold the
// filter; a preset loads its length without starting.
QList<QuickCommand> timerCommands(const TimerCommandOps& ops, const QString& filter);
// The focus timer's six rows whose title holds the filter.
QList<QuickCommand> pomodoroCommands(const PomodoroCommandOps& ops, const QString& filter);

} // namespace tessarine::palette
