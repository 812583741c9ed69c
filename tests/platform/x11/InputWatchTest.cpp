// What the program hears of the user's typing and pointer anywhere on the desktop, with real input
// made through XTest (xdotool): only what it acts on reaches its main thread.
#include "platform/x11/PointerZoneWatch.h"
#include "platform/x11/RawInputWatch.h"

#include "support/X11Session.h"

#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTest>

#include <gtest/gtest.h>

using tessarine::platform::PointerZoneWatch;
using tessarine::platform::RawInputWatch;
using tessarine::testing::X11Session;

namespace {

constexpr int kInputTimeoutMs = 15000;

// Real input through XTest, on the test's X server.
bool xdotool(const QStringList& arguments)
{
    X11Session* session = X11Session::current();
    return session && session->xdotool(arguments);
}

// Typing (twenty keys, Shift among them) wakes nothing; a chord with Control is told once, when
// Control is let go.
TEST(InputWatch, TypingWakesNothingAndAControlChordIsACopyGesture)
{
    X11Session* session = X11Session::current();
    ASSERT_NE(session, nullptr) << "needs an X server (run under tests/support/run-x11)";
    RawInputWatch watch(session->display());
    ASSERT_TRUE(watch.isActive());
    QSignalSpy keys(&watch, &RawInputWatch::keyCopyGesture);
    QSignalSpy clicks(&watch, &RawInputWatch::pointerCopyGesture);
    auto* notifier = watch.findChild<QSocketNotifier*>();
    ASSERT_NE(notifier, nullptr);
    int wakes = 0;
    QObject::connect(notifier, &QSocketNotifier::activated, [&] { ++wakes; });

    ASSERT_TRUE(xdotool(
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), QStringLiteral("quick brown fox")}));
    // A chord is heard after the typing before it, so once it is, the typing has been seen too.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+c")}));
    ASSERT_TRUE(X11Session::waitUntil([&] { return !keys.isEmpty(); }, kInputTimeoutMs));
    EXPECT_EQ(keys.count(), 1);
    EXPECT_LE(wakes, 2) << "typing woke the watch";

    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+c")}));
    ASSERT_TRUE(X11Session::waitUntil([&] { return keys.count() == 2; }, kInputTimeoutMs));

    // A click picks from menus; a wheel step does not.
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("4")}));
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_TRUE(X11Session::waitUntil([&] { return !clicks.isEmpty(); }, kInputTimeoutMs));
    QTest::qWait(100);
    EXPECT_EQ(clicks.count(), 1);
}

// The pointer moving anywhere else costs the main thread nothing; coming into a zone, moving inside it
// and leaving it are told.
TEST(InputWatch, PointerIsToldOnlyAboutItsZones)
{
    X11Session* session = X11Session::current();
    ASSERT_NE(session, nullptr) << "needs an X server (run under tests/support/run-x11)";
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("700"), QStringLiteral("500")}));
    PointerZoneWatch watch(session->display());
    ASSERT_TRUE(watch.isActive());
    QSignalSpy moved(&watch, &PointerZoneWatch::pointerMoved);
    const QRect zone(500, 0, 500, 100);
    watch.setZones({zone});
    // Setting zones looks at the pointer once: it is not in any, which is news to the watch.
    ASSERT_TRUE(X11Session::waitUntil([&] { return !moved.isEmpty(); }, kInputTimeoutMs));
    QTest::qWait(200);
    moved.clear();

    // Moves as a mouse makes them (relative; a jump to a place is a warp, of which no device tells).
    const auto moveBy = [&](int dx, int dy) {
        return xdotool(
            {QStringLiteral("mousemove_relative"), QStringLiteral("--"), QString::number(dx), QString::number(dy)});
    };
    QStringList wandering;
    for (int step = 0; step < 60; ++step) {
        const int dx = (step % 4 < 2 ? 7 : -7);
        const int dy = (step % 6 < 3 ? 5 : -5);
        wandering << QStringLiteral("mousemove_relative") << QStringLiteral("--") << QString::number(dx)
                  << QString::number(dy) << QStringLiteral("sleep") << QStringLiteral("0.005");
    }
    ASSERT_TRUE(xdotool(wandering));
    // Into the zone: the moves before it have been read once this one is told.
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("700"), QStringLiteral("120")}));
    ASSERT_TRUE(moveBy(0, -80));
    ASSERT_TRUE(X11Session::waitUntil([&] { return !moved.isEmpty(); }, kInputTimeoutMs));
    QTest::qWait(200);
    EXPECT_EQ(moved.count(), 1) << "moves outside every zone were told";

    moved.clear();
    ASSERT_TRUE(moveBy(20, -30));
    EXPECT_TRUE(X11Session::waitUntil([&] { return !moved.isEmpty(); }, kInputTimeoutMs)) << "a move inside the zone";
    QTest::qWait(200);
    moved.clear();
    ASSERT_TRUE(moveBy(0, 300));
    EXPECT_TRUE(X11Session::waitUntil([&] { return !moved.isEmpty(); }, kInputTimeoutMs)) << "leaving the zone";
}

} // namespace
