/*
 * Checks the gate that holds back work during a start. Work is queued with a context object and
 * runs later from the event loop, in the order it was queued, whether the gate was open at the
 * time or opens afterwards. The gate is one state for the whole process, so the fixture reopens it
 * after each test.
 */
#include "platform/work/StartGate.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using tessarine::platform::StartGate;

namespace {

// Every test leaves the gate open, as every other test of the process expects it.
class StartGateTest : public ::testing::Test {
protected:
    void TearDown() override { StartGate::open(); }
};

TEST_F(StartGateTest, OpenGateRunsWorkFromTheEventLoopNotFromTheCall)
{
    ASSERT_TRUE(StartGate::isOpen());
    QObject context;
    int runs = 0;
    StartGate::whenOpen(&context, [&] { ++runs; });
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return runs == 1; }));
}

TEST_F(StartGateTest, HeldWorkWaitsForTheOpeningRunsInOrderAndSkipsWorkWhoseContextWentAway)
{
    // Must come before the work is queued, since an open gate would let it run at the next turn of
    // the event loop.
    StartGate::hold();
    QObject context;
    auto gone = std::make_unique<QObject>();
    QStringList ran;
    StartGate::whenOpen(&context, [&] { ran << QStringLiteral("first"); });
    StartGate::whenOpen(gone.get(), [&] { ran << QStringLiteral("gone"); });
    StartGate::whenOpen(&context, [&] { ran << QStringLiteral("second"); });
    // Destroyed while its work is still queued, so "gone" must never appear in the list.
    gone.reset();

    // Gives the event loop real chances to run the work, so an empty list shows that the gate held
    // it.
    QCoreApplication::processEvents();
    QTest::qWait(50);
    EXPECT_TRUE(ran.isEmpty()) << "ran while held: " << ran.join(u',').toStdString();
    EXPECT_FALSE(StartGate::isOpen());

    StartGate::open();
    EXPECT_TRUE(ran.isEmpty()) << "opening must not run work from inside the call";
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));

    // Opened once, later work no longer waits; a second opening changes nothing.
    StartGate::open();
    StartGate::whenOpen(&context, [&] { ran << QStringLiteral("later"); });
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return ran.size() == 3; }));
}

} // namespace
