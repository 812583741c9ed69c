/*
 * Checks callAfter on a clock moved by hand and on one driven by Qt's event loop. FakeClock runs
 * its waits inside advanceMs or advanceSeconds, so the results can be checked right after the
 * call. SystemClock needs the event loop to spin first. On both, a wait whose context object is
 * destroyed must not run.
 */
#include "platform/clock/Clock.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

using tessarine::platform::FakeClock;
using tessarine::platform::SystemClock;

TEST(FakeClock, WaitsFireInDueOrderWithTheClockAtTheirDueTime)
{
    FakeClock clock;
    const QDateTime start = clock.now();
    QObject context;
    QStringList seen;
    QList<qint64> at;
    clock.callAfter(300, &context, [&] { seen << "c"; at << start.msecsTo(clock.now()); });
    clock.callAfter(100, &context, [&] { seen << "a"; at << start.msecsTo(clock.now()); });
    clock.callAfter(100, &context, [&] { seen << "b"; at << start.msecsTo(clock.now()); });
    clock.advanceMs(99);
    EXPECT_TRUE(seen.isEmpty());
    // This ends at 99 + 301 = 400, yet each callback must read its own due time, and the two waits
    // due at 100 keep their registration order.
    clock.advanceMs(301);
    EXPECT_EQ(seen, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(at, (QList<qint64>{100, 100, 300}));
    EXPECT_EQ(start.msecsTo(clock.now()), 400);
    EXPECT_EQ(clock.monotonicMs(), 400);
}

TEST(FakeClock, ChainedWaitsFireWithinOneAdvanceAndStopWithTheirContext)
{
    FakeClock clock;
    auto context = std::make_unique<QObject>();
    int ticks = 0;
    std::function<void()> tick = [&] {
        ++ticks;
        clock.callAfter(60'000, context.get(), tick);
    };
    clock.callAfter(60'000, context.get(), tick);
    // Each tick queues the next from its own due time, so 60, 120 and 180 seconds fire and the
    // wait for 240 stays pending.
    clock.advanceSeconds(180);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(clock.pendingWaits(), 1);
    context.reset();
    EXPECT_EQ(clock.pendingWaits(), 0);
    clock.advanceSeconds(600);
    EXPECT_EQ(ticks, 3);
}

TEST(FakeClock, FractionalSecondsRoundToTheNearestMillisecond)
{
    FakeClock clock;
    QObject context;
    int fired = 0;
    clock.callAfter(30, &context, [&] { ++fired; });
    clock.advanceSeconds(0.03);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(clock.monotonicMs(), 30);
}

TEST(SystemClock, CallAfterRunsOnTheEventLoopUnlessTheContextIsGone)
{
    SystemClock clock;
    QObject context;
    QTimer done;
    int fired = 0;
    clock.callAfter(1, &context, [&] { ++fired; done.start(0); });
    auto gone = std::make_unique<QObject>();
    clock.callAfter(0, gone.get(), [&] { fired += 100; });
    // If this wait outlived its context, it would add 100 and break the final count of 1.
    gone.reset();
    QSignalSpy spy(&done, &QTimer::timeout);
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(fired, 1);
}
