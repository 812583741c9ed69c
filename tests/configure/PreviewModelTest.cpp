/*
 * Checks, without creating a widget, the functions that turn a drag position into a new widget
 * order and the ones that pick padding and colours for the preview. In the reorder tests the
 * pointer's x and the item frames give an insertion index, which then yields the order to store;
 * the gap shown during the drag has to agree with it. Padding and look are tested as results of
 * their arguments alone, so those tests need no set-up.
 */
#include "configure/PreviewModel.h"

#include <gtest/gtest.h>

namespace tessarine::configure::preview {
namespace {

// Three items 40 points wide, 10 apart: midpoints at 20, 70 and 120.
QHash<QString, QRectF> threeFrames()
{
    // Frames are keyed by the prefixed item id, while the order lists hold bare ids. A QHash has
    // no order, so left to right comes from the list.
    return {{"widget-a", QRectF(0, 0, 40, 26)},
            {"widget-b", QRectF(50, 0, 40, 26)},
            {"widget-c", QRectF(100, 0, 40, 26)}};
}

// The insertion index counts positions in the list with the dragged item still in it, so it can
// equal the list's size.
struct DropCase {
    const char* name;
    QString dragged;
    double x;
    int insertion;
    QStringList order;
};

TEST(PreviewReorder, DropLandsAfterEveryMidpointThePointerPassed)
{
    const QStringList ids{"a", "b", "c"};
    const DropCase cases[] = {
        {"first past the third's midpoint goes last", "widget-a", 121, 3, {"b", "c", "a"}},
        {"first past only the second's midpoint", "widget-a", 71, 2, {"b", "a", "c"}},
        {"exactly on a midpoint lands after that item", "widget-a", 70, 2, {"b", "a", "c"}},
        {"dropped where it started keeps the order", "widget-b", 60, 2, {"a", "b", "c"}},
        {"last dragged before everything", "widget-c", -5, 0, {"c", "a", "b"}},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int t = insertionIndex(ids, c.dragged, threeFrames(), c.x);
        EXPECT_EQ(t, c.insertion);
        // Taking the dragged item out shifts later positions down by one: a at index 3 of three
        // ends at 2, giving b, c, a.
        EXPECT_EQ(committedOrder(ids, c.dragged, t), c.order);
    }
}

TEST(PreviewReorder, GapStandsWhereTheDropWouldLand)
{
    const QStringList ids{"a", "b", "c"};
    // One less than the insertion index of 3, because a itself stood before that point.
    EXPECT_EQ(gapIndex(ids, "widget-a", threeFrames(), 121), 2);
    EXPECT_EQ(gapIndex(ids, "widget-c", threeFrames(), 0), 0);
    EXPECT_EQ(gapIndex(ids, "widget-zzz", threeFrames(), 121), 0) << "a dragged item no longer listed";
}

TEST(PreviewReorder, ItemsWithoutFramesAndVanishedItemsAreIgnored)
{
    QHash<QString, QRectF> frames = threeFrames();
    frames.remove("widget-b");
    // The index still counts b: c, whose midpoint 120 lies beyond 60, is at 2 in the full list.
    EXPECT_EQ(insertionIndex({"a", "b", "c"}, "widget-a", frames, 60), 2) << "b has no frame yet";
    EXPECT_EQ(insertionIndex({}, "widget-a", {}, 10), 0);
    EXPECT_FALSE(committedOrder({}, "widget-a", 0));
    EXPECT_FALSE(committedOrder({"b", "c"}, "widget-a", 1)) << "removed meanwhile: nothing is written";
    // A stale index beyond the list cannot write out of range.
    EXPECT_EQ(committedOrder({"a", "b"}, "widget-a", 9), QStringList({"b", "a"}));
}

TEST(PreviewPadding, FollowsTheWidgetKindWithPerWidgetBackgrounds)
{
    const struct {
        QString id;
        Padding padding;
    } rows[] = {
        {"mirror", {7, 8}},   {"pomodoro", {6, 6}}, {"calendar", {8, 8}},     {"git", {0, 0}},
        {"dropzone", {0, 6}}, {"video", {0, 8}},    {"somethingnew", {8, 8}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id.toStdString());
        EXPECT_EQ(itemPadding(row.id, true, 8), row.padding);
    }
    EXPECT_EQ(itemPadding("mirror", false, 8), (Padding{0, 0}));
    EXPECT_EQ(itemPadding("video", false, 0), (Padding{0, 0}));
    // Video keeps the padding passed in even with the flag off, where mirror drops to zero.
    EXPECT_EQ(itemPadding("video", false, 8), (Padding{0, 8}));
}

TEST(PreviewPadding, VideoLosesItsTrailingPaddingOnlyAsABareThumbnailWithoutAPage)
{
    EXPECT_EQ(videoTrailingPadding(true, true, true, false), 0);
    EXPECT_EQ(videoTrailingPadding(true, true, true, true), 8);
    EXPECT_EQ(videoTrailingPadding(true, false, true, false), 8);
    EXPECT_EQ(floatingTrailingPadding("pomodoro", false, true, 8), 2);
    EXPECT_EQ(floatingTrailingPadding("jira", false, true, 8), 0);
    EXPECT_EQ(floatingTrailingPadding("mirror", true, false, 8), 8);
}

TEST(PreviewLook, BackgroundsAndCornerRadius)
{
    const QColor user(10, 20, 30, 200);
    const QColor primary(0, 0, 0);

    BackgroundSettings strip{true, false, false, false, 9, user};
    Look look = lookFor(strip, primary);
    EXPECT_FALSE(look.notchLook);
    EXPECT_EQ(look.stripColor, user);
    EXPECT_FALSE(look.itemColor);
    EXPECT_EQ(look.draggedColor, user);

    BackgroundSettings perWidgetSystem{true, true, true, false, 9, user};
    look = lookFor(perWidgetSystem, primary);
    EXPECT_FALSE(look.stripColor);
    // Stops the test here if the colour is empty, since the next line dereferences it.
    ASSERT_TRUE(look.itemColor);
    EXPECT_NEAR(look.itemColor->alphaF(), 0.15, 0.01);

    // Notch flag on but no background: the normal look, radius still capped, the dragged copy on the
    // black notch shape without per-widget backgrounds and with no backing with them.
    BackgroundSettings notchOnly{false, false, false, true, 20, user};
    look = lookFor(notchOnly, primary);
    EXPECT_FALSE(look.notchLook);
    // The 20 set above comes back as 13.
    EXPECT_EQ(look.cornerRadius, 13);
    EXPECT_TRUE(look.draggedOnNotchShape);
    notchOnly.perWidget = true;
    look = lookFor(notchOnly, primary);
    EXPECT_FALSE(look.draggedOnNotchShape);
    EXPECT_FALSE(look.draggedColor);

    BackgroundSettings notch{true, false, false, true, 20, user};
    EXPECT_TRUE(lookFor(notch, primary).notchLook);
}

} // namespace
} // namespace tessarine::configure::preview
