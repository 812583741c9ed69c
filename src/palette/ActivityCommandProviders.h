#pragma once

#include "palette/QuickCommand.h"

#include <QList>
#include <QString>

#include <functional>

namespace tessarine::palette {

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

} // namespace tessarine::palette
