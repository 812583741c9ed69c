#include "platform/x11/BottomLeftCoordinates.h"

#include <gtest/gtest.h>

using tessarine::platform::BottomLeftCoordinates;

namespace {

// Strip frames on a 1440 x 900 main screen, first as the placement rules give them (origin bottom
// left), then where Qt must put the window.
TEST(BottomLeftCoordinatesTest, StripFramesLandWhereTheyBelong)
{
    const BottomLeftCoordinates coordinates(QRectF(0, 0, 1440, 900));
    struct Case {
        const char* name;
        QRectF bottomLeft;
        QRectF qt;
    } cases[] = {
        {"top, shown", {0, 870, 1440, 30}, {0, 0, 1440, 30}},
        {"top, hidden past the edge", {0, 900, 1440, 30}, {0, -30, 1440, 30}},
        {"top, offsets 100 and 10", {100, 860, 1440, 30}, {100, 10, 1440, 30}},
        {"bottom, shown", {0, 0, 1440, 30}, {0, 870, 1440, 30}},
        {"bottom, hidden", {0, -30, 1440, 30}, {0, 900, 1440, 30}},
        {"left, shown", {0, 0, 30, 900}, {0, 0, 30, 900}},
        {"right, hidden", {1440, 0, 30, 900}, {1440, 0, 30, 900}},
        {"dock at the top reaching past the edge", {470, 849, 500, 72}, {470, -21, 500, 72}},
        {"dock at the bottom", {470, -21, 500, 72}, {470, 849, 500, 72}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(coordinates.toQt(c.bottomLeft), c.qt);
        EXPECT_EQ(coordinates.fromQt(c.qt), c.bottomLeft);
    }
}

TEST(BottomLeftCoordinatesTest, PointsAndScreensAwayFromTheOrigin)
{
    const BottomLeftCoordinates coordinates(QRectF(0, 0, 1440, 900));
    // The hot zone's edge tests: 2 and 40 points below the top edge.
    EXPECT_EQ(coordinates.toQt(QPointF(720, 898)), QPointF(720, 2));
    EXPECT_EQ(coordinates.toQt(QPointF(720, 860)), QPointF(720, 40));
    EXPECT_EQ(coordinates.fromQt(QPointF(100, 1)), QPointF(100, 899));
    // A second screen standing on top of the main one.
    EXPECT_EQ(coordinates.toQt(QRectF(0, 900, 1920, 1080)), QRectF(0, -1080, 1920, 1080));

    // A main screen that Qt does not place at its origin.
    const BottomLeftCoordinates shifted(QRectF(1920, 200, 1440, 900));
    EXPECT_EQ(shifted.toQt(QRectF(0, 870, 1440, 30)), QRectF(1920, 200, 1440, 30));
    EXPECT_EQ(shifted.fromQt(QRectF(1920, 200, 1440, 30)), QRectF(0, 870, 1440, 30));
}

} // namespace
