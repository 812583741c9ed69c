// The stepped scheduler tests use in place of timers.
#include "platform/clock/Clock.h"
#include "platform/clock/Scheduler.h"

#include <QObject>

#include <gtest/gtest.h>

namespace tessarine::platform {
namespace {

// The scheduler is given the clock here, so one call to advance has to move both and stop at each
// due time on the way.
TEST(ManualSchedulerTest, RunsDueTasksInTimeOrderAndMovesTheClock)
{
    FakeClock clock;
    const QDateTime start = clock.now();
    ManualScheduler scheduler(&clock);
    QObject context;
    QStringList log;
    // First due after one full interval, at 100, then at 200; the next run at 300 lies beyond the
    // advance.
    scheduler.runEvery(100, &context, [&] { log.append(QStringLiteral("tick@%1").arg(scheduler.elapsedMs())); });
    scheduler.runAfter(80, &context, [&] {
        log.append(QStringLiteral("once@%1").arg(scheduler.elapsedMs()));
        // Inside a task the clock shows that task's due time, 80, not the 250 the advance ends at.
        EXPECT_EQ(start.msecsTo(clock.now()), 80);
        // Work scheduled from a task runs in the same advance when it falls due.
        scheduler.runAfter(0, &context, [&] { log.append(QStringLiteral("nested@%1").arg(scheduler.elapsedMs())); });
    });
    scheduler.advanceMs(250);
    EXPECT_EQ(log, (QStringList{QStringLiteral("once@80"), QStringLiteral("nested@80"), QStringLiteral("tick@100"),
                                QStringLiteral("tick@200")}));
    EXPECT_EQ(start.msecsTo(clock.now()), 250);
}

TEST(ManualSchedulerTest, DropsTasksOfDestroyedContexts)
{
    // No clock is passed in this test, and the scheduler works without one.
    ManualScheduler scheduler;
    int runs = 0;
    {
        QObject context;
        scheduler.runEvery(10, &context, [&] { ++runs; });
        scheduler.runAfter(5, &context, [&] { ++runs; });
        EXPECT_EQ(scheduler.pendingCount(), 2);
    }
    // Long enough for the single run at 5 and ten repeats, had the context lived.
    scheduler.advanceMs(100);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

} // namespace
} // namespace tessarine::platform
