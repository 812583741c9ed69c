// A pointer moved as a mouse moves it (XTest relative motion) along the desktop's edge where the
// strip's zone lies: the watch hears it come into the zone, and whatever the watch places to hear it
// never holds it back on its way past.
#include "platform/x11/PointerZoneWatch.h"
#include "platform/x11/X11Connection.h"

#include "support/QtPrinters.h"
#include "support/X11Session.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

using tessarine::platform::PointerZoneWatch;
using tessarine::platform::X11Connection;
using tessarine::testing::X11Session;

namespace {

QPoint pointerPosition(X11Connection& x)
{
    auto* c = x.connection();
    std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> reply(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, x.root()), nullptr), &std::free);
    return reply ? QPoint(reply->root_x, reply->root_y) : QPoint(-1, -1);
}

// One xdotool run of `count` relative moves by (dx, dy), a few milliseconds apart as a quick hand
// makes them.
bool slide(X11Session& session, int count, QPoint step)
{
    QStringList moves;
    for (int i = 0; i < count; ++i)
        moves << QStringLiteral("mousemove_relative") << QStringLiteral("--") << QString::number(step.x())
              << QString::number(step.y()) << QStringLiteral("sleep") << QStringLiteral("0.004");
    return session.xdotool(moves);
}

struct SlideCase {
    const char* name;
    QRect zone;
    QPoint start;  // warped there, away from the zone
    QPoint toEdge; // one move that pushes the pointer against the edge
    QPoint back;   // then one off it, staying within a few pixels of it
    QPoint step;
    int intoZone; // steps that bring it from the edge into the middle of the zone
    int onward;   // steps that take it past the zone's far end
};

} // namespace

TEST(PointerSlide, PointerSlidesAlongTheZonesEdgeIntoTheZoneAndOnPastItUnheld)
{
    X11Session* session = X11Session::current();
    ASSERT_NE(session, nullptr) << "needs an X server (run under tests/support/run-x11)";
    std::unique_ptr<X11Connection> x = X11Connection::open(session->display());
    ASSERT_TRUE(x);
    // The test server's screen is 1512 x 982; each zone is the middle 30 % of one edge, as the strip's.
    const QRect top(525, 0, 462, 100);
    const QRect bottom(525, 882, 462, 100);
    const QRect left(0, 340, 100, 302);
    const QRect right(1412, 340, 100, 302);
    const SlideCase cases[] = {
        {"along the top edge", top, {150, 300}, {0, -400}, {}, {16, 0}, 40, 35},
        {"along the top edge, pushing up all the way", top, {150, 300}, {0, -400}, {}, {16, -2}, 40, 35},
        {"a few pixels below the top edge", top, {150, 300}, {0, -400}, {0, 3}, {16, 0}, 40, 35},
        {"leftwards along the top edge", top, {1400, 300}, {0, -400}, {}, {-16, 0}, 40, 35},
        {"along the bottom edge", bottom, {150, 600}, {0, 400}, {}, {16, 0}, 40, 35},
        {"down the left edge", left, {300, 40}, {-400, 0}, {}, {0, 14}, 35, 25},
        {"up the right edge", right, {1200, 940}, {400, 0}, {}, {0, -14}, 35, 25},
    };
    for (const SlideCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(session->xdotool(
            {QStringLiteral("mousemove"), QString::number(c.start.x()), QString::number(c.start.y())}));
        PointerZoneWatch watch(session->display());
        ASSERT_TRUE(watch.isActive());
        QSignalSpy moved(&watch, &PointerZoneWatch::pointerMoved);
        watch.setZones({c.zone});
        // The first look finds the pointer away from the zone, which then waits for it at the edge.
        ASSERT_TRUE(X11Session::waitUntil([&] { return !moved.isEmpty(); }));
        QTest::qWait(200);
        moved.clear();

        ASSERT_TRUE(slide(*session, 1, c.toEdge));
        if (!c.back.isNull()) {
            ASSERT_TRUE(slide(*session, 1, c.back));
        }
        const QPoint atEdge = pointerPosition(*x);
        ASSERT_FALSE(c.zone.contains(atEdge)) << atEdge.x() << "," << atEdge.y();
        // A step pushing against the edge moves only along it.
        const QPoint along(c.step.x() == 0 || c.step.y() == 0 ? c.step
                           : c.toEdge.x() == 0                ? QPoint(c.step.x(), 0)
                                                              : QPoint(0, c.step.y()));
        ASSERT_TRUE(slide(*session, c.intoZone, c.step));
        const QPoint inZone = pointerPosition(*x);
        EXPECT_EQ(inZone, atEdge + along * c.intoZone) << "held back on its way into the zone";
        EXPECT_TRUE(c.zone.contains(inZone));
        EXPECT_TRUE(X11Session::waitUntil([&] { return !moved.isEmpty(); })) << "the slide into the zone was not told";

        ASSERT_TRUE(slide(*session, c.onward, c.step));
        const QPoint past = pointerPosition(*x);
        EXPECT_EQ(past, inZone + along * c.onward) << "held back on its way past the zone";
        EXPECT_FALSE(c.zone.contains(past));
    }
}
