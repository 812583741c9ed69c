/*
 * Checks that the four trackers are reachable through the widget catalogue and that their engines
 * are wired to what gets built. The fixture creates the engines, hands them to the module
 * belonging to its services, and then lets the registration fill a registrar with factories.
 * Dashboards and settings pages are built straight from that registrar, while the catalogue can
 * only build views after a test has copied them over with registerWidgetViews(). Those copies live
 * outside the fixture and are cleared when it is destroyed. Further tests cover the module's
 * lifetime, which ends with its store, and the beat that two timers can share.
 */
#include "TrackersFixture.h"

#include "platform/net/HttpClient.h"
#include "settings/WidgetCatalogue.h"
#include "settings/WidgetRegistrar.h"
#include "settings/WidgetSettingsManager.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"
#include "widgets/trackers/HabitManager.h"
#include "widgets/trackers/HabitsDashboardView.h"
#include "widgets/trackers/HabitsMenuBarView.h"
#include "widgets/trackers/HabitsSettingsPage.h"
#include "widgets/trackers/HabitsWidgetView.h"
#include "widgets/trackers/MoodDashboardView.h"
#include "widgets/trackers/MoodManager.h"
#include "widgets/trackers/MoodSettingsPage.h"
#include "widgets/trackers/MoodWidgetView.h"
#include "widgets/trackers/PomodoroDashboardView.h"
#include "widgets/trackers/PomodoroMenuBarView.h"
#include "widgets/trackers/PomodoroWidgetView.h"
#include "widgets/trackers/TimerMenuBarView.h"
#include "widgets/trackers/TimerSettingsPage.h"
#include "widgets/trackers/TimerWidgetView.h"
#include "widgets/trackers/TrackersModule.h"
#include "widgets/trackers/TrackersWidgets.h"
#include "widgets/trackers/TrackersSettings.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>

#include <memory>

namespace tessarine::widgets::trackers::testing {
namespace {

class TrackersRegistrationTest : public TrackersTest {
protected:
    // Hands over the engines before registering the widgets, so each factory finds its engine in
    // the module whenever a test calls it. Later forServices() calls with the same services return
    // this same module.
    TrackersRegistrationTest()
    {
        pomodoro = makePomodoro();
        timer = makeTimer();
        habits = std::make_unique<HabitManager>(*defaults, store, clock);
        // The icon folder lies under the fixture's own home object, which is declared before the
        // mood engine and therefore outlives it.
        mood = std::make_unique<MoodManager>(*defaults, clock, home.dataHome() + QStringLiteral("/MoodIcons"));
        TrackersModule& module = TrackersModule::forServices(services);
        module.usePomodoro(*pomodoro);
        module.useTimer(*timer);
        module.useHabits(*habits);
        module.useMood(*mood);
        registerTrackersWidgets(registrar, services);
    }
    // View registrations are global to the program. Without the reset, the next test would find
    // factories that belong to this fixture's destroyed services.
    ~TrackersRegistrationTest() override { settings::resetWidgetViewRegistrations(); }

    platform::HttpClient http;
    settings::WidgetSettingsManager widgetSettings{*defaults, center};
    // Built from the members above it, so http and widgetSettings have to stay declared ahead of
    // it.
    settings::WidgetServices services{*defaults, center, clock, http, store, widgetSettings, focusGroups};
    std::unique_ptr<PomodoroManager> pomodoro;
    std::unique_ptr<TimerManager> timer;
    tessarine::testing::TempHome home;
    std::unique_ptr<HabitManager> habits;
    std::unique_ptr<MoodManager> mood;
    settings::WidgetRegistrar registrar;
};

TEST_F(TrackersRegistrationTest, BothCatalogueRowsGetTheirStripItemsFullViewsAndPreviewSnapshots)
{
    const auto& catalogue = settings::widgetCatalogue();
    // Stops the test here if the rows are missing, since the lines below index them directly.
    ASSERT_GE(catalogue.size(), 2u);
    EXPECT_EQ(catalogue.at(0).id(), QStringLiteral("pomodoro"));
    EXPECT_EQ(catalogue.at(0).name(), QStringLiteral("Pomodoro"));
    EXPECT_EQ(catalogue.at(0).icon(), QStringLiteral("hourglass"));
    EXPECT_EQ(catalogue.at(0).description(), QStringLiteral("Focus timer with work/break cycles"));
    EXPECT_EQ(catalogue.at(1).id(), QStringLiteral("timer"));
    EXPECT_EQ(catalogue.at(1).name(), QStringLiteral("Timer"));
    EXPECT_EQ(catalogue.at(1).icon(), QStringLiteral("timer"));
    EXPECT_EQ(catalogue.at(1).description(), QStringLiteral("Set a countdown timer"));

    // The registrar has only collected the factories so far. This copies them to the catalogue,
    // whose rows build the views below.
    for (auto it = registrar.views().cbegin(); it != registrar.views().cend(); ++it)
        settings::registerWidgetViews(it.key(), it.value());
    const auto focus = settings::widgetForId(QStringLiteral("pomodoro"));
    const auto countdown = settings::widgetForId(QStringLiteral("timer"));
    ASSERT_TRUE(focus && countdown);

    // The widgets are made without a parent, so the unique pointers own them and delete them at
    // the end of the test.
    std::unique_ptr<QWidget> focusItem(focus->makeMenuBarView());
    std::unique_ptr<QWidget> focusSnapshot(focus->makeMenuBarSnapshotView());
    std::unique_ptr<QWidget> focusView(focus->makeView());
    auto* item = qobject_cast<PomodoroMenuBarView*>(focusItem.get());
    auto* snapshot = qobject_cast<PomodoroMenuBarView*>(focusSnapshot.get());
    ASSERT_TRUE(item && snapshot);
    // Both factories yield the same class; the preview flag is what sets a snapshot apart from the
    // live strip item.
    EXPECT_FALSE(item->isPreview());
    EXPECT_TRUE(snapshot->isPreview());
    EXPECT_NE(qobject_cast<PomodoroWidgetView*>(focusView.get()), nullptr);

    std::unique_ptr<QWidget> countdownItem(countdown->makeMenuBarView());
    std::unique_ptr<QWidget> countdownSnapshot(countdown->makeMenuBarSnapshotView());
    std::unique_ptr<QWidget> countdownView(countdown->makeView());
    ASSERT_NE(qobject_cast<TimerMenuBarView*>(countdownItem.get()), nullptr);
    ASSERT_NE(qobject_cast<TimerMenuBarView*>(countdownSnapshot.get()), nullptr);
    EXPECT_DOUBLE_EQ(qobject_cast<TimerMenuBarView*>(countdownSnapshot.get())->scale(), 1.0);
    EXPECT_NE(qobject_cast<TimerWidgetView*>(countdownView.get()), nullptr);
}

TEST_F(TrackersRegistrationTest, TheDashboardAndTheTimerPageReachTheEngines)
{
    EXPECT_TRUE(registrar.dashboards().contains(QStringLiteral("pomodoro")));
    // Recorded before the dashboard is built, so the chart's last entry can only show 1 if the
    // dashboard reads this very engine.
    pomodoro->recordCompletedCycle();
    std::unique_ptr<QWidget> page(registrar.dashboards().value(QStringLiteral("pomodoro"))(services, nullptr));
    auto* dashboard = qobject_cast<PomodoroDashboardView*>(page.get());
    ASSERT_NE(dashboard, nullptr);
    EXPECT_EQ(dashboard->chart()->data().last().count, 1);

    // The countdown's page hands a new default length to the stopped countdown, and only while it is open.
    std::unique_ptr<QWidget> timerPage(registrar.settingsPages().value(QStringLiteral("timer"))(services, nullptr));
    ASSERT_NE(qobject_cast<TimerSettingsPage*>(timerPage.get()), nullptr);
    trackerSettings::timerDefaultMinutes.set(store, 25);
    // 25 minutes are 25 * 60 = 1500 seconds. The stopped countdown takes them over at once and
    // also persists them as its target.
    EXPECT_EQ(timer->secondsRemaining(), 1500);
    EXPECT_EQ(defaults->integer(TimerManager::kTargetSecondsKey), 1500);
    // With the page gone, nothing passes the setting on: 10 minutes would be 600 seconds, but the
    // countdown stays at 1500.
    timerPage.reset();
    trackerSettings::timerDefaultMinutes.set(store, 10);
    EXPECT_EQ(timer->secondsRemaining(), 1500);
}

TEST_F(TrackersRegistrationTest, OneModulePerStoreGoesWithItsStore)
{
    TrackersModule& module = TrackersModule::forServices(services);
    // Compares addresses, because a second module for the same services would not know the engines
    // handed over in the constructor.
    EXPECT_EQ(&TrackersModule::forServices(services), &module);
    EXPECT_EQ(&module.pomodoro(), pomodoro.get());

    // Another store (another program's preferences) gets a module of its own, gone with the store.
    platform::NotificationCenter otherCenter;
    // Held by pointer so that the test can destroy this store while the fixture's own store lives
    // on.
    auto otherStore = std::make_unique<settings::WidgetSettingsStore>(*defaults, otherCenter, secrets);
    settings::WidgetServices other{*defaults, otherCenter, clock, http, *otherStore, widgetSettings, focusGroups};
    // A QPointer turns null when its object is deleted, so the module's end can be observed
    // without touching freed memory.
    QPointer<TrackersModule> otherModule = &TrackersModule::forServices(other);
    EXPECT_NE(otherModule.data(), &module);
    otherStore.reset();
    EXPECT_TRUE(otherModule.isNull());
}

TEST_F(TrackersRegistrationTest, BothTimersRunOnOneBeat)
{
    // Declared before both timers, so it is destroyed after them and they can still leave it.
    SecondTicker ticker;
    // New engines are made here because the fixture's own were created without a ticker and do not
    // share one.
    auto focus = makePomodoro(&ticker);
    auto countdown = makeTimer(&ticker);
    // A timer joins the ticker when it is constructed, not when it starts. Two idle runners are
    // therefore counted while the beat itself rests.
    EXPECT_EQ(ticker.runnerCount(), 2);
    EXPECT_FALSE(ticker.isBeating());

    focus->start();
    countdown->start();
    EXPECT_TRUE(ticker.isBeating());
    EXPECT_TRUE(focus->isTickTimerActive() && countdown->isTickTimerActive());
    // No event loop runs between these readings and the wait, so no beat can slip in and spoil the
    // difference of one.
    const qint64 focusLeft = focus->timeRemaining();
    const qint64 countdownLeft = countdown->secondsRemaining();
    QSignalSpy beat(countdown.get(), &TimerManager::secondsRemainingChanged);
    // Waits for a real beat, up to a fixed bound. The countdown's signal serves as the cue for
    // checking both timers.
    ASSERT_TRUE(beat.wait(tessarine::testing::kEventBoundMs));
    EXPECT_EQ(countdown->secondsRemaining(), countdownLeft - 1);
    EXPECT_EQ(focus->timeRemaining(), focusLeft - 1) << "one beat moves both";

    // A paused timer stays registered, but it no longer keeps the beat going on its own.
    focus->pause();
    EXPECT_TRUE(ticker.isBeating()) << "the countdown still runs";
    // Destroys the countdown while it is running. The paused focus timer remains as the single
    // runner, and since it needs no beat, the ticker has to stop.
    countdown.reset();
    EXPECT_EQ(ticker.runnerCount(), 1);
    EXPECT_FALSE(ticker.isBeating()) << "a destroyed timer leaves the beat";
}

TEST_F(TrackersRegistrationTest, HabitsAndMoodGetTheirViewsDashboardsAndSettingsPages)
{
    for (auto it = registrar.views().cbegin(); it != registrar.views().cend(); ++it)
        settings::registerWidgetViews(it.key(), it.value());
    const auto habitsRow = settings::widgetForId(QStringLiteral("habits"));
    const auto moodRow = settings::widgetForId(QStringLiteral("mood"));
    ASSERT_TRUE(habitsRow && moodRow);
    EXPECT_EQ(habitsRow->icon(), QStringLiteral("heart"));
    EXPECT_EQ(moodRow->description(), QStringLiteral("Quick mood tracking with icons"));

    std::unique_ptr<QWidget> habitsItem(habitsRow->makeMenuBarView());
    std::unique_ptr<QWidget> habitsSnapshot(habitsRow->makeMenuBarSnapshotView());
    std::unique_ptr<QWidget> habitsView(habitsRow->makeView());
    ASSERT_NE(qobject_cast<HabitsMenuBarView*>(habitsItem.get()), nullptr);
    ASSERT_NE(qobject_cast<HabitsMenuBarView*>(habitsSnapshot.get()), nullptr);
    // Only the live strip item listens for right clicks; the snapshot has no monitor at all.
    EXPECT_NE(qobject_cast<HabitsMenuBarView*>(habitsItem.get())->rightClickMonitor(), nullptr);
    EXPECT_EQ(qobject_cast<HabitsMenuBarView*>(habitsSnapshot.get())->rightClickMonitor(), nullptr);
    auto* habitsFull = qobject_cast<HabitsWidgetView*>(habitsView.get());
    ASSERT_NE(habitsFull, nullptr);
    // A view made through the catalogue starts with the option to show all habits switched off.
    EXPECT_FALSE(habitsFull->showAllHabits());

    // Set before the views are built, so the live item comes out at scale 2 while the snapshot
    // ignores the setting and stays at 1.
    store.setTessarineMenuBarScale(2);
    std::unique_ptr<QWidget> moodItem(moodRow->makeMenuBarView());
    std::unique_ptr<QWidget> moodSnapshot(moodRow->makeMenuBarSnapshotView());
    std::unique_ptr<QWidget> moodView(moodRow->makeView());
    ASSERT_NE(qobject_cast<MoodMenuBarView*>(moodItem.get()), nullptr);
    EXPECT_DOUBLE_EQ(qobject_cast<MoodMenuBarView*>(moodItem.get())->scale(), 2.0);
    EXPECT_DOUBLE_EQ(qobject_cast<MoodMenuBarView*>(moodSnapshot.get())->scale(), 1.0);
    EXPECT_NE(qobject_cast<MoodWidgetView*>(moodView.get()), nullptr);

    // The dashboard and page factories take the services and a parent. With a null parent,
    // ownership rests with the unique pointers.
    std::unique_ptr<QWidget> habitsDashboard(registrar.dashboards().value(QStringLiteral("habits"))(services, nullptr));
    std::unique_ptr<QWidget> moodDashboard(registrar.dashboards().value(QStringLiteral("mood"))(services, nullptr));
    std::unique_ptr<QWidget> habitsPage(registrar.settingsPages().value(QStringLiteral("habits"))(services, nullptr));
    std::unique_ptr<QWidget> moodPage(registrar.settingsPages().value(QStringLiteral("mood"))(services, nullptr));
    EXPECT_NE(qobject_cast<HabitsDashboardView*>(habitsDashboard.get()), nullptr);
    EXPECT_NE(qobject_cast<MoodDashboardView*>(moodDashboard.get()), nullptr);
    EXPECT_NE(qobject_cast<HabitsSettingsPage*>(habitsPage.get()), nullptr);
    EXPECT_NE(qobject_cast<MoodSettingsPage*>(moodPage.get()), nullptr);
}

// A desktop user clicks: no page, dashboard or view of the folder speaks of tapping.
TEST_F(TrackersRegistrationTest, EveryPageAndViewSpeaksOfClickingNotTapping)
{
    // Collects one widget from each registered factory, so a tracker added to the registration
    // later is covered without changing this test.
    std::vector<std::unique_ptr<QWidget>> built;
    for (auto it = registrar.settingsPages().cbegin(); it != registrar.settingsPages().cend(); ++it)
        built.emplace_back(it.value()(services, nullptr));
    for (auto it = registrar.dashboards().cbegin(); it != registrar.dashboards().cend(); ++it)
        built.emplace_back(it.value()(services, nullptr));
    // Takes only the full views; the menu bar items and their snapshots are not examined.
    for (auto it = registrar.views().cbegin(); it != registrar.views().cend(); ++it)
        built.emplace_back(it.value().makeView(nullptr));
    // A lower bound, so that empty factory maps cannot let the test pass without checking
    // anything.
    ASSERT_GE(built.size(), 8u);
    // Matches whole words in any case: "Tap here" is caught, while "tape" is not. "Tapped" is not
    // in the list either.
    static const QRegularExpression touchWords(QStringLiteral("\\b(tap|tapping|taps)\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
    int texts = 0;
    for (const auto& widget : built) {
        ASSERT_NE(widget, nullptr);
        QList<QWidget*> all = widget->findChildren<QWidget*>();
        // findChildren() returns all descendants but not the widget itself, whose own tooltip and
        // name count too.
        all.append(widget.get());
        for (QWidget* child : std::as_const(all)) {
            // Tooltip and accessible name are read from every widget, visible text only from
            // labels and buttons. Other text, such as a field's placeholder, is not looked at.
            QStringList shown{child->toolTip(), child->accessibleName()};
            if (auto* label = qobject_cast<QLabel*>(child))
                shown.append(label->text());
            if (auto* button = qobject_cast<QAbstractButton*>(child))
                shown.append(button->text());
            for (const QString& text : std::as_const(shown)) {
                // Adds one for each text that is not empty, since empty ones match nothing and
                // prove nothing.
                texts += !text.isEmpty();
                EXPECT_FALSE(touchWords.match(text).hasMatch()) << text.toStdString();
            }
        }
    }
    // Guards against a hollow pass in which the widgets were built but hardly any text was found
    // to check.
    EXPECT_GT(texts, 20);
}

} // namespace
} // namespace tessarine::widgets::trackers::testing
