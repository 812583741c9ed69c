#pragma once

#include "palette/QuickCommandCatalogue.h"

#include <QHash>
#include <QString>

namespace tessarine::widgets::git {
class GitManager;
}
namespace tessarine::widgets::launcher {
class AppLauncherManager;
}
namespace tessarine::widgets::media {
class MusicController;
}
namespace tessarine::widgets::trackers {
class HabitManager;
class MoodManager;
} // namespace tessarine::widgets::trackers

namespace tessarine::app {

// The palette rows of the app launcher, git, music, habits and mood widgets over the given managers;
// each read happens when the rows are built, each action calls the manager when the row is picked.
palette::CommandProvider appLauncherProvider(widgets::launcher::AppLauncherManager& launcher);
// The first build of the rows polls the players once when no poll loop runs (the music widget is not
// on the strip), so the rows and their commands find the player that is playing or paused.
palette::CommandProvider musicProvider(widgets::media::MusicController& music);
palette::CommandProvider gitProvider(widgets::git::GitManager& git);
palette::CommandProvider habitProvider(widgets::trackers::HabitManager& habits);
palette::CommandProvider moodProvider(widgets::trackers::MoodManager& moods);

// The five over the program's shared managers, under their widget ids.
void addActivityProviders(QHash<QString, palette::CommandProvider>& providers);

// Recomputes an open palette's rows when the player starts or stops, or a habit or mood changes.
void watchActivitySources(palette::QuickCommandCatalogue& catalogue, widgets::media::MusicController& music,
                          widgets::trackers::HabitManager& habits, widgets::trackers::MoodManager& moods);
// The same over the shared managers.
void watchActivitySources(palette::QuickCommandCatalogue& catalogue);

} // namespace tessarine::app
