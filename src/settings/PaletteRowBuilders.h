#pragma once

#include "settings/PaletteRows.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <functional>

namespace tessarine::settings {

// The rows of the widgets the palette lists by name, built from plain values and operations the
// widget modules read from their managers.

// The rows of the app launcher, git, music, habits and mood widgets. Each provider takes what it needs
// of the widget's manager as plain values and operations, read by the caller when the rows are built;
// an item's operation acts on the item it was read from.

// One favourite of the app launcher, as listed now. `id` is the favourite's UUID in upper case.
struct FavouriteCommandItem {
    QString id;
    QString name;
    std::function<void()> launch;
};

// The music controller: whether a player plays now, and the three playback commands.
struct MusicCommandOps {
    std::function<bool()> isPlaying;
    std::function<void()> togglePlayPause;
    std::function<void()> nextTrack;
    std::function<void()> previousTrack;
};

// The git manager's operations on the selected repository; they deal with a missing one themselves.
struct GitCommandOps {
    std::function<void()> stageAll;
    std::function<void()> push;
    std::function<void()> pull;
    std::function<void()> openRepo;
};

// One habit, whether it was done today, and the toggle of today's completion.
struct HabitCommandItem {
    QString id;
    QString name;
    bool doneToday = false;
    std::function<void()> toggleToday;
};

// One mood of the list and the check-in that logs it now.
struct MoodCommandItem {
    QString id;
    QString name;
    std::function<void()> select;
};

// "Launch <name>" per favourite whose name holds the filter.
QList<QuickCommand> appLauncherCommands(const QList<FavouriteCommandItem>& favourites, const QString& filter);
// Play (or Pause while playing), Next Track, Previous Track, those whose title holds the filter.
QList<QuickCommand> musicCommands(const MusicCommandOps& ops, const QString& filter);
// Stage All, Push, Pull, Open repo, those whose title holds the filter.
QList<QuickCommand> gitCommands(const GitCommandOps& ops, const QString& filter);
// Every habit when "habit"/"habits" begins with the filter, else those whose name holds it; done
// ones marked.
QList<QuickCommand> habitCommands(const QList<HabitCommandItem>& habits, const QString& filter);
// Every mood when "mood"/"moods" begins with the filter, else those whose name holds it; today's mood
// (`todaysMoodId`, empty for none) marked.
QList<QuickCommand> moodCommands(const QList<MoodCommandItem>& moods, const QString& todaysMoodId,
                                 const QString& filter);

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

// Helpers for a module's own rows: whether a field holds the (lower-case) filter, the first `count`
// characters the user sees with "…" when there were more, and an id in the rows' upper-case form.
bool rowFieldMatches(const QString& field, const QString& filter);
QString cutForRow(const QString& text, qsizetype count);
QString upperIdText(const QUuid& id);

} // namespace tessarine::settings
