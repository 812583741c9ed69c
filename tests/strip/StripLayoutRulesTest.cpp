// The strip's pure layout rules: panel frames, size reports, hot zone, metrics, the ids it shows and
// how each item is decorated. Frames are given the way the strip has always described them (origin at
// the bottom left of a 1440 x 900 main screen) and converted once, so a slip in the y flip shows up.
#include "strip/StripContents.h"
#include "strip/MagnifiableItem.h"
#include "strip/StripItemChrome.h"
#include "strip/StripMetrics.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tessarine::strip;
using tessarine::settings::TessarineBarPosition;

namespace {

// Its height is also what the y flip below measures from, so a frame for another screen must not
// go through that helper.
const QRectF kRulesScreen(0, 0, 1440, 900);

// A frame in bottom-left coordinates on kRulesScreen, as Qt sees it.
QRectF fromBottomLeft(double x, double y, double w, double h)
{
    // Qt's y grows downwards, so the top is the screen height less the frame's upper edge. For y
    // 870 and height 30 that is 900 - 900 = 0, the top of the screen; for y 900 it is -30, just
    // above it.
    return QRectF(x, kRulesScreen.height() - (y + h), w, h);
}

// Everything but the edge keeps its default value, so a case differs from the defaults only in
// what it sets afterwards.
StripSettings at(TessarineBarPosition position)
{
    StripSettings s;
    s.barPosition = position;
    return s;
}

} // namespace

TEST(StripPanelFrame, ShownAndHiddenFramesAtEveryEdge)
{
    // The content width matters only to the dock rows. The others pass 400 and still span the
    // whole edge, which shows that it is ignored there.
    struct Case {
        const char* name;
        StripSettings settings;
        double thickness;
        double dockContentWidth;
        QRectF shown;
        QRectF hidden;
    };
    // At the top, offsetX shifts the strip along the edge and offsetY moves it away from the edge.
    // The hidden frame keeps the first and drops the second: its y is 900, not 890, so a hidden
    // strip is wholly off the screen.
    StripSettings offsets = at(TessarineBarPosition::top);
    offsets.offsetX = 100;
    offsets.offsetY = 10;
    // A dock is centred by its content width, (1440 - 500) / 2 = 470. Shown at y 849 with a
    // thickness of 72 it reaches 921, which is 21 points past the screen's edge.
    StripSettings dockTop = at(TessarineBarPosition::top);
    dockTop.dockMode = true;
    StripSettings dockBottom = dockTop;
    dockBottom.barPosition = TessarineBarPosition::bottom;
    StripSettings notch = at(TessarineBarPosition::top);
    notch.notchBackground = true;
    notch.offsetY = 8;
    // At a side edge the offsets swap roles: offsetY of 5 moves the strip away from the edge, and
    // offsetX of 100 moves it along the edge, upwards. Hidden, only the shift along the edge
    // remains.
    StripSettings leftOffset = at(TessarineBarPosition::left);
    leftOffset.offsetX = 100;
    leftOffset.offsetY = 5;
    StripSettings dockLeft = at(TessarineBarPosition::left);
    dockLeft.dockMode = true;

    const Case cases[] = {
        {"top", at(TessarineBarPosition::top), 30, 400, fromBottomLeft(0, 870, 1440, 30),
         fromBottomLeft(0, 900, 1440, 30)},
        {"top with offsets", offsets, 30, 400, fromBottomLeft(100, 860, 1440, 30), fromBottomLeft(100, 900, 1440, 30)},
        {"bottom", at(TessarineBarPosition::bottom), 30, 400, fromBottomLeft(0, 0, 1440, 30),
         fromBottomLeft(0, -30, 1440, 30)},
        {"left", at(TessarineBarPosition::left), 30, 400, fromBottomLeft(0, 0, 30, 900),
         fromBottomLeft(-30, 0, 30, 900)},
        {"right", at(TessarineBarPosition::right), 30, 400, fromBottomLeft(1410, 0, 30, 900),
         fromBottomLeft(1440, 0, 30, 900)},
        {"left with offsets", leftOffset, 30, 400, fromBottomLeft(5, 100, 30, 900), fromBottomLeft(-30, 100, 30, 900)},
        {"dock top", dockTop, 72, 500, fromBottomLeft(470, 849, 500, 72), fromBottomLeft(470, 900, 500, 72)},
        {"dock bottom", dockBottom, 72, 500, fromBottomLeft(470, -21, 500, 72), fromBottomLeft(470, -72, 500, 72)},
        {"notch ignores the vertical offset", notch, 30, 400, fromBottomLeft(0, 870, 1440, 30),
         fromBottomLeft(0, 900, 1440, 30)},
        {"dock mode at the left edge is the minimal strip", dockLeft, 30, 500, fromBottomLeft(0, 0, 30, 900),
         fromBottomLeft(-30, 0, 30, 900)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(panelFrame(c.settings, kRulesScreen, c.thickness, c.dockContentWidth, false), c.shown);
        // The inputs are the same as above except for the last argument, so any difference between
        // the two frames comes from hiding alone.
        EXPECT_EQ(panelFrame(c.settings, kRulesScreen, c.thickness, c.dockContentWidth, true), c.hidden);
    }
}

// Windows are kept out of what the strip draws: in the dock style, down to the dock body's edge (33
// points below the top for a new user's dock: its 36-point body hangs 3 points above the screen), not
// the room below it kept for its shadow; the other styles keep their whole frame.
TEST(StripPanelFrame, ReservedFrameEndsWithTheDockBody)
{
    const QRectF screen(0, 0, 1512, 982);
    StripSettings dock;
    dock.dockMode = true;
    const StripMetrics metrics(dock);
    // The thickness is taken from the metrics, as reported, and not written in by hand, so the
    // frame and the reserved part are tested against the same 72 points.
    const double height = metrics.reportedHeight();
    EXPECT_DOUBLE_EQ(height, 72);
    const QRectF shown = panelFrame(dock, screen, height, 600, false);
    EXPECT_DOUBLE_EQ(shown.top(), -21);
    const QRectF kept = reservedFrame(dock, shown);
    EXPECT_DOUBLE_EQ(kept.top() + kept.height(), 33);
    // The body is 30 points plus the default padding of 3 on both sides. With its lower edge at 33
    // and a height of 36, the kept frame starts at -3.
    EXPECT_DOUBLE_EQ(kept.height(), 30 + 2 * 3);

    dock.barPosition = TessarineBarPosition::bottom;
    const QRectF below = panelFrame(dock, screen, height, 600, false);
    // At the bottom the distance is measured up from the screen's lower edge. The kept frame must
    // begin at 982 - 33 = 949, the mirror image of the top case.
    EXPECT_DOUBLE_EQ(screen.height() - reservedFrame(dock, below).top(), 33);

    // Default settings stand for the styles other than the dock. The frame must come back
    // unchanged, with no part cut off for a shadow.
    StripSettings minimal;
    const QRectF frame = panelFrame(minimal, screen, 30, 0, false);
    EXPECT_EQ(reservedFrame(minimal, frame), frame);
}

TEST(StripPanelFrame, FramesFollowAScreenThatIsNotAtTheOrigin)
{
    const QRectF second(1440, 100, 1280, 800);
    // The screen's own origin has to be added in: the strip starts at (1440, 100), not at (0, 0).
    EXPECT_EQ(panelFrame(at(TessarineBarPosition::top), second, 30, 400, false), QRectF(1440, 100, 1280, 30));
    // Hidden at the right edge, the strip starts where the screen ends: 1440 + 1280 = 2720.
    EXPECT_EQ(panelFrame(at(TessarineBarPosition::right), second, 30, 400, true), QRectF(2720, 100, 30, 800));
}

TEST(StripLayoutReport, HeightIsClampedAndDockWidthFollowsTheScreenCap)
{
    struct Case {
        const char* name;
        bool dock;
        QVariantMap report;
        bool accepted;
        double height;
        double width;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // A height is clamped to 30 to 280, so 10 becomes 30 and 500 becomes 280. A dock width is
    // raised to at least 120 and capped at 1440 - 24 = 1416, while one of 40 or an infinite one is
    // dropped and the old 400 stays. A report without a numeric height is refused as a whole.
    const Case cases[] = {
        {"too thin", false, {{"height", 10.0}}, true, 30, 400},
        {"too thick", false, {{"height", 500.0}}, true, 280, 400},
        {"width ignored outside the dock", false, {{"height", 30.0}, {"width", 500.0}}, true, 30, 400},
        {"dock width", true, {{"height", 72.0}, {"width", 500.0}}, true, 72, 500},
        {"narrow dock gets 120", true, {{"height", 72.0}, {"width", 100.0}}, true, 72, 120},
        {"dock capped at screen less 24", true, {{"height", 72.0}, {"width", 2000.0}}, true, 72, 1416},
        {"width of 40 ignored", true, {{"height", 72.0}, {"width", 40.0}}, true, 72, 400},
        {"infinite width ignored", true, {{"height", 72.0}, {"width", inf}}, true, 72, 400},
        {"no width", true, {{"height", 72.0}}, true, 72, 400},
        {"no height: whole report ignored", true, {{"width", 500.0}}, false, 55, 400},
        {"text height ignored", false, {{"height", QStringLiteral("60")}}, false, 55, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StripSettings s;
        s.dockMode = c.dock;
        // The starting values are the previous state. No accepted row expects a height of 55 and
        // no row sets a width of 400, so a value left alone can be told from one that was written.
        double height = 55;
        double width = 400;
        // Height and width are passed by reference and updated in place; the result says only
        // whether the report was accepted. A dropped width does not make it false.
        EXPECT_EQ(applyStripLayoutReport(c.report, s, 1440.0, height, width), c.accepted);
        EXPECT_DOUBLE_EQ(height, c.accepted ? c.height : 55);
        EXPECT_DOUBLE_EQ(width, c.width);
    }
}

TEST(StripLayoutReport, WithoutAScreenTheDockWidthStays)
{
    StripSettings s;
    s.dockMode = true;
    double height = 30;
    double width = 400;
    // Without a screen width there is no cap to work out, so the width of 900 is left out. The
    // height does not depend on the screen, and the report still counts as accepted.
    EXPECT_TRUE(applyStripLayoutReport({{"height", 72.0}, {"width", 900.0}}, s, std::nullopt, height, width));
    EXPECT_DOUBLE_EQ(height, 72);
    EXPECT_DOUBLE_EQ(width, 400);
}

TEST(StripHotZone, MiddleThirtyPercentOfTheEdge)
{
    struct Case {
        const char* name;
        TessarineBarPosition position;
        QRect screen;
        QPoint pointer;
        // The first flag is withinReach and the second says that the pointer is at the edge
        // itself. In these cases the second is never set without the first.
        HotZoneStatus expected;
    };
    const QRect mac(0, 0, 1440, 900);
    const QRect narrow(0, 0, 1000, 700);
    // The band is the middle 30 % of the edge with both ends included: 350 to 650 on a width of
    // 1000, 504 to 936 on 1440, and 315 to 585 on a height of 900. Within the band a depth of 95
    // is still within reach and 96 is not, while the depths of 4 and less are at the edge.
    const Case cases[] = {
        {"40 below the top edge", TessarineBarPosition::top, mac, {720, 40}, {true, false}},
        {"far from the edge", TessarineBarPosition::top, mac, {720, 200}, {false, false}},
        {"at the top edge", TessarineBarPosition::top, mac, {720, 2}, {true, true}},
        {"at the edge outside the band", TessarineBarPosition::top, mac, {100, 1}, {false, false}},
        {"just outside the band", TessarineBarPosition::top, narrow, {349, 0}, {false, false}},
        {"first point of the band", TessarineBarPosition::top, narrow, {350, 4}, {true, true}},
        {"last point of the band", TessarineBarPosition::top, narrow, {650, 4}, {true, true}},
        {"95 is still within reach", TessarineBarPosition::top, narrow, {500, 95}, {true, false}},
        {"96 is not", TessarineBarPosition::top, narrow, {500, 96}, {false, false}},
        {"bottom edge", TessarineBarPosition::bottom, mac, {720, 898}, {true, true}},
        {"bottom within reach", TessarineBarPosition::bottom, mac, {720, 850}, {true, false}},
        {"left edge", TessarineBarPosition::left, mac, {0, 450}, {true, true}},
        {"left, top of the screen", TessarineBarPosition::left, mac, {0, 100}, {false, false}},
        {"right edge", TessarineBarPosition::right, mac, {1439, 450}, {true, true}},
        {"right within reach", TessarineBarPosition::right, mac, {1400, 450}, {true, false}},
        {"second screen's top edge", TessarineBarPosition::top, QRect(1440, 0, 1000, 700), {1940, 3}, {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hotZoneStatus(c.position, c.screen, c.pointer), c.expected);
    }
}

// The zone the desktop watches for the strip holds every point where the pointer is within reach, and
// stays close to it: a pointer far from the edge is no news.
TEST(StripHotZone, TheWatchedZoneHoldsEveryPointWithinReach)
{
    // The second and third screens start away from the origin, one of them at a negative x, so a
    // zone that forgot the screen's offset would miss its points.
    const QRect screens[] = {QRect(0, 0, 1440, 900), QRect(1440, 0, 1000, 700), QRect(-800, 200, 800, 600)};
    for (const TessarineBarPosition position : {TessarineBarPosition::top, TessarineBarPosition::bottom,
                                                TessarineBarPosition::left, TessarineBarPosition::right}) {
        for (const QRect& screen : screens) {
            SCOPED_TRACE(::testing::Message() << int(position) << " on " << screen.x() << "," << screen.y());
            // The zone is one fixed rectangle, while hotZoneStatus judges single points. The two
            // must agree, or the pointer could come within reach without the watcher noticing.
            const QRect zone = hotZoneReach(position, screen);
            int reachable = 0;
            // QRect's right() and bottom() are the last points inside it, so the loops include
            // them. Steps of 3 keep the number of points small.
            for (int x = screen.left(); x <= screen.right(); x += 3) {
                for (int y = screen.top(); y <= screen.bottom(); y += 3) {
                    if (!hotZoneStatus(position, screen, QPoint(x, y)).withinReach)
                        continue;
                    ++reachable;
                    EXPECT_TRUE(zone.contains(x, y)) << x << "," << y;
                }
            }
            // Guards against an empty proof: if no sampled point were within reach, the check
            // inside the loops would never have run. The size check below takes the smaller side,
            // which is the depth, since 30 % of the shortest edge used here is 180 points.
            EXPECT_GT(reachable, 0);
            // At most the spare points around the reach: 95 deep plus a few, 30 % of the edge plus a few.
            EXPECT_LE(std::min(zone.width(), zone.height()), 96 + 10);
        }
    }
}

TEST(StripMetrics, ThicknessPaddingRadiusAndReportHeight)
{
    StripSettings notch;
    notch.notchBackground = true;
    notch.menuBarScale = 2;
    notch.backgroundCornerRadius = 20;
    // The same scale and corner radius give 26 with the notch and 40 without it. Only the second
    // is simply the stored radius times the scale, 20 x 2.
    EXPECT_DOUBLE_EQ(StripMetrics(notch).widgetCornerRadius, 26);
    StripSettings minimal = notch;
    minimal.notchBackground = false;
    EXPECT_DOUBLE_EQ(StripMetrics(minimal).widgetCornerRadius, 40);
    // The default dock padding of 3 times the scale of 2.
    EXPECT_DOUBLE_EQ(StripMetrics(minimal).scaledDockPadding, 6);

    StripSettings top;
    EXPECT_DOUBLE_EQ(StripMetrics(top).reportedHeight(), 30);
    // The flag adds 30 points at scale 1, to the plain strip here and to the dock below, 72 to
    // 102. At scale 2 the plain strip's 60 doubles to 120.
    EXPECT_DOUBLE_EQ(StripMetrics(top, true).reportedHeight(), 60);
    StripSettings dock;
    dock.dockMode = true;
    EXPECT_DOUBLE_EQ(StripMetrics(dock).reportedHeight(), 72);
    EXPECT_DOUBLE_EQ(StripMetrics(dock, true).reportedHeight(), 102);
    StripSettings lowered;
    lowered.notchBackground = true;
    lowered.offsetY = 10;
    // With the notch a positive vertical offset makes the strip thicker, 30 + 10 = 40, whereas the
    // panel's frame ignores it. A negative offset adds nothing, so -5 leaves 30.
    EXPECT_DOUBLE_EQ(StripMetrics(lowered).stripThickness, 40);
    EXPECT_DOUBLE_EQ(StripMetrics(lowered).reportedHeight(), 40);
    lowered.offsetY = -5;
    EXPECT_DOUBLE_EQ(StripMetrics(lowered).stripThickness, 30);
    StripSettings scaled;
    scaled.menuBarScale = 2;
    EXPECT_DOUBLE_EQ(StripMetrics(scaled, true).reportedHeight(), 120);
    EXPECT_DOUBLE_EQ(StripMetrics(scaled).rowHorizontalPadding, 24);
}

TEST(StripMetrics, DockOverhangAndScaleClamp)
{
    StripSettings s;
    s.dockMode = true;
    // The values here fit 10 + 8 x scale + scale x padding: 10 + 8 + 3 = 21, then 10 + 16 + 0 =
    // 26, then 10 + 24 + 72 = 106.
    EXPECT_DOUBLE_EQ(dockOverhang(s), 21);
    s.menuBarScale = 2;
    s.dockPadding = 0;
    EXPECT_DOUBLE_EQ(dockOverhang(s), 26);
    s.menuBarScale = 3;
    s.dockPadding = 24;
    EXPECT_DOUBLE_EQ(dockOverhang(s), 106);
    // dockMode is still set, but a strip at a side edge does not use the dock layout, so nothing
    // hangs over the screen. This agrees with the frame expected for dock mode at the left edge.
    s.barPosition = TessarineBarPosition::left;
    EXPECT_DOUBLE_EQ(dockOverhang(s), 0);
    EXPECT_FALSE(isDockLayout(s));

    EXPECT_DOUBLE_EQ(clampMenuBarScale(0.5), 1);
    EXPECT_DOUBLE_EQ(clampMenuBarScale(5), 3);
    // NaN needs a rule of its own: every comparison with it is false, so a plain clamp would let
    // it through into the sizes worked out from the scale.
    EXPECT_DOUBLE_EQ(clampMenuBarScale(std::numeric_limits<double>::quiet_NaN()), 1);
}

TEST(StripMagnifier, ScaleIsBoundByTheSpacingAndFifteenPercent)
{
    // The growth is the spacing divided by the width, at most 15 %. 16 / 40 would be 40 % and is
    // cut to 1.15, while 16 / 200 gives 1.08.
    EXPECT_DOUBLE_EQ(magnifyScale(true, true, 16, 40), 1.15);
    EXPECT_DOUBLE_EQ(magnifyScale(true, true, 16, 200), 1.08);
    // A width of 0 must not lead to a division by zero. The results match a width of 100: 16 % is
    // cut to 15 %, and a spacing of 5 gives 1.05.
    EXPECT_DOUBLE_EQ(magnifyScale(true, true, 16, 0), 1.15);
    EXPECT_DOUBLE_EQ(magnifyScale(true, true, 5, 0), 1.05);
    // Either flag being false switches the growth off entirely, whatever the spacing and width.
    EXPECT_DOUBLE_EQ(magnifyScale(false, true, 16, 40), 1.0);
    EXPECT_DOUBLE_EQ(magnifyScale(true, false, 16, 40), 1.0);

    // A width is compared with the last accepted one, not the last one offered. 40.2 is only 0.2
    // from 40.0 and is refused; 40.3 is 0.3 from 40.0 and passes, though it is just 0.1 from the
    // refused value.
    WidthReportFilter filter;
    EXPECT_FALSE(filter.accept(0));
    EXPECT_TRUE(filter.accept(40.0));
    EXPECT_FALSE(filter.accept(40.2));
    EXPECT_TRUE(filter.accept(40.3));
    EXPECT_DOUBLE_EQ(filter.lastReported(), 40.3);
}

TEST(StripRebuildKey, NineFieldsJoinedByDashes)
{
    StripRebuildInputs defaults;
    // An empty title still takes its place in the key, which is why two dashes stand together.
    // Whole numbers keep one decimal, as in 1.0 and 3.0.
    EXPECT_EQ(layoutRebuildKey(defaults), QStringLiteral("false-false--false-0-1.0-top-false-3.0"));
    StripRebuildInputs playing;
    playing.videoPlaying = true;
    playing.videoPageTitle = QStringLiteral("Talk");
    playing.scale = 1.25;
    playing.upNextTrackCount = 3;
    EXPECT_EQ(layoutRebuildKey(playing), QStringLiteral("false-true-Talk-false-3-1.25-top-false-3.0"));
    playing.videoPageTitle = QStringLiteral("Other talk");
    // Only the title has changed since the key above, and that alone must give a different key.
    EXPECT_NE(layoutRebuildKey(playing), QStringLiteral("false-true-Talk-false-3-1.25-top-false-3.0"));
}

namespace {

StripContentsInputs twoGroups(bool useFocusGroups)
{
    StripContentsInputs in;
    in.useFocusGroups = useFocusGroups;
    in.focusGroups = {{QStringLiteral("A"), {QStringLiteral("calendar"), QStringLiteral("weather")}},
                      {QStringLiteral("B"), {QStringLiteral("git")}}};
    // The second group is the active one, so the result shows which rule was used: calendar and
    // weather come from the first group, git from the active one.
    in.activeFocusGroupId = QStringLiteral("B");
    in.musicAutohide = false;
    return in;
}

} // namespace

TEST(StripContents, WhichGroupDecidesAndThePalettesOverrides)
{
    StripContentsInputs off = twoGroups(false);
    // With focus groups off the first group is used, even though the active id names B.
    EXPECT_EQ(groupWidgetIds(off), (QStringList{"calendar", "weather"}));
    EXPECT_TRUE(temporaryWidgetIds(off).isEmpty());
    // The overrides are stored under a group's id. Here they belong to A, the group in use:
    // weather is filtered out and git goes to the end.
    off.tempAddedByGroup[QStringLiteral("A")] = {QStringLiteral("git")};
    off.tempRemovedByGroup[QStringLiteral("A")] = {QStringLiteral("weather")};
    EXPECT_EQ(groupWidgetIds(off), (QStringList{"calendar", "git"}));

    StripContentsInputs on = twoGroups(true);
    // With focus groups on, added ids go to a list of their own instead of the group's. An id the
    // group already has is left out there, so git does not appear twice.
    on.tempAddedByGroup[QStringLiteral("B")] = {QStringLiteral("mood"), QStringLiteral("git")};
    EXPECT_EQ(groupWidgetIds(on), QStringList{"git"});
    EXPECT_EQ(temporaryWidgetIds(on), QStringList{"mood"});

    // An active id that matches no group gives no group items and does not fall back to the first
    // group. The temporary ids are looked up by id alone and are still found.
    StripContentsInputs nowhere = twoGroups(true);
    nowhere.activeFocusGroupId = QStringLiteral("gone");
    nowhere.tempAddedByGroup[QStringLiteral("gone")] = {QStringLiteral("timer")};
    EXPECT_TRUE(groupWidgetIds(nowhere).isEmpty());
    EXPECT_EQ(temporaryWidgetIds(nowhere), QStringList{"timer"});
}

TEST(StripContents, QuickActionsComeFirstOnlyWithFocusGroups)
{
    StripContentsInputs in;
    in.useFocusGroups = true;
    in.focusGroups = {{QStringLiteral("A"), {QStringLiteral("calendar")}},
                      {QStringLiteral("B"), {QStringLiteral("quickactions")}}};
    in.activeFocusGroupId = QStringLiteral("A");
    // The active group A does not list quickactions, yet it is put in front of A's own items.
    EXPECT_EQ(groupWidgetIds(in), (QStringList{"quickactions", "calendar"}));
    in.tempAddedByGroup[QStringLiteral("A")] = {QStringLiteral("quickactions")};
    // The id put in front does not count as one of the group's own, so a temporary quickactions is
    // kept too and appears at both ends of the list.
    EXPECT_EQ(stripGroups(in).visibleWidgetIds(), (QStringList{"quickactions", "calendar", "quickactions"}));
    in.tempAddedByGroup.clear();
    // Removing it for the active group takes away the leading one as well, although that group
    // never listed it.
    in.tempRemovedByGroup[QStringLiteral("A")] = {QStringLiteral("quickactions")};
    EXPECT_EQ(groupWidgetIds(in), QStringList{"calendar"});
    // With the overrides cleared and focus groups off, only the first group's own list remains,
    // and nothing is put in front.
    in.useFocusGroups = false;
    in.tempRemovedByGroup.clear();
    EXPECT_EQ(groupWidgetIds(in), QStringList{"calendar"});
}

TEST(StripContents, MediaAutohideAndTheFeedNotice)
{
    StripContentsInputs in;
    in.focusGroups = {{QStringLiteral("A"), {QStringLiteral("video"), QStringLiteral("music"), QStringLiteral("git")}}};
    in.activeFocusGroupId = QStringLiteral("A");
    in.videoAutohide = true;
    in.musicAutohide = true;
    StripGroups groups = stripGroups(in);
    // Nothing is playing and there is no music content, so autohide drops both media ids.
    // isMusicVisible stays true all the same, so it must not be read as saying that music is in
    // the list.
    EXPECT_EQ(groups.groupIds, QStringList{"git"});
    EXPECT_TRUE(groups.isMusicVisible);

    in.videoPageTitle = QStringLiteral("Talk");
    EXPECT_EQ(stripGroups(in).groupIds, QStringList{"git"}) << "a titled video that is paused stays hidden";
    in.videoPlaying = true;
    // Once both media have something to show they return to their places in the group's order, not
    // to the end.
    in.musicHasContent = true;
    EXPECT_EQ(stripGroups(in).groupIds, (QStringList{"video", "music", "git"}));

    in.shouldShowFeedNotice = true;
    EXPECT_EQ(stripGroups(in).visibleWidgetIds().last(), QStringLiteral("feednotices"));
    // When the group lists the notice itself, no second one is added at the end, and noticeIds
    // stays empty.
    in.focusGroups[0].widgetIds.append(QStringLiteral("feednotices"));
    EXPECT_EQ(stripGroups(in).visibleWidgetIds().count(QStringLiteral("feednotices")), 1);
    EXPECT_TRUE(stripGroups(in).noticeIds.isEmpty());
}

TEST(StripItemChrome, DecorationByWidgetId)
{
    using Kind = ItemChromeSpec::Kind;
    StripSettings plain;
    StripSettings perWidget;
    perWidget.showBackground = true;
    perWidget.backgroundPerWidget = true;
    StripSettings perWidgetScaled = perWidget;
    perWidgetScaled.menuBarScale = 2;
    StripSettings perWidgetWithoutBackground = perWidget;
    perWidgetWithoutBackground.showBackground = false;
    // The settings are held by reference, so the objects above must outlive the table; a temporary
    // in a row would leave a dangling reference.
    struct Case {
        const char* id;
        const StripSettings& settings;
        ItemChromeSpec expected;
    };
    // An empty expectation means no decoration. Padding takes both showBackground and
    // backgroundPerWidget, as the last row shows by switching the first off. The notice keeps its
    // capsule with or without them.
    const Case cases[] = {
        {"weather", plain, {}},
        {"feednotices", plain, {Kind::noticeCapsule, 8, 8}},
        {"music", perWidget, {Kind::padded, 0, 0}},
        {"weather", perWidget, {Kind::padded, 6, 6}},
        {"mirror", perWidgetScaled, {Kind::padded, 14, 16}},
        {"calendar", perWidget, {Kind::padded, 8, 8}},
        {"dropzone", perWidget, {Kind::dropTarget, 0, 6}},
        {"sharezone", perWidgetScaled, {Kind::dropTarget, 0, 12}},
        {"feednotices", perWidget, {Kind::noticeCapsule, 8, 8}},
        {"calendar", perWidgetWithoutBackground, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(itemChromeSpec(QString::fromLatin1(c.id), StripMetrics(c.settings)), c.expected);
    }
}

// Whatever lies behind the strip (a wallpaper or a window, black to white), its faintest text reads at
// 4.5:1 on what the strip paints behind it, in both looks, on the items' own fills or on none; and the
// backing is no more opaque than that needs.
TEST(StripItemChrome, BackingKeepsTheFaintestTextReadableOverAnything)
{
    // Black at 15 % opacity. The lambda lets the colour be built and still be const.
    const QColor tint = [] {
        QColor c(Qt::black);
        c.setAlphaF(0.15f);
        return c;
    }();
    struct Case {
        const char* name;
        QColor primary;
        QColor fill;
    };
    const Case cases[] = {
        {"light look, no fill", Qt::black, QColor(0, 0, 0, 0)},
        {"dark look, no fill", Qt::white, QColor(0, 0, 0, 0)},
        {"light look, the system tint", Qt::black, tint},
        {"dark look, the system tint", Qt::white, QColor::fromRgbF(1, 1, 1, 0.15f)},
        {"dark look, the stored default colour", Qt::white, QColor(0, 0, 0, 64)},
        {"dark look, a deep blue custom colour", Qt::white, QColor(20, 40, 90, 120)},
        {"light look, a pale custom colour", Qt::black, QColor(250, 240, 200, 90)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The result already combines the backing and the item's fill, so in the loop below it is
        // laid directly over the grey that stands for the desktop.
        const QColor painted = readableStripFill(c.fill, c.primary);
        QColor text = c.primary;
        // The primary colour at the strength of secondary text is the hardest case; stronger text
        // in the same colour contrasts more.
        text.setAlphaF(float(kStripSecondaryTextStrength));
        for (int grey = 0; grey <= 255; grey += 5) {
            const QColor local = colourOver(painted, QColor(grey, grey, grey));
            EXPECT_GE(contrastRatio(text, local), kStripTextContrast) << "behind: grey " << grey;
        }
        // One step less opaque and some desktop behind would spoil it.
        const bool dark = c.primary.lightnessF() > 0.5;
        const double opacity = readableBackingOpacity(text, stripBackdropColor(dark), c.fill);
        // A backing of zero would make the next step meaningless, as there would be nothing to
        // make thinner.
        ASSERT_GT(opacity, 0.0);
        QColor thinner = stripBackdropColor(dark);
        thinner.setAlphaF(float(opacity - 0.02));
        // The search stops at the first grey that brings the contrast below the limit; one is
        // enough. The layers go in painting order: the thinner backing over the grey, then the
        // fill over both.
        bool spoiled = false;
        for (int grey = 0; grey <= 255 && !spoiled; grey += 15)
            spoiled = contrastRatio(text, colourOver(colourOver(c.fill, thinner), QColor(grey, grey, grey)))
                      < kStripTextContrast;
        EXPECT_TRUE(spoiled);
    }
    // A fill the text cannot read on, whatever stands under it, takes a fully opaque backing.
    EXPECT_EQ(readableBackingOpacity(Qt::black, stripBackdropColor(false), Qt::black), 1.0);
}

TEST(StripItemChrome, ItemsAndTheRowStandOnTheBackingWhereTheDesktopShowsThrough)
{
    StripSettings s;
    s.showBackground = true;
    s.backgroundPerWidget = true;
    StripItemChrome pill(QStringLiteral("calendar"), itemChromeSpec(QStringLiteral("calendar"), StripMetrics(s)),
                         StripMetrics(s), Qt::black, new QWidget);
    // The expected colour is built from the same two functions, so this checks that the chrome
    // joins them, not what the colour is.
    EXPECT_EQ(pill.backgroundFill(), readableStripFill(perWidgetBackgroundFill(StripMetrics(s), Qt::black), Qt::black));
    // The tint by itself is only about 15 % opaque, so more than half shows that a backing was
    // really added.
    EXPECT_GT(pill.backgroundFill().alphaF(), 0.5);

    // The notch's black body and the dock's own body carry the text there: the items keep their tint.
    StripSettings notch = s;
    notch.notchBackground = true;
    EXPECT_FALSE(stripTextNeedsBacking(StripMetrics(notch)));
    StripSettings dock = s;
    dock.dockMode = true;
    EXPECT_FALSE(stripTextNeedsBacking(StripMetrics(dock)));
    StripItemChrome onDock(QStringLiteral("calendar"), itemChromeSpec(QStringLiteral("calendar"), StripMetrics(dock)),
                           StripMetrics(dock), Qt::black, new QWidget);
    // On the dock the chrome must use the plain tint, without the backing that the pill above
    // received for otherwise equal settings.
    EXPECT_EQ(onDock.backgroundFill(), perWidgetBackgroundFill(StripMetrics(dock), Qt::black));
    // Without a background of its own, the strip still stands its text on a backing.
    StripSettings bare;
    bare.showBackground = false;
    EXPECT_TRUE(stripTextNeedsBacking(StripMetrics(bare)));
}

TEST(StripItemChrome, BackgroundFillKeepsStoredColoursInRange)
{
    StripSettings s;
    s.showBackground = true;
    s.backgroundPerWidget = true;
    EXPECT_NEAR(perWidgetBackgroundFill(StripMetrics(s), Qt::white).alphaF(), 0.15, 0.005);
    s.notchBackground = true;
    // The same system tint is a little stronger with the notch, 0.2 instead of 0.15. The tolerance
    // leaves room for the rounding of stored colour values.
    EXPECT_NEAR(perWidgetBackgroundFill(StripMetrics(s), Qt::white).alphaF(), 0.2, 0.005);
    s.backgroundUseSystem = false;
    // QColor keeps channels outside 0 to 1 as extended RGB instead of clamping them, so 1.4 and
    // -0.2 really reach the function and have to be brought into range there.
    s.backgroundColor = QColor::fromRgbF(1.4f, -0.2f, 0.5f, 0.5f);
    const QColor fill = perWidgetBackgroundFill(StripMetrics(s), Qt::white);
    EXPECT_LE(fill.redF(), 1.0);
    EXPECT_GE(fill.greenF(), 0.0);
    EXPECT_LE(fill.alphaF(), 1.0);
}
