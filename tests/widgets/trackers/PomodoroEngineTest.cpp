/*
 * Checks how PomodoroManager keeps time, counts cycles and stores them, by driving it by hand: a
 * test writes lengths to the settings store, builds a manager, then calls tick() or
 * checkDayRollover() where a timer would. The time of day comes from the fixture's clock, which
 * the tests set, so midnight can be crossed in one line. What the manager persists is read back
 * through the defaults it writes to. Stored values generally go in before the manager is built,
 * because construction loads the first phase length and today's count.
 */
#include "TrackersFixture.h"
#include "widgets/trackers/TrackersSettings.h"

#include "platform/defaults/FilePreferencesStorage.h"
#include "support/TempHome.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <limits>

namespace tessarine::widgets::trackers::testing {
namespace {

using Format = PomodoroManager::TimeFormat;

// Adds a raw look at the stored counts and a fast-forward for the timer to what the base fixture
// provides.
class PomodoroEngineTest : public TrackersTest {
protected:
    // Parses the bytes in the defaults directly instead of asking the manager, so a test sees what
    // was really written. A missing key or text that does not parse yields an empty object.
    QJsonObject storedCounts() const
    {
        return QJsonDocument::fromJson(defaults->data(PomodoroManager::kCyclesByDateKey).value_or(QByteArray()))
            .object();
    }
    // Ticks n times, as the one-second timer would.
    static void ticks(PomodoroManager& manager, int n)
    {
        for (int i = 0; i < n; ++i)
            manager.tick();
    }
};

TEST_F(PomodoroEngineTest, OperationsMoveBetweenPhasesWithTheirLengths)
{
    trackerSettings::pomodoroWorkMinutes.set(store, 25);
    trackerSettings::pomodoroBreakMinutes.set(store, 5);
    trackerSettings::pomodoroLongBreakMinutes.set(store, 30);
    auto pomodoro = makePomodoro();
    EXPECT_EQ(pomodoro->timeRemaining(), 1500);
    EXPECT_FALSE(pomodoro->isRunning());
    EXPECT_EQ(pomodoro->phase(), PomodoroManager::Phase::work);

    pomodoro->start();
    EXPECT_TRUE(pomodoro->isRunning());
    EXPECT_TRUE(pomodoro->isTickTimerActive());
    ticks(*pomodoro, 2);
    pomodoro->pause();
    EXPECT_FALSE(pomodoro->isTickTimerActive());
    EXPECT_EQ(pomodoro->timeRemaining(), 1498);
    // Pause then start resumes from what was left.
    pomodoro->start();
    ticks(*pomodoro, 1);
    EXPECT_EQ(pomodoro->timeRemaining(), 1497);

    // The rows are applied to the same manager in turn, so their order matters: reset follows
    // switchToLongBreak to show that it refills the current phase (1800) and does not fall back to
    // work.
    struct Step {
        void (PomodoroManager::*operation)();
        PomodoroManager::Phase phase;
        bool isBreak, isLongBreak;
        qint64 remaining;
    } steps[] = {
        {&PomodoroManager::switchToBreak, PomodoroManager::Phase::shortBreak, true, false, 300},
        {&PomodoroManager::switchToLongBreak, PomodoroManager::Phase::longBreak, true, true, 1800},
        {&PomodoroManager::reset, PomodoroManager::Phase::longBreak, true, true, 1800},
        {&PomodoroManager::switchToWork, PomodoroManager::Phase::work, false, false, 1500},
    };
    for (const Step& step : steps) {
        pomodoro->start();
        // Three ticks take the remainder off its full length, so a full value afterwards proves
        // that the operation reloaded it. In the reset row 1800 falls to 1797 before reset brings
        // it back.
        ticks(*pomodoro, 3);
        (pomodoro.get()->*step.operation)();
        EXPECT_EQ(pomodoro->phase(), step.phase);
        EXPECT_EQ(pomodoro->isBreak(), step.isBreak);
        EXPECT_EQ(pomodoro->isLongBreak(), step.isLongBreak);
        EXPECT_EQ(pomodoro->timeRemaining(), step.remaining);
        EXPECT_FALSE(pomodoro->isRunning());
    }
    // Manual switches count nothing.
    EXPECT_EQ(pomodoro->cyclesCompleted(), 0);
    EXPECT_EQ(pomodoro->cyclesCompletedToday(), 0);
    EXPECT_TRUE(alerts.shown.isEmpty());
}

TEST_F(PomodoroEngineTest, APhaseShowsZeroForOneTickAndEndsOnTheNext)
{
    trackerSettings::pomodoroWorkMinutes.set(store, 1);
    auto pomodoro = makePomodoro();
    alerts.answers = {1}; // "Skip break"
    pomodoro->start();
    // One minute is 60 ticks. The 60th brings the remainder to 0 and leaves the timer running, so
    // zero can be shown for a second; the 61st ends the phase.
    ticks(*pomodoro, 60);
    EXPECT_EQ(pomodoro->timeRemaining(), 0);
    EXPECT_TRUE(pomodoro->isRunning());
    EXPECT_TRUE(alerts.shown.isEmpty());
    pomodoro->tick();
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(sounds.started, QStringList{QStringLiteral("complete")});
    EXPECT_EQ(activator.activations, 1);
}

TEST_F(PomodoroEngineTest, AZeroOrNegativeLengthDoesNotStart)
{
    // A new manager per length, because the first remainder is taken at construction. With 0 or -3
    // minutes there is nothing to count down, so start() must leave both the running flag and the
    // tick timer off.
    for (qint64 minutes : {0, -3}) {
        trackerSettings::pomodoroWorkMinutes.set(store, minutes);
        auto pomodoro = makePomodoro();
        pomodoro->start();
        EXPECT_FALSE(pomodoro->isRunning()) << minutes;
        EXPECT_FALSE(pomodoro->isTickTimerActive());
        EXPECT_EQ(pomodoro->remainingFraction(), 0.0);
    }
}

TEST_F(PomodoroEngineTest, LengthEditsReachAStoppedTimerOnlyWhenAsked)
{
    auto pomodoro = makePomodoro();
    pomodoro->start();
    ticks(*pomodoro, 10);
    trackerSettings::pomodoroWorkMinutes.set(store, 50);
    EXPECT_EQ(pomodoro->timeRemaining(), 1490);
    pomodoro->syncDurationIfIdle();
    EXPECT_EQ(pomodoro->timeRemaining(), 1490) << "a running timer keeps its remainder";
    pomodoro->pause();
    pomodoro->syncDurationIfIdle();
    // Once paused, the sync replaces the remainder by the whole new length, 50 * 60 = 3000; the
    // ten seconds already spent are not carried over.
    EXPECT_EQ(pomodoro->timeRemaining(), 3000);
    trackerSettings::pomodoroWorkMinutes.set(store, 10);
    pomodoro->reset();
    EXPECT_EQ(pomodoro->timeRemaining(), 600);
}

TEST_F(PomodoroEngineTest, TimeTextsAndFraction)
{
    struct Case {
        qint64 seconds;
        const char* padded;
        const char* unpadded;
    } cases[] = {
        {1500, "25:00", "25:00"}, {65, "01:05", "1:05"},    {59, "00:59", "0:59"},
        {9, "00:09", "0:09"},     {3600, "60:00", "60:00"}, {5400, "90:00", "90:00"},
    };
    for (const Case& c : cases) {
        // Reaches an exact remainder through real ticks: the length is the next whole minute above
        // the target, and the ticks remove the surplus. For 65 that is 2 minutes = 120 seconds
        // less 55 ticks; for 1500, where the surplus is a full minute, 26 minutes less 60 ticks.
        trackerSettings::pomodoroWorkMinutes.set(store, c.seconds / 60 + 1);
        auto pomodoro = makePomodoro();
        pomodoro->start();
        ticks(*pomodoro, int(60 - c.seconds % 60));
        ASSERT_EQ(pomodoro->timeRemaining(), c.seconds);
        EXPECT_EQ(pomodoro->formattedTime(Format::padded), QString::fromLatin1(c.padded));
        EXPECT_EQ(pomodoro->formattedTime(Format::unpadded), QString::fromLatin1(c.unpadded));
    }

    trackerSettings::pomodoroWorkMinutes.set(store, 1);
    auto pomodoro = makePomodoro();
    EXPECT_DOUBLE_EQ(pomodoro->remainingFraction(), 1.0);
    pomodoro->start();
    ticks(*pomodoro, 15);
    EXPECT_DOUBLE_EQ(pomodoro->remainingFraction(), 0.75);
    pomodoro->pause();
    pomodoro->switchToLongBreak();
    // The length is shortened after the switch has loaded the remainder, and nothing syncs the
    // two. Plain division by the new 60 seconds would exceed 1, so the result has to be held at
    // 1.0.
    trackerSettings::pomodoroLongBreakMinutes.set(store, 1);
    EXPECT_DOUBLE_EQ(pomodoro->remainingFraction(), 1.0);
    pomodoro->switchToWork();
    // Time left beyond a shortened length reads full, not more; a length below a second reads empty.
    trackerSettings::pomodoroWorkMinutes.set(store, 0);
    EXPECT_DOUBLE_EQ(pomodoro->remainingFraction(), 0.0);
}

TEST_F(PomodoroEngineTest, HugeMinuteSettingsSaturateInsteadOfOverflowing)
{
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    // This many minutes times 60 does not fit in a qint64, so the seconds stay at the maximum. The
    // minimum, set for the break, saturates at the other end and stays negative, which is why
    // start() refuses it below.
    trackerSettings::pomodoroWorkMinutes.set(store, kMax);
    trackerSettings::pomodoroBreakMinutes.set(store, std::numeric_limits<qint64>::min());
    trackerSettings::pomodoroAddMinutes.set(store, kMax / 2);
    auto pomodoro = makePomodoro();
    EXPECT_EQ(pomodoro->workDuration(), kMax);
    EXPECT_EQ(pomodoro->breakDuration(), std::numeric_limits<qint64>::min());
    EXPECT_EQ(pomodoro->timeRemaining(), kMax);
    // 9223372036854775807 seconds is 153722867280912930 whole minutes and 7 seconds, so the
    // minutes must not pass through a narrower type on their way to the text.
    EXPECT_EQ(pomodoro->formattedTime(Format::padded), QStringLiteral("153722867280912930:07"));
    pomodoro->switchToBreak();
    pomodoro->start();
    EXPECT_FALSE(pomodoro->isRunning());
}

TEST_F(PomodoroEngineTest, ACycleIsCountedForTodayAndStored)
{
    auto pomodoro = makePomodoro();
    QSignalSpy todayChanged(pomodoro.get(), &PomodoroManager::cyclesCompletedTodayChanged);
    pomodoro->recordCompletedCycle();
    pomodoro->recordCompletedCycle();
    EXPECT_EQ(pomodoro->cyclesCompletedToday(), 2);
    EXPECT_EQ(todayChanged.count(), 2);
    // A cycle updates three entries that belong together: the running number, the time of the last
    // cycle, which tells what day that number belongs to, and the per-day map. A later start
    // relies on the stamp to decide whether the number still means today.
    EXPECT_EQ(defaults->integer(PomodoroManager::kCyclesCompletedTodayKey), 2);
    EXPECT_EQ(defaults->date(PomodoroManager::kLastCycleDateKey), clock.now());
    EXPECT_EQ(storedCounts(), (QJsonObject{{QStringLiteral("2026-03-05"), 2}}));
    EXPECT_EQ(pomodoro->cyclesForDay(QStringLiteral("2026-03-05")), 2);
    EXPECT_EQ(pomodoro->cyclesForDay(QStringLiteral("2026-03-01")), 0);
}

TEST_F(PomodoroEngineTest, AStartOnANewDayShowsYesterdayFromTheArchiveAndTheFirstCheckRollsOver)
{
    const QDateTime yesterdayEvening(QDate(2026, 3, 4), QTime(22, 15));
    // The stamp dates the stored 3 to the evening before, while the fixture's clock stands on
    // 2026-03-05. Construction must therefore show 0 for today instead of taking the number over.
    defaults->setDate(PomodoroManager::kLastCycleDateKey, yesterdayEvening);
    defaults->setInteger(PomodoroManager::kCyclesCompletedTodayKey, 3);
    defaults->setData(PomodoroManager::kCyclesByDateKey, R"({"2026-03-04":3,"2026-02-27":6})");

    auto pomodoro = makePomodoro();
    EXPECT_EQ(pomodoro->cyclesCompletedToday(), 0);
    EXPECT_EQ(pomodoro->cyclesForDay(QStringLiteral("2026-03-04")), 3);
    EXPECT_EQ(pomodoro->cyclesForDay(QStringLiteral("2026-02-27")), 6);
    // Nothing is archived or stamped at start; the first check, a minute later, does it.
    EXPECT_EQ(defaults->integer(PomodoroManager::kCyclesCompletedTodayKey), 3);
    clock.advanceSeconds(60);
    pomodoro->checkDayRollover();
    EXPECT_EQ(defaults->integer(PomodoroManager::kCyclesCompletedTodayKey), 0);
    EXPECT_EQ(defaults->date(PomodoroManager::kLastCycleDateKey), clock.now());
    // The archive already held 3 for this day. The roll-over must leave it at 3; adding the
    // running count to it would give 6.
    EXPECT_EQ(storedCounts().value(QStringLiteral("2026-03-04")).toInteger(), 3);

    // Quiet until the next midnight.
    defaults->setInteger(PomodoroManager::kCyclesCompletedTodayKey, 9);
    pomodoro->checkDayRollover();
    EXPECT_EQ(defaults->integer(PomodoroManager::kCyclesCompletedTodayKey), 9);
}

TEST_F(PomodoroEngineTest, TheDayCheckArchivesTheDayAtMidnight)
{
    clock.set(QDateTime(QDate(2026, 3, 5), QTime(23, 59, 30)));
    auto pomodoro = makePomodoro();
    // Nothing counted yet: no stamp, no roll-over.
    clock.set(QDateTime(QDate(2026, 3, 6), QTime(0, 0, 30)));
    pomodoro->checkDayRollover();
    EXPECT_FALSE(defaults->contains(PomodoroManager::kLastCycleDateKey));

    // The clock goes back to the 5th so that the same manager records four cycles before midnight
    // and then crosses it again.
    clock.set(QDateTime(QDate(2026, 3, 5), QTime(23, 50)));
    for (int i = 0; i < 4; ++i)
        pomodoro->recordCompletedCycle();
    clock.set(QDateTime(QDate(2026, 3, 6), QTime(0, 0, 30)));
    pomodoro->checkDayRollover();
    EXPECT_EQ(pomodoro->cyclesCompletedToday(), 0);
    EXPECT_EQ(pomodoro->cyclesForDay(QStringLiteral("2026-03-05")), 4);
    EXPECT_EQ(pomodoro->cyclesForDay(QStringLiteral("2026-03-06")), 0);
}

TEST_F(PomodoroEngineTest, ACycleJustAfterMidnightArchivesYesterdayFirst)
{
    clock.set(QDateTime(QDate(2026, 3, 5), QTime(21, 0)));
    auto pomodoro = makePomodoro();
    for (int i = 0; i < 5; ++i)
        pomodoro->recordCompletedCycle();
    clock.set(QDateTime(QDate(2026, 3, 6), QTime(0, 0, 30)));
    // No day check runs between the clock change and this cycle, as can happen when a phase ends
    // just after midnight. recordCompletedCycle() has to close the old day itself; otherwise this
    // would become a sixth cycle for the 5th.
    pomodoro->recordCompletedCycle();
    EXPECT_EQ(pomodoro->cyclesCompletedToday(), 1);
    EXPECT_EQ(storedCounts(), (QJsonObject{{QStringLiteral("2026-03-05"), 5}, {QStringLiteral("2026-03-06"), 1}}));
    EXPECT_EQ(pomodoro->cyclesForDay(QStringLiteral("2026-03-06")), 1);
}

TEST_F(PomodoroEngineTest, TodayReadsTheRunningCountEvenWithoutAnArchivedEntry)
{
    defaults->setDate(PomodoroManager::kLastCycleDateKey, clock.now().addSecs(-3600));
    defaults->setInteger(PomodoroManager::kCyclesCompletedTodayKey, 2);
    auto pomodoro = makePomodoro();
    EXPECT_EQ(pomodoro->cyclesCompletedToday(), 2);
    EXPECT_TRUE(pomodoro->cyclesByDate().isEmpty());
    // For the current day the running count answers, so the empty map does not turn 2 into 0.
    EXPECT_EQ(pomodoro->cyclesForDay(QStringLiteral("2026-03-05")), 2);
}

TEST_F(PomodoroEngineTest, CountsSurviveARestartThroughThePreferencesFile)
{
    tessarine::testing::TempHome home;
    const QString file = home.file(QStringLiteral(".config/vantorel.Tessarine/preferences.json"));
    // One call stands for one launch of the program: the objects that hold preferences are built
    // on the file and destroyed at the end, so a count reaches the next run through the file
    // alone. The manager is declared last because it works with the others and must be destroyed
    // before them.
    auto run = [&](const std::function<void(PomodoroManager&)>& use) {
        platform::UserDefaults fileDefaults(std::make_unique<platform::FilePreferencesStorage>(file));
        platform::NotificationCenter hub;
        settings::WidgetSettingsStore fileStore(fileDefaults, hub, secrets);
        settings::FocusGroupManager groups(fileDefaults, hub);
        PomodoroManager manager(
            PomodoroManager::Services{fileDefaults, fileStore, groups, clock, sounds, alerts, activator, {}});
        use(manager);
        ASSERT_TRUE(fileDefaults.flush());
    };
    clock.set(QDateTime(QDate(2026, 3, 4), QTime(17, 0)));
    run([](PomodoroManager& m) {
        m.recordCompletedCycle();
        m.recordCompletedCycle();
    });
    clock.set(QDateTime(QDate(2026, 3, 5), QTime(9, 0)));
    run([](PomodoroManager& m) { m.recordCompletedCycle(); });
    clock.set(QDateTime(QDate(2026, 3, 5), QTime(11, 0)));
    run([](PomodoroManager& m) {
        EXPECT_EQ(m.cyclesCompletedToday(), 1);
        EXPECT_EQ(m.cyclesForDay(QStringLiteral("2026-03-04")), 2);
        EXPECT_EQ(m.cyclesForDay(QStringLiteral("2026-03-05")), 1);
        EXPECT_EQ(m.cyclesCompleted(), 0) << "cycles since start are not stored";
        EXPECT_EQ(m.phase(), PomodoroManager::Phase::work);
        EXPECT_FALSE(m.isRunning());
    });
}

TEST_F(PomodoroEngineTest, UnreadableCountsAreKeptAsideBeforeTheFirstCycleReplacesThem)
{
    // The rows fail at different depths: the text does not parse, the top level is not an object,
    // a count has the wrong type, or the value is not bytes at all. The last row holds valid JSON
    // in a string and is still refused.
    struct Case {
        const char* what;
        QVariant stored;
    } cases[] = {
        {"not JSON", QVariant(QByteArray("{\"2026-03-04\": 3"))},
        {"a JSON array", QVariant(QByteArray("[3, 4]"))},
        {"a count that is not a whole number", QVariant(QByteArray(R"({"2026-03-04": 2.5})"))},
        {"a count as text", QVariant(QByteArray(R"({"2026-03-04": "3"})"))},
        {"a value of another kind", QVariant(QStringLiteral("{\"2026-03-04\": 3}"))},
    };
    for (const Case& c : cases) {
        // Fresh defaults for each row keep one row's keys from the next. Store, groups and manager
        // are built on them here and end with the loop body, before the next pass replaces the
        // object they use.
        defaults = platform::UserDefaults::inMemory();
        defaults->setObject(PomodoroManager::kCyclesByDateKey, c.stored);
        settings::WidgetSettingsStore caseStore(*defaults, center, secrets);
        settings::FocusGroupManager groups(*defaults, center);
        PomodoroManager pomodoro(
            PomodoroManager::Services{*defaults, caseStore, groups, clock, sounds, alerts, activator, {}});
        EXPECT_TRUE(pomodoro.cyclesByDate().isEmpty()) << c.what;
        EXPECT_EQ(pomodoro.cyclesForDay(QStringLiteral("2026-03-04")), 0);
        // Start-up leaves the stored value alone.
        EXPECT_EQ(defaults->object(PomodoroManager::kCyclesByDateKey), c.stored) << c.what;
        EXPECT_FALSE(defaults->contains(PomodoroManager::kCyclesByDateUnreadableKey));

        // The first write is the moment the old value would be lost, so it is copied to the second
        // key. Nothing is salvaged from it: the new map holds just today's 1.
        pomodoro.recordCompletedCycle();
        EXPECT_EQ(defaults->object(PomodoroManager::kCyclesByDateUnreadableKey), c.stored) << c.what;
        EXPECT_EQ(storedCounts(), (QJsonObject{{QStringLiteral("2026-03-05"), 1}})) << c.what;
        // Once only: the next cycle does not overwrite the copy with readable data.
        pomodoro.recordCompletedCycle();
        EXPECT_EQ(defaults->object(PomodoroManager::kCyclesByDateUnreadableKey), c.stored) << c.what;
    }
}

TEST_F(PomodoroEngineTest, TheOldFlagSettersDriveTheEngine)
{
    auto pomodoro = makePomodoro();
    QSignalSpy running(pomodoro.get(), &PomodoroManager::isRunningChanged);
    QSignalSpy breaks(pomodoro.get(), &PomodoroManager::isBreakChanged);
    QSignalSpy longBreaks(pomodoro.get(), &PomodoroManager::isLongBreakChanged);
    pomodoro->setRunning(true);
    EXPECT_TRUE(pomodoro->isTickTimerActive());
    // From work to a long break both flags turn on, giving one signal each. The repeated call
    // changes nothing and must stay silent, or the counts would be 2.
    pomodoro->setPhase(PomodoroManager::Phase::longBreak);
    pomodoro->setPhase(PomodoroManager::Phase::longBreak);
    EXPECT_EQ(breaks.count(), 1);
    EXPECT_EQ(longBreaks.count(), 1);
    pomodoro->setRunning(false);
    EXPECT_EQ(running.count(), 2);
    // setPhase() does not load a length, unlike switchToLongBreak(), so the 25 minutes from
    // construction remain.
    EXPECT_EQ(pomodoro->timeRemaining(), 1500) << "flags alone keep the time";
}

} // namespace
} // namespace tessarine::widgets::trackers::testing
