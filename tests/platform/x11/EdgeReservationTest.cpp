/*
 * Checks strutPartialValues against a table of frames, screen edges and scale ratios, without
 * creating a window. The depth reserved runs from the root window's edge to the frame's far side,
 * so a top frame at y 10 and 30 high reserves 40, and one at y -21 and 72 high reserves 51.
 */
#include "platform/x11/DockWindow.h"

#include <gtest/gtest.h>

using tessarine::platform::EdgeReservation;
using tessarine::platform::ScreenEdge;

namespace {

using Strut = std::array<uint32_t, 12>;

// Values in _NET_WM_STRUT_PARTIAL order: left, right, top, bottom, left start/end y, right start/end y,
// top start/end x, bottom start/end x.
TEST(EdgeReservationTest, StrutValuesForEachEdge)
{
    const QSize root(1512, 982);
    struct Case {
        const char* name;
        EdgeReservation reservation;
        // Scales the frame but not the root size, which is already in device pixels: a frame 756
        // wide and 15 high at ratio 2 reserves a depth of 30 and ends at 2 x 756 - 1 = 1511.
        double ratio;
        // Ends are inclusive and clipped to the root: 1512 wide from x 100 would end at 1611, so
        // 1511 is expected.
        Strut expected;
    } cases[] = {
        {"top, full width", {ScreenEdge::top, QRect(0, 0, 1512, 30)}, 1, {0, 0, 30, 0, 0, 0, 0, 0, 0, 1511, 0, 0}},
        {"top, moved along and away from the edge",
         {ScreenEdge::top, QRect(100, 10, 1512, 30)},
         1,
         {0, 0, 40, 0, 0, 0, 0, 0, 100, 1511, 0, 0}},
        {"top dock reaching past the edge",
         {ScreenEdge::top, QRect(506, -21, 500, 72)},
         1,
         {0, 0, 51, 0, 0, 0, 0, 0, 506, 1005, 0, 0}},
        {"bottom", {ScreenEdge::bottom, QRect(0, 952, 1512, 30)}, 1, {0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 1511}},
        {"left", {ScreenEdge::left, QRect(0, 0, 30, 982)}, 1, {30, 0, 0, 0, 0, 981, 0, 0, 0, 0, 0, 0}},
        {"right", {ScreenEdge::right, QRect(1482, 0, 30, 982)}, 1, {0, 30, 0, 0, 0, 0, 0, 981, 0, 0, 0, 0}},
        {"scaled twice", {ScreenEdge::top, QRect(0, 0, 756, 15)}, 2, {0, 0, 30, 0, 0, 0, 0, 0, 0, 1511, 0, 0}},
        {"wholly outside the root window", {ScreenEdge::top, QRect(0, -60, 1512, 30)}, 1, {}},
        {"empty frame", {ScreenEdge::bottom, QRect()}, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tessarine::platform::strutPartialValues(c.reservation, root, c.ratio), c.expected);
    }
}

} // namespace
