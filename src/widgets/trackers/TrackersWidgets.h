#pragma once

#include <functional>

namespace tessarine::settings {
class WidgetRegistrar;
class WidgetSettingsStore;
} // namespace tessarine::settings

namespace tessarine::widgets::trackers {

class HabitManager;
class MoodManager;
class PomodoroManager;
class TimerManager;

// The instances the registered views and pages use, asked for when a view is made (so a timer's
// engine is created when its first view is). The program's shared ones by default.
struct TrackersInstances {
    std::function<PomodoroManager&()> pomodoro;
    std::function<TimerManager&()> timer;
    std::function<settings::WidgetSettingsStore&()> store;
    std::function<HabitManager&()> habits;
    std::function<MoodManager&()> mood;

    static TrackersInstances shared();
};

// What the trackers offer the program at start: the strip items, full views and preview snapshots of
// the focus timer, the countdown, habits and mood; the three dashboards; the habits and mood settings
// pages; and the countdown's hook for a new default length.
void registerTrackersWidgets(settings::WidgetRegistrar& registrar, TrackersInstances instances = TrackersInstances::shared());

} // namespace tessarine::widgets::trackers
