#pragma once

#include <functional>

namespace tessarine::settings {
class WidgetRegistrar;
class WidgetSettingsStore;
} // namespace tessarine::settings

namespace tessarine::widgets::trackers {

class PomodoroManager;
class TimerManager;

// The instances the registered views and pages use, asked for when a view is made (so a timer's
// engine is created when its first view is). The program's shared ones by default.
struct TrackersInstances {
    std::function<PomodoroManager&()> pomodoro;
    std::function<TimerManager&()> timer;
    std::function<settings::WidgetSettingsStore&()> store;

    static TrackersInstances shared();
};

// What the trackers offer the program at start: the focus timer's and the countdown's strip items,
// full views and preview snapshots, the focus timer's dashboard, and the countdown's hook for a new
// default length.
void registerTrackersWidgets(settings::WidgetRegistrar& registrar, TrackersInstances instances = TrackersInstances::shared());

} // namespace tessarine::widgets::trackers
