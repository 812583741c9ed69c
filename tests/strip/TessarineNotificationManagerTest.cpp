/*
 * Checks a manager that holds one message with an optional source widget id and clears both by
 * itself after a duration in seconds. The tests call show, then let a signal spy run the event
 * loop until messageChanged reports the clearing. A second show restarts the time, whether its
 * text is new or the same.
 */
#include "strip/TessarineNotificationManager.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using tessarine::strip::TessarineNotificationManager;

// Real timers with short durations: each check waits on the clearing signal with a bound and measures
// when it came, instead of sleeping for fixed times.

TEST(TessarineNotificationManager, NewerMessageReplacesAndPostponesTheClearing)
{
    TessarineNotificationManager manager;
    QSignalSpy changes(&manager, &TessarineNotificationManager::messageChanged);

    manager.show("Issue created", QString("jira"), 0.3);
    EXPECT_EQ(manager.message(), "Issue created");
    EXPECT_EQ(manager.sourceWidgetId(), "jira");
    QTest::qWait(100);

    QElapsedTimer sinceSecond;
    manager.show("Comment added", std::nullopt, 0.4);
    sinceSecond.start();
    EXPECT_EQ(manager.message(), "Comment added");
    EXPECT_FALSE(manager.sourceWidgetId());
    ASSERT_EQ(changes.count(), 2);

    // The first message's clearing (due 200 ms from now) must not run.
    ASSERT_TRUE(changes.wait(tessarine::testing::kEventBoundMs));
    // 400 ms less 10 ms of timer slack, counted from the second show. A surviving first timer
    // would fire near 200 ms and fail this.
    EXPECT_GE(sinceSecond.elapsed(), 390);
    EXPECT_EQ(changes.count(), 3);
    EXPECT_FALSE(manager.message());
    EXPECT_FALSE(manager.sourceWidgetId());
    EXPECT_FALSE(manager.isClearPending());
}

TEST(TessarineNotificationManager, SameTextRestartsTheTimeWithoutAChange)
{
    TessarineNotificationManager manager;
    QSignalSpy changes(&manager, &TessarineNotificationManager::messageChanged);
    manager.show("Saved", QString("jira"), 0.25);
    QTest::qWait(150);

    QElapsedTimer sinceSecond;
    manager.show("Saved", QString("jira"), 0.25);
    sinceSecond.start();
    EXPECT_EQ(changes.count(), 1) << "an equal text is no change for observers";

    ASSERT_TRUE(changes.wait(tessarine::testing::kEventBoundMs));
    // The first timer had about 100 ms left at the second show, so a clearing after 240 ms or more
    // proves the restart.
    EXPECT_GE(sinceSecond.elapsed(), 240);
    EXPECT_FALSE(manager.message());
}

TEST(TessarineNotificationManager, NonPositiveDurationClearsAtTheNextTurn)
{
    for (double seconds : {0.0, -5.0}) {
        SCOPED_TRACE(seconds);
        TessarineNotificationManager manager;
        manager.show("Now", std::nullopt, seconds);
        EXPECT_EQ(manager.message(), "Now") << "shown before the event loop runs";
        // Created after show, so the only change it can see is the clearing.
        QSignalSpy changes(&manager, &TessarineNotificationManager::messageChanged);
        ASSERT_TRUE(changes.wait(tessarine::testing::kEventBoundMs));
        EXPECT_FALSE(manager.message());
    }
}
