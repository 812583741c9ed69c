// What a start keeps from launch whatever the strip shows: with the desktop tint on, the focus timer's
// engine, loaded from its module once the strip has shown, with its day check running. A process of
// its own: it maps the trackers module, which the module tests expect to find unloaded.

#include "app/WidgetModules.h"

#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "settings/FocusGroupManager.h"
#include "settings/WidgetSettingsManager.h"
#include "settings/WidgetSettingsStore.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"
#include "widgets/trackers/PomodoroManager.h"
#include "widgets/trackers/TrackersModule.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace tessarine::app {
namespace {

using widgets::trackers::PomodoroManager;
using widgets::trackers::TrackersModule;

class LaunchEnginesTest : public ::testing::Test {
protected:
    LaunchEnginesTest()
    {
        for (const QString& id : focusGroups.effectiveEnabledWidgetIds(store))
            focusGroups.removeWidget(id);
        focusGroups.addWidget(QStringLiteral("weather"));
    }

    settings::WidgetServices services() { return {*defaults, center, clock, http, store, widgetSettings, focusGroups}; }
    TrackersModule* trackers() { return store.findChild<TrackersModule*>(); }

    testing::TempHome home;
    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    platform::NotificationCenter center;
    platform::InMemorySecretStore secrets;
    // A minute before midnight.
    platform::FakeClock clock{QDateTime(QDate(2026, 3, 5), QTime(23, 59))};
    platform::HttpClient http;
    settings::WidgetSettingsStore store{*defaults, center, secrets};
    settings::WidgetSettingsManager widgetSettings{*defaults, center};
    settings::FocusGroupManager focusGroups{*defaults, center};
    WidgetModules modules{QStringLiteral(TESSARINE_TEST_MODULE_DIR), [this] { return services(); },
                          [](const settings::WidgetRegistrar&) {}};
};

TEST_F(LaunchEnginesTest, WithTheTintOnTheFocusTimersEngineRunsWithoutTheFocusTimerOnTheStrip)
{
    ASSERT_FALSE(focusGroups.effectiveEnabledWidgetIds(store).contains(QStringLiteral("pomodoro")));
    ASSERT_TRUE(store.pomodoroDesktopTint()) << "on by default";
    modules.scan();
    // The module is mapped on a worker: the GUI thread reads no library from disk for it.
    std::atomic<bool> mappedOnGuiThread = false;
    WidgetModules::setMappingHold([&mappedOnGuiThread](const QString&) {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            mappedOnGuiThread = true;
    });
    modules.loadLaunchEngines(store);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !modules.isLoadingInBackground(); }, 120000));
    WidgetModules::setMappingHold({});
    EXPECT_FALSE(mappedOnGuiThread);
    EXPECT_EQ(modules.loadedNames(), QStringList{QStringLiteral("trackers")});
    TrackersModule* module = trackers();
    ASSERT_NE(module, nullptr);
    ASSERT_TRUE(module->hasPomodoro()) << "the engine exists from launch";
    PomodoroManager& engine = module->pomodoro();
    EXPECT_TRUE(engine.isDayCheckScheduled());

    // Two cycles late in the evening; the first day check after midnight starts the new day at 0.
    engine.recordCompletedCycle();
    engine.recordCompletedCycle();
    EXPECT_EQ(engine.cyclesCompletedToday(), 2);
    clock.advanceSeconds(120);
    engine.checkDayRollover();
    EXPECT_EQ(engine.cyclesCompletedToday(), 0);
    EXPECT_EQ(defaults->integer(PomodoroManager::kCyclesCompletedTodayKey), 0);
    EXPECT_EQ(engine.cyclesForDay(QStringLiteral("2026-03-05")), 2);
}

TEST_F(LaunchEnginesTest, WithTheTintOffNothingLoadsBeforeItIsNeeded)
{
    store.setPomodoroDesktopTint(false);
    modules.scan();
    modules.loadLaunchEngines(store);
    EXPECT_FALSE(modules.isLoadingInBackground());
    EXPECT_TRUE(modules.loadedNames().isEmpty());
    EXPECT_EQ(trackers(), nullptr);
}

} // namespace
} // namespace tessarine::app
