/*
 * Drives the countdown timer from loading a length, through its ticks, to the alarm and the ways
 * of silencing it. Most tests call tick() by hand instead of waiting for real seconds, then
 * settle() to let queued work run, because the alarm and the reaction to joining the strip both
 * arrive on a later turn. Sounds, alerts and app activation go to the fixture's fakes, which
 * record what was asked of them and outlive the timers made in a test. The last two tests put up a
 * real message box instead and look for it among the application's windows.
 */
#include "TrackersFixture.h"
#include "widgets/trackers/TrackersSettings.h"

#include "platform/alerts/AlertPresenter.h"
#include "support/WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest/QTest>

#include <limits>

namespace tessarine::widgets::trackers::testing {
namespace {

class TimerManagerTest : public TrackersTest {
protected:
    // Finds the real alert by its object name among the visible top-level windows. Null means it
    // is not on screen, so callers poll this until the window has come up or check for null to see
    // that it has gone.
    static QMessageBox* shownAlertWindow()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QLatin1String("tessarineAlert") && window->isVisible())
                return qobject_cast<QMessageBox*>(window);
        }
        return nullptr;
    }

    // A stopped countdown with `seconds` left (the length in whole minutes, then ticked down).
    static void leave(TimerManager& timer, qint64 seconds)
    {
        // setDuration() takes whole minutes, so the seconds are rounded up and the surplus is
        // ticked away: 42 gives (42 + 59) / 60 = 1 minute and 18 ticks, 3600 gives 60 minutes and
        // no tick.
        timer.setDuration((seconds + 59) / 60);
        // setDuration() leaves the time of a running countdown alone, so the reset is what makes
        // sure the new length is loaded, whatever state the timer was in.
        timer.reset();
        timer.start();
        while (timer.secondsRemaining() > seconds)
            timer.tick();
        timer.pause();
    }

    // The timer learns of the change through a queued reaction, so a test must call settle()
    // before it looks at the result.
    void showTimerOnStrip(bool shown)
    {
        if (shown)
            focusGroups.addWidget(QStringLiteral("timer"));
        else
            focusGroups.removeWidget(QStringLiteral("timer"));
    }
};

TEST_F(TimerManagerTest, StartsAtTheDefaultLengthWithoutWritingIt)
{
    // The length and the place on the strip are set before the timer is made, because the test is
    // about what it picks up at construction: 7 minutes become 420 s.
    trackerSettings::timerDefaultMinutes.set(store, 7);
    showTimerOnStrip(true);
    auto timer = makeTimer();
    EXPECT_EQ(timer->targetSeconds(), 420);
    EXPECT_EQ(timer->secondsRemaining(), 420);
    EXPECT_FALSE(timer->isRunning());
    EXPECT_TRUE(timer->timerWasVisible());
    // The default is only read. The key appears once setDuration() runs or applyDefaultDuration()
    // reaches a stopped countdown, so an untouched timer leaves nothing stored.
    EXPECT_FALSE(defaults->contains(TimerManager::kTargetSecondsKey));
    EXPECT_EQ(TimerManager::timerPresetMinutes, (QList<qint64>{1, 5, 10, 15, 20, 25, 30, 45, 60}));
}

TEST_F(TimerManagerTest, ACountdownShowsZeroForATickThenRaisesTheAlarmOnTheNextTurn)
{
    auto timer = makeTimer();
    leave(*timer, 3);
    timer->start();
    QStringList shown{timer->menuBarTimeString()};
    // Three ticks take 3 s down to zero, and the timer still counts as running there, so that 0:00
    // is seen for a full second. The fourth tick, below, finds nothing left and ends the run.
    for (int i = 0; i < 3; ++i) {
        timer->tick();
        shown.append(timer->menuBarTimeString());
    }
    EXPECT_EQ(shown, (QStringList{"0:03", "0:02", "0:01", "0:00"}));
    EXPECT_TRUE(timer->isRunning());
    timer->tick();
    EXPECT_FALSE(timer->isRunning());
    EXPECT_FALSE(timer->isTickTimerActive());
    EXPECT_TRUE(alerts.shown.isEmpty()) << "the alarm runs after the tick has returned";
    // The tick only queued the alarm, and this turn of the event loop raises it.
    settle();
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.waiting(), 1);
    EXPECT_TRUE(timer->isAlarmActive());
    EXPECT_FALSE(timer->isRunning());

    // Finished: nothing starts until a length is loaded again.
    timer->start();
    EXPECT_FALSE(timer->isRunning());
    EXPECT_TRUE(timer->isAlarmActive());
    timer->reset();
    // leave() rounded 3 s up to a length of one minute, so the reset loads 60 s and not 3.
    EXPECT_EQ(timer->secondsRemaining(), 60);
    EXPECT_FALSE(timer->isAlarmActive()) << "a reset stops the alarm";
    EXPECT_EQ(alerts.withdrawn, 1);
    timer->start();
    EXPECT_TRUE(timer->isRunning());
}

TEST_F(TimerManagerTest, TheAlarmRepeatsItsSoundWhileTheAlertWaitsAndSilencesAtStop)
{
    // The wording follows the sound setting alone: with the sound on but missing from the theme,
    // the text still speaks of silencing the alarm, although nothing repeats.
    struct Case {
        const char* what;
        bool soundEnabled;
        bool soundExists;
        const char* informative;
        int expectedStarts;
    } cases[] = {
        {"sound on", true, true, "Your timer has finished. Click Stop to silence the alarm.", 1},
        {"sound off", false, true, "Your timer has finished.", 0},
        {"sound on, none in the theme", true, false, "Your timer has finished. Click Stop to silence the alarm.", 0},
    };
    for (const Case& c : cases) {
        trackerSettings::timerSoundEnabled.set(store, c.soundEnabled);
        sounds.available = c.soundExists ? QSet<QString>{TimerManager::kAlarmSound} : QSet<QString>{};
        // The fakes belong to the fixture and keep their records from one case to the next, so
        // they are cleared here for the exact counts below to hold.
        sounds.requests.clear();
        sounds.started.clear();
        sounds.stops.clear();
        alerts.shown.clear();
        activator.activations = 0;
        auto timer = makeTimer();
        // Called directly, the completion raises the alarm at once, with no countdown to run down
        // and no settle().
        timer->handleTimerCompletion();
        ASSERT_EQ(alerts.shown.size(), 1) << c.what;
        const platform::Alert& alert = alerts.shown.first();
        EXPECT_EQ(alert.messageText, QStringLiteral("Timer Complete"));
        EXPECT_EQ(alert.informativeText, QString::fromLatin1(c.informative)) << c.what;
        EXPECT_EQ(alert.style, platform::AlertStyle::warning);
        EXPECT_EQ(alert.buttons, QStringList{QStringLiteral("Stop")});
        EXPECT_EQ(activator.activations, 1);
        EXPECT_TRUE(timer->isAlarmActive()) << c.what;
        EXPECT_EQ(timer->isAlarmRepeating(), c.soundEnabled && c.soundExists) << c.what;
        // Three firings of the 1.2 s repeat while the user looks at the alert.
        for (int i = 0; timer->isAlarmRepeating() && i < 3; ++i)
            timer->repeatAlarmSound();
        // Answering the alert ends the alarm within the call, as the checks that follow run
        // without a turn of the event loop.
        ASSERT_TRUE(alerts.answer(0)) << c.what;
        EXPECT_FALSE(timer->isAlarmActive()) << c.what;
        EXPECT_EQ(sounds.started.size(), c.expectedStarts) << c.what;
        if (c.soundEnabled && c.soundExists) {
            // Asked at once, then at each repeat; still playing, so nothing new starts.
            EXPECT_EQ(sounds.requests, QStringList(4, TimerManager::kAlarmSound));
            EXPECT_EQ(sounds.stops, QStringList{TimerManager::kAlarmSound});
            EXPECT_FALSE(sounds.isPlaying(TimerManager::kAlarmSound));
        }
        EXPECT_FALSE(timer->isAlarmRepeating()) << c.what;
    }
}

TEST_F(TimerManagerTest, ARepeatAfterTheSoundEndedPlaysItAgain)
{
    auto timer = makeTimer();
    timer->handleTimerCompletion();
    // The sound from the completion is still playing, so this repeat starts nothing. Only the
    // repeat after finish() does, which makes two starts in all.
    timer->repeatAlarmSound();
    sounds.finish(TimerManager::kAlarmSound);
    timer->repeatAlarmSound();
    EXPECT_EQ(sounds.started, QStringList(2, TimerManager::kAlarmSound));
    alerts.answer(0);
}

// The alert may never be seen (a notification service that went away, or one that holds notifications
// back under do-not-disturb): the widget stops the alarm itself, and the alert goes with it.
TEST_F(TimerManagerTest, EveryWayTheWidgetStopsTheAlarmSilencesItAndTakesTheAlertAway)
{
    // Each way runs on a timer of its own whose alarm is already ringing, and all must leave the
    // same state behind.
    const struct {
        const char* what;
        std::function<void(TimerManager&)> act;
    } ways[] = {
        {"Stop", [](TimerManager& timer) { timer.stopAlarm(); }},
        {"Reset", [](TimerManager& timer) { timer.reset(); }},
        {"a preset",
         [](TimerManager& timer) {
             timer.setDuration(5);
             timer.reset();
         }},
        {"a start after the default length came back",
         [](TimerManager& timer) {
             // A finished countdown refuses start() until a length is loaded, so the default
             // length has to come back first.
             timer.applyDefaultDuration();
             timer.start();
         }},
    };
    for (const auto& way : ways) {
        // Cleared for each way, since the checks below ask for exactly one withdrawal and one stop
        // of the sound.
        alerts.withdrawn = 0;
        sounds.stops.clear();
        auto timer = makeTimer();
        timer->handleTimerCompletion();
        ASSERT_TRUE(timer->isAlarmActive()) << way.what;
        ASSERT_EQ(alerts.waiting(), 1);
        way.act(*timer);
        EXPECT_FALSE(timer->isAlarmActive()) << way.what;
        EXPECT_FALSE(timer->isAlarmRepeating()) << way.what;
        EXPECT_FALSE(sounds.isPlaying(TimerManager::kAlarmSound)) << way.what;
        EXPECT_EQ(sounds.stops, QStringList{TimerManager::kAlarmSound}) << way.what;
        EXPECT_EQ(alerts.waiting(), 0) << way.what;
        // A withdrawal is counted apart from an answer, so this shows that the widget took the
        // alert back and nobody clicked it.
        EXPECT_EQ(alerts.withdrawn, 1) << way.what;
    }

    // An alarm while the last one still rings replaces it.
    auto timer = makeTimer();
    timer->handleTimerCompletion();
    timer->handleTimerCompletion();
    // The second completion must take the first alert away. If it were left behind, two would
    // wait, and answering one would leave the other on screen.
    EXPECT_EQ(alerts.waiting(), 1);
    EXPECT_TRUE(timer->isAlarmActive());
    alerts.answer(0);
    EXPECT_FALSE(timer->isAlarmActive());
    EXPECT_FALSE(sounds.isPlaying(TimerManager::kAlarmSound));
}

TEST_F(TimerManagerTest, SetDurationHoldsMinutesWithinRangeAndSparesARunningCountdown)
{
    // Turning the largest number of minutes into seconds would overflow, so the length stops at
    // the last whole minute that fits: kMax / 60 is 153722867280912930 minutes, and the division
    // drops the 7 s left over. Zero and negative values are raised to one minute.
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    struct Case {
        qint64 minutes;
        qint64 seconds;
        const char* strip;
        const char* full;
    } cases[] = {
        {0, 60, "1:00", "01:00"},
        {-5, 60, "1:00", "01:00"},
        {90, 5400, "1:30:00", "90:00"},
        {kMax, kMax / 60 * 60, "2562047788015215:30:00", "153722867280912930:00"},
        {std::numeric_limits<qint64>::min(), 60, "1:00", "01:00"},
    };
    auto timer = makeTimer();
    for (const Case& c : cases) {
        timer->setDuration(c.minutes);
        EXPECT_EQ(timer->targetSeconds(), c.seconds) << c.minutes;
        // The timer is stopped throughout this loop, so the time left follows the target without a
        // reset.
        EXPECT_EQ(timer->secondsRemaining(), c.seconds) << c.minutes;
        EXPECT_EQ(defaults->integer(TimerManager::kTargetSecondsKey), c.seconds);
        EXPECT_EQ(timer->menuBarTimeString(), QString::fromLatin1(c.strip)) << c.minutes;
        EXPECT_EQ(timer->formattedTime(), QString::fromLatin1(c.full)) << c.minutes;
    }

    timer->setDuration(5);
    timer->start();
    timer->tick();
    // While counting, only the target and its stored value change. The 299 s left of the old 5
    // minutes run on until reset() stops the timer and loads the 600.
    timer->setDuration(10);
    EXPECT_EQ(timer->targetSeconds(), 600);
    EXPECT_EQ(defaults->integer(TimerManager::kTargetSecondsKey), 600);
    EXPECT_EQ(timer->secondsRemaining(), 299);
    EXPECT_TRUE(timer->isRunning());
    timer->reset();
    EXPECT_EQ(timer->secondsRemaining(), 600);
    EXPECT_FALSE(timer->isRunning());
}

TEST_F(TimerManagerTest, TimeTexts)
{
    // The two texts part at 3600 s: the strip turns to hours while the full text lets its minutes
    // grow. So 7199 s reads 1:59:59 on the strip and 119:59 in the full view.
    struct Case {
        qint64 seconds;
        const char* strip;
        const char* full;
    } cases[] = {
        {300, "5:00", "05:00"},     {59, "0:59", "00:59"},       {3599, "59:59", "59:59"},
        {3600, "1:00:00", "60:00"}, {7199, "1:59:59", "119:59"}, {7200, "2:00:00", "120:00"},
    };
    auto timer = makeTimer();
    for (const Case& c : cases) {
        leave(*timer, c.seconds);
        EXPECT_EQ(timer->menuBarTimeString(), QString::fromLatin1(c.strip));
        EXPECT_EQ(timer->formattedTime(), QString::fromLatin1(c.full));
    }
}

TEST_F(TimerManagerTest, TheDefaultLengthReachesOnlyAStoppedCountdown)
{
    auto timer = makeTimer();
    // Changed after the timer was made, so it still holds its 300 s, and applying the new default
    // while it runs neither loads nor stores anything.
    trackerSettings::timerDefaultMinutes.set(store, 12);
    timer->start();
    timer->applyDefaultDuration();
    EXPECT_EQ(timer->targetSeconds(), 300);
    EXPECT_FALSE(defaults->contains(TimerManager::kTargetSecondsKey));
    timer->pause();
    // Now that it is paused, the same call loads 12 minutes, or 720 s, and stores them.
    timer->applyDefaultDuration();
    EXPECT_EQ(timer->targetSeconds(), 720);
    EXPECT_EQ(timer->secondsRemaining(), 720);
    EXPECT_EQ(defaults->integer(TimerManager::kTargetSecondsKey), 720);
}

TEST_F(TimerManagerTest, JoiningTheStripResetsAStoppedCountdownOnTheNextTurn)
{
    trackerSettings::timerDefaultMinutes.set(store, 5);
    auto timer = makeTimer();
    ASSERT_FALSE(timer->timerWasVisible());
    leave(*timer, 120);

    showTimerOnStrip(true);
    EXPECT_EQ(timer->secondsRemaining(), 120) << "the reaction is queued";
    settle();
    // leave() had set the length itself to 2 minutes, so a plain reset would give 120 again. The
    // 300 shows that joining the strip loads the default length.
    EXPECT_EQ(timer->secondsRemaining(), 300);
    EXPECT_TRUE(timer->timerWasVisible());

    // Staying on the strip: no further reset.
    leave(*timer, 120);
    // The notice of a settings change alone must not reset anything: the timer compares its place
    // on the strip with the flag and finds no change.
    center.post(settings::tessarineWidgetSettingsDidChange);
    settle();
    EXPECT_EQ(timer->secondsRemaining(), 120);

    // Leaving and joining again while running: the countdown goes on, the flag follows.
    showTimerOnStrip(false);
    settle();
    EXPECT_FALSE(timer->timerWasVisible());
    // Started before it joins, because a running countdown must keep its time even though it comes
    // back onto the strip.
    timer->start();
    showTimerOnStrip(true);
    settle();
    EXPECT_EQ(timer->secondsRemaining(), 120);
    EXPECT_TRUE(timer->isRunning());
    EXPECT_TRUE(timer->timerWasVisible());
}

TEST_F(TimerManagerTest, AFocusTimerGroupSwitchReachesTheCountdownAfterThePhaseChange)
{
    store.setUseFocusGroups(true);
    trackerSettings::pomodoroBreakFocusGroupId.set(store, QStringLiteral("fg-play"));
    // The countdown belongs to the group of the break, so the switch to the break is what brings
    // it onto the strip.
    focusGroups.addWidget(QStringLiteral("timer"), QStringLiteral("fg-play"));
    focusGroups.activate(QStringLiteral("fg-work"));
    auto timer = makeTimer();
    auto pomodoro = makePomodoro();
    leave(*timer, 42);
    // No countdown shows -1, so the check below also fails if the signal never came.
    qint64 seenDuringSwitch = -1;
    QObject::connect(pomodoro.get(), &PomodoroManager::isBreakChanged,
                     [&] { seenDuringSwitch = timer->secondsRemaining(); });
    pomodoro->switchToBreak();
    EXPECT_EQ(focusGroups.activeFocusGroupId(), QStringLiteral("fg-play"));
    EXPECT_EQ(seenDuringSwitch, 42);
    EXPECT_EQ(timer->secondsRemaining(), 42);
    settle();
    // The queued reaction has now run and loaded the default 5 minutes, after everyone listening
    // to the phase change had seen the old time.
    EXPECT_EQ(timer->secondsRemaining(), 300);
}

// Both timers run on one beat, and the focus timer's phase ends on it. Its question, in a real window,
// waits unanswered while the countdown goes on counting on the same beat.
TEST_F(TimerManagerTest, ACountdownKeepsCountingWhileAFocusAlertWaits)
{
    platform::MessageBoxAlertPresenter window;
    // Declared before the two timers that hold a pointer to it, so that it is destroyed after
    // them.
    SecondTicker beat;
    trackerSettings::pomodoroWorkMinutes.set(store, 1);
    PomodoroManager pomodoro(
        PomodoroManager::Services{*defaults, store, focusGroups, clock, sounds, window, activator, {}, &beat});
    TimerManager timer(TimerManager::Services{*defaults, store, focusGroups, center, sounds, alerts, activator, &beat});
    // The focus phase is at 0:00: the next beat ends it.
    pomodoro.start();
    while (pomodoro.timeRemaining() > 0)
        pomodoro.tick();
    timer.setDuration(1);
    timer.reset();
    timer.start();
    // Should the alert hold the beat, it is answered after a while, so the test fails rather than hangs.
    QTimer release;
    release.setSingleShot(true);
    QObject::connect(&release, &QTimer::timeout, [] {
        if (QMessageBox* box = shownAlertWindow())
            box->buttons().constFirst()->click();
    });
    release.start(60000);

    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return pomodoro.isPhaseEndAlertShown(); }));
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return shownAlertWindow() != nullptr; }));
    // Read only once the window is up, so the two seconds asked for next must be counted while the
    // question is on screen.
    const qint64 atAlert = timer.secondsRemaining();
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return timer.secondsRemaining() <= atAlert - 2; }))
        << "the countdown stood at " << timer.secondsRemaining() << " s";
    EXPECT_TRUE(pomodoro.isPhaseEndAlertShown()) << "the focus alert is still unanswered";
    // A single-shot timer is inactive once it has fired, so this shows that the fallback click did
    // not end the wait.
    EXPECT_TRUE(release.isActive()) << "nobody had to answer it";
    EXPECT_TRUE(timer.isRunning());
}

TEST_F(TimerManagerTest, TheRealAlertIsStoppedByAClick)
{
    platform::MessageBoxAlertPresenter presenter;
    // No beat is handed over, as the completion is called directly and nothing has to tick.
    TimerManager timer(TimerManager::Services{*defaults, store, focusGroups, center, sounds, presenter, activator});
    timer.handleTimerCompletion();
    QMessageBox* box = nullptr;
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return (box = shownAlertWindow()) != nullptr; }));
    EXPECT_EQ(box->informativeText(), QStringLiteral("Your timer has finished. Click Stop to silence the alarm."));
    EXPECT_TRUE(sounds.isPlaying(TimerManager::kAlarmSound));
    QTest::mouseClick(box->buttons().constFirst(), Qt::LeftButton);
    EXPECT_FALSE(sounds.isPlaying(TimerManager::kAlarmSound));
    EXPECT_FALSE(timer.isAlarmRepeating());
    EXPECT_FALSE(timer.isAlarmActive());
    // The click silences the alarm at once, but the window is checked only after a turn of the
    // event loop.
    settle();
    EXPECT_EQ(shownAlertWindow(), nullptr);
}

} // namespace
} // namespace tessarine::widgets::trackers::testing
