#pragma once

#include "platform/clock/Clock.h"
#include "settings/FocusGroupManager.h"
#include "support/FakeAttention.h"
#include "widgets/trackers/PomodoroManager.h"

namespace tessarine::widgets::trackers::testing {

// The focus timer on doubles of its own, for tests that read or drive only its phase (the desktop
// tint, the strip). It shares the caller's preferences, notifications and settings store.
struct StandalonePomodoro {
    StandalonePomodoro(platform::UserDefaults& defaults, platform::NotificationCenter& center,
                       settings::WidgetSettingsStore& store)
        : focusGroups(defaults, center), engine({defaults, store, focusGroups, clock, sounds, alerts, activator, {}})
    {
    }

    settings::FocusGroupManager focusGroups;
    platform::FakeClock clock;
    tessarine::testing::FakeSoundPlayer sounds;
    tessarine::testing::FakeAlertPresenter alerts;
    tessarine::testing::FakeAppActivator activator;
    PomodoroManager engine;
};

} // namespace tessarine::widgets::trackers::testing
