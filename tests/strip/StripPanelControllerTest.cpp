// The panel controller offscreen with a scripted desktop: placement from the strip's size reports,
// the appearance notice, auto-hide's slides and reveal delay, and full-screen hiding.
#include "FakeStripDataSource.h"
#include "FakeStripEnvironment.h"

#include "platform/notifications/NotificationCenter.h"
#include "settings/SettingsNotifications.h"
#include "strip/StripNotifications.h"
#include "strip/StripPanelController.h"
#include "strip/StripView.h"
#include "support/WaitUntil.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tessarine::strip;
using tessarine::settings::TessarineBarPosition;
using tessarine::strip::testing::FakeStripDataSource;
using tessarine::strip::testing::FakeStripEnvironment;

namespace {

// Runs the panel controller against a fake data source and a fake environment whose pointer,
// screens, look and full-screen state the tests write directly. A test sets up those fakes, shows
// the strip, then changes a fake or posts a settings notice and reads back the panel's geometry,
// visibility and stacking. Settings changes are checked straight after the post, while slides,
// delays and full-screen changes are waited for with the event loop running. The controller is
// built on the first call to its accessor, so state it should start with has to be in place before
// that call.
class StripPanelControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        source.showIds({QStringLiteral("calendar"), QStringLiteral("weather")});
        // Observing starts before a controller exists, so the post made by the first show is
        // already in the count.
        m_appearanceToken =
            notifications.addObserver(tessarineMenuBarAppearanceDidChange,
                                      [this](const tessarine::platform::Notification&) { ++appearancePosts; });
    }

    // Builds the controller on first use and returns the same one afterwards, so a test can still
    // change the source and the environment before it is constructed. The alert handler goes in
    // before the caller gets the controller, so an alert raised by the very first show is counted
    // too.
    StripPanelController& controller()
    {
        if (!m_controller) {
            m_controller = std::make_unique<StripPanelController>(source, environment, notifications);
            m_controller->setAccessibilityAlertHandler([this] { ++alerts; });
        }
        return *m_controller;
    }

    // Both frames are computed afresh from the first screen and the controller's present state, so
    // they follow a change of settings or content height. They need at least one screen: once the
    // screen list is cleared, neither may be called.
    QRect shownFrame() { return controller().panelFrame(environment.screenFrames.first(), false).toRect(); }
    QRect hiddenFrame() { return controller().panelFrame(environment.screenFrames.first(), true).toRect(); }

    bool waitHidden()
    {
        return tessarine::testing::waitUntil([this] { return controller().isPanelHidden(); });
    }
    bool waitShownAt(const QRect& frame)
    {
        // The flag and the widget's visibility alone could be true while the panel is still
        // sliding; requiring the exact frame makes the wait last until it has arrived.
        return tessarine::testing::waitUntil([&] {
            return !controller().isPanelHidden() && controller().panel()->isVisible()
                   && controller().panel()->geometry() == frame;
        });
    }

    FakeStripDataSource source;
    FakeStripEnvironment environment;
    tessarine::platform::NotificationCenter notifications;
    int appearancePosts = 0;
    int alerts = 0;

private:
    // Members are destroyed in reverse order, so the controller goes first, then this token, and
    // the notification center, environment and source after them. Moving these two above the
    // public members would leave the controller alive after the objects it was built from.
    tessarine::platform::ObserverToken m_appearanceToken;
    std::unique_ptr<StripPanelController> m_controller;
};

TEST_F(StripPanelControllerTest, ShowStripPlacesThePanelOnceAtItsEdge)
{
    controller().showStrip();
    StripPanel* panel = controller().panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 1440, 30));
    EXPECT_EQ(controller().stripView()->geometry(), QRect(0, 0, 1440, 30));
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(appearancePosts, 1);

    controller().showStrip();
    EXPECT_EQ(controller().panel(), panel) << "a second show changes nothing";

    // The look has not changed since the show, so this sync posts nothing. Turning dark off
    // changes the key, and the next sync brings the count from 1 to 2.
    controller().syncMenuBarAppearance();
    EXPECT_EQ(appearancePosts, 1);
    environment.dark = false;
    controller().syncMenuBarAppearance();
    EXPECT_EQ(appearancePosts, 2);
    EXPECT_EQ(controller().lastNotifiedAppearanceKey(), QStringLiteral("light"));
    EXPECT_FALSE(controller().stripView()->darkAppearance());
}

// Each item's view is made once at start, in the desktop's look: one made in the other look and then
// turned would be thrown away and made again.
TEST_F(StripPanelControllerTest, TheStripMakesEachViewOnceInEitherLook)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        environment.dark = dark;
        source.viewsMade = 0;
        // A controller local to the loop starts fresh in each look; the fixture's would be kept
        // from one round to the next. The count is reset as well, so 2 means one view for each of
        // the two ids in this round alone.
        StripPanelController shown(source, environment, notifications);
        shown.showStrip();
        // Lets queued work run, and a second pass picks up what the first one queued, so a late
        // rebuild of the views would show in the count.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(shown.stripView()->darkAppearance(), dark);
        EXPECT_EQ(source.viewsMade, 2);
    }
}

TEST_F(StripPanelControllerTest, SizeReportsResizeThePanelAndMessagesGrowIt)
{
    controller().showStrip();
    source.currentMessage = QStringLiteral("Saved");
    emit source.changed();
    // The message takes the strip from its plain height of 30 to 60.
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return controller().panel()->height() == 60; }));
    EXPECT_DOUBLE_EQ(controller().stripContentHeight(), 60);

    source.currentMessage.reset();
    source.stripSettings.dockMode = true;
    emit source.changed();
    notifications.post(tessarine::settings::tessarineSettingsDidChange);
    // Two 40-wide items: 40 + 8 + 40 + 2 x 3 = 94, the chrome adds 6 + 28: 128.
    EXPECT_TRUE(tessarine::testing::waitUntil([&] {
        // The panel is centred on the 1440-wide screen: (1440 - 128) / 2 = 656. Its 72-high frame
        // starts 21 above the top edge, so 51 rows of it lie on the screen.
        return controller().panel()->geometry() == QRect(656, -21, 128, 72);
    })) << controller().panel()->geometry().x()
        << "," << controller().panel()->geometry().y() << " " << controller().panel()->width() << "x"
        << controller().panel()->height();
}

TEST_F(StripPanelControllerTest, ReportWhileHiddenKeepsTheStripHidden)
{
    source.stripSettings.autoHide = true;
    environment.pointer = QPoint(720, 600);
    controller().showStrip();
    ASSERT_TRUE(waitHidden());
    // The new height has to move the hidden frame as well as resize it. From -30, a 60-high panel
    // would reach down to 30 and cover the top of the screen; at -60 it ends exactly at the edge.
    controller().applyStripLayout({{"height", 60.0}});
    EXPECT_EQ(controller().panel()->geometry(), QRect(0, -60, 1440, 60));
    EXPECT_FALSE(controller().panel()->isVisible());
}

TEST_F(StripPanelControllerTest, AutoHideSlidesOutAndTheEdgeBringsItBack)
{
    source.stripSettings.autoHide = true;
    environment.pointer = QPoint(720, 40);
    controller().showStrip();
    EXPECT_TRUE(controller().isAutoHidePolling());
    QTest::qWait(150);
    EXPECT_FALSE(controller().isPanelHidden()) << "40 below the edge, in the band: the strip stays";

    environment.pointer = QPoint(720, 200);
    ASSERT_TRUE(waitHidden());
    EXPECT_FALSE(controller().panel()->isVisible());
    EXPECT_EQ(controller().panel()->geometry(), hiddenFrame());

    // At the edge but outside the middle band: nothing.
    environment.pointer = QPoint(100, 1);
    // Longer than the 0.2 s reveal delay, so a reveal wrongly started here would have had time to
    // begin.
    QTest::qWait(300);
    EXPECT_TRUE(controller().isPanelHidden());
    EXPECT_FALSE(controller().isRevealPending());

    // Leaving the edge before 0.2 s cancels the reveal.
    environment.pointer = QPoint(720, 2);
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return controller().isRevealPending(); }));
    // 20 is still within the strip's own band but no longer at the edge, which is enough to drop
    // the pending reveal.
    environment.pointer = QPoint(720, 20);
    QTest::qWait(300);
    EXPECT_TRUE(controller().isPanelHidden());
    EXPECT_FALSE(controller().isRevealPending());

    // Resting at the edge reveals it.
    QSignalSpy shown(&controller(), &StripPanelController::visibilityChanged);
    environment.pointer = QPoint(720, 2);
    EXPECT_TRUE(waitShownAt(shownFrame()));
    EXPECT_EQ(shown.count(), 1) << "repeated polls at the edge start one reveal";
    EXPECT_TRUE(controller().panel()->isVisible());
}

// Where the desktop reports the pointer's news for the hot zones, auto-hide follows them at once and
// checks nothing while there is none.
TEST_F(StripPanelControllerTest, AutoHideFollowsMotionNoticesAndChecksNothingAtRest)
{
    // Set before the controller is first used, so that auto-hide starts by watching for motion and
    // not with a running timer.
    environment.motionNotices = true;
    source.stripSettings.autoHide = true;
    environment.pointer = QPoint(720, 40);
    controller().showStrip();
    // True although the interval below is 0: with motion notices this tells that auto-hide is on,
    // not that a timer is running.
    EXPECT_TRUE(controller().isAutoHidePolling());
    EXPECT_TRUE(environment.motionWatched);
    // Only moves near the edge are told, on each screen.
    EXPECT_EQ(environment.watchedZones,
              QList<QRect>{hotZoneReach(TessarineBarPosition::top, environment.screenFrames.first())});
    EXPECT_EQ(controller().pointerCheckIntervalMs(), 0) << "a timer runs while the pointer rests";

    // The notice takes effect within the call, since the interval is read with no wait in between.
    // The timer then runs while the slide-out is decided and carried out, and stops once the strip
    // has settled.
    environment.movePointer(QPoint(720, 200));
    EXPECT_EQ(controller().pointerCheckIntervalMs(), StripPanelController::kPollMs);
    ASSERT_TRUE(waitHidden());
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return controller().pointerCheckIntervalMs() == 0; }));

    // Resting at the edge reveals it after the delay.
    environment.movePointer(QPoint(720, 2));
    EXPECT_TRUE(waitShownAt(shownFrame()));
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return controller().pointerCheckIntervalMs() == 0; }));

    // Auto-hide off: the watch ends with it.
    source.stripSettings.autoHide = false;
    notifications.post(tessarine::settings::tessarineSettingsDidChange);
    EXPECT_FALSE(controller().isAutoHidePolling());
    EXPECT_FALSE(environment.motionWatched);
    // With the watch ended, even a move that would have started the timer before leaves it
    // stopped.
    environment.movePointer(QPoint(720, 600));
    EXPECT_EQ(controller().pointerCheckIntervalMs(), 0);
}

// While the strip has the keyboard, an auto-hiding strip comes in and stays wherever the pointer is;
// letting go hides it again by the usual rule.
TEST_F(StripPanelControllerTest, HeldOpenForTheKeyboardAnAutoHiddenStripStaysShown)
{
    source.stripSettings.autoHide = true;
    environment.pointer = QPoint(720, 400);
    controller().showStrip();
    ASSERT_TRUE(waitHidden());

    controller().setHeldOpen(true);
    EXPECT_TRUE(waitShownAt(shownFrame()));
    // Six poll intervals give the hide rule several chances to act on the pointer, which is still
    // at 400.
    QTest::qWait(StripPanelController::kPollMs * 6);
    EXPECT_FALSE(controller().isPanelHidden()) << "the pointer far from the edge does not hide a held strip";

    controller().setHeldOpen(false);
    EXPECT_TRUE(waitHidden());
}

TEST_F(StripPanelControllerTest, APointerBackInReachReversesASlideOut)
{
    source.stripSettings.autoHide = true;
    controller().showStrip();
    environment.pointer = QPoint(720, 40);
    // The slide and the check are called directly, and no events run between them, so the slide is
    // certain to be under way when the pointer is found back in reach.
    controller().slideStripOut();
    ASSERT_TRUE(controller().isSlidingOut());
    controller().evaluateHotZone();
    EXPECT_FALSE(controller().isSlidingOut());
    // Waits well past the time the abandoned slide would have ended, so a completion that still
    // hid the panel would be caught.
    QTest::qWait(StripPanelController::kSlideMs * 3);
    EXPECT_FALSE(controller().isPanelHidden()) << "the slide-out's completion did nothing";
    EXPECT_TRUE(controller().panel()->isVisible());
    EXPECT_EQ(controller().panel()->geometry(), shownFrame());
}

TEST_F(StripPanelControllerTest, AutoHideOffShowsTheStripAtOnce)
{
    source.stripSettings.autoHide = true;
    environment.pointer = QPoint(720, 600);
    controller().showStrip();
    ASSERT_TRUE(waitHidden());

    // No wait follows the post: switching auto-hide off has to bring the panel to its full frame
    // within the notice, not by a slide.
    source.stripSettings.autoHide = false;
    notifications.post(tessarine::settings::tessarineSettingsDidChange);
    EXPECT_FALSE(controller().isPanelHidden());
    EXPECT_TRUE(controller().panel()->isVisible());
    EXPECT_EQ(controller().panel()->geometry(), shownFrame());
    EXPECT_FALSE(controller().isAutoHidePolling());
}

TEST_F(StripPanelControllerTest, WidgetSettingsChangeLeavesAnAutoHiddenStripAlone)
{
    source.stripSettings.autoHide = true;
    environment.pointer = QPoint(720, 600);
    controller().showStrip();
    ASSERT_TRUE(waitHidden());
    notifications.post(tessarine::settings::tessarineWidgetSettingsDidChange);
    EXPECT_FALSE(controller().panel()->isVisible());
    EXPECT_EQ(controller().panel()->geometry(), hiddenFrame());
}

TEST_F(StripPanelControllerTest, FullScreenHidesTheStripAndItReturnsAfterwards)
{
    environment.pointer = QPoint(720, 600);
    controller().showStrip();
    EXPECT_TRUE(controller().isFullscreenMonitoring());
    EXPECT_FALSE(controller().isPanelHidden());

    // Auto-hide is not turned on in this test, so it is full screen that hides the strip here.
    environment.setFullScreen(true);
    ASSERT_TRUE(waitHidden());
    EXPECT_TRUE(controller().panelHiddenForFullscreen());
    EXPECT_TRUE(controller().isFullscreenHotZonePolling());

    // The hot zone reveals it over the full-screen window, outside the window manager's stacking,
    // which keeps full-screen windows above every dock.
    environment.pointer = QPoint(720, 1);
    EXPECT_TRUE(waitShownAt(shownFrame()));
    EXPECT_TRUE(controller().panel()->isAboveFullScreen());
    environment.pointer = QPoint(720, 600);
    ASSERT_TRUE(waitHidden());

    // The pointer is still at 600, far from the edge, so the strip returns because full screen
    // ended and not through the hot zone.
    environment.setFullScreen(false);
    EXPECT_TRUE(waitShownAt(shownFrame()));
    EXPECT_FALSE(controller().panelHiddenForFullscreen());
    EXPECT_FALSE(controller().isFullscreenHotZonePolling());
    EXPECT_FALSE(controller().panel()->isAboveFullScreen()) << "back to an ordinary dock";
}

TEST_F(StripPanelControllerTest, FullScreenEndingWhileRevealedOverItReturnsToAnOrdinaryDock)
{
    environment.pointer = QPoint(720, 600);
    controller().showStrip();
    environment.setFullScreen(true);
    ASSERT_TRUE(waitHidden());
    environment.pointer = QPoint(720, 1);
    ASSERT_TRUE(waitShownAt(shownFrame()));
    ASSERT_TRUE(controller().panel()->isAboveFullScreen());

    environment.setFullScreen(false);
    // The strip is already out when full screen ends, so waiting for it to appear would succeed at
    // once; the stacking flag is what has to change.
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return !controller().panel()->isAboveFullScreen(); }));
    EXPECT_TRUE(controller().panel()->isVisible());
    EXPECT_EQ(controller().panel()->geometry(), shownFrame());
}

// The strip keeps its band of the screen free of other windows while it stays; a strip that hides
// keeps nothing, or the band would stay empty.
TEST_F(StripPanelControllerTest, TheEdgeIsReservedOnlyWhileTheStripStays)
{
    using tessarine::platform::ScreenEdge;
    // The dock cases lie along the top and bottom edges, which is why comparing heights below
    // measures the thickness of the reserved band. A side dock would need its width compared.
    const struct {
        TessarineBarPosition position;
        bool dock;
        ScreenEdge edge;
    } cases[] = {
        {TessarineBarPosition::top, false, ScreenEdge::top},
        {TessarineBarPosition::top, true, ScreenEdge::top},
        {TessarineBarPosition::bottom, false, ScreenEdge::bottom},
        {TessarineBarPosition::bottom, true, ScreenEdge::bottom},
        {TessarineBarPosition::left, false, ScreenEdge::left},
        {TessarineBarPosition::right, false, ScreenEdge::right},
    };
    environment.pointer = QPoint(720, 450);
    controller().showStrip();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << tessarine::settings::toString(c.position).toStdString() << " dock " << c.dock);
        source.stripSettings.barPosition = c.position;
        source.stripSettings.dockMode = c.dock;
        // The round before left auto-hide on, and with it there would be no reservation to read.
        source.stripSettings.autoHide = false;
        emit source.changed();
        notifications.post(tessarine::settings::tessarineSettingsDidChange);
        const auto reservation = controller().panel()->edgeReservation();
        ASSERT_TRUE(reservation.has_value());
        EXPECT_EQ(reservation->edge, c.edge);
        // The dock keeps its body's band, not the room around it for its shadow.
        const QRect shown = shownFrame();
        EXPECT_EQ(reservation->frame, c.dock ? reservedFrame(source.stripSettings, QRectF(shown)).toRect() : shown);
        if (c.dock) {
            EXPECT_LT(reservation->frame.height(), shown.height());
        }

        source.stripSettings.autoHide = true;
        notifications.post(tessarine::settings::tessarineSettingsDidChange);
        EXPECT_FALSE(controller().panel()->edgeReservation().has_value()) << "auto-hide keeps nothing";
    }

    // The last round left the strip at the right edge with auto-hide on. Back on the defaults it
    // reserves its band again, so the full-screen step has a reservation to give up.
    source.stripSettings = {};
    emit source.changed();
    notifications.post(tessarine::settings::tessarineSettingsDidChange);
    ASSERT_TRUE(controller().panel()->edgeReservation().has_value());
    environment.setFullScreen(true);
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return !controller().panel()->edgeReservation().has_value(); }));
    environment.setFullScreen(false);
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return controller().panel()->edgeReservation().has_value(); }));
    EXPECT_EQ(controller().panel()->edgeReservation()->frame, shownFrame());
}

TEST_F(StripPanelControllerTest, TheBackdropFollowsTheCompositor)
{
    // Set before the first use of the controller, so the view has to start out opaque without a
    // change being announced.
    environment.compositor = false;
    controller().showStrip();
    EXPECT_TRUE(controller().stripView()->opaqueBackdrop());
    environment.setCompositor(true);
    EXPECT_FALSE(controller().stripView()->opaqueBackdrop());
    environment.setCompositor(false);
    EXPECT_TRUE(controller().stripView()->opaqueBackdrop());
}

TEST_F(StripPanelControllerTest, NoScreenUnderThePointerHidesWithoutASlide)
{
    source.stripSettings.autoHide = true;
    environment.pointer = QPoint(720, 40);
    controller().showStrip();
    ASSERT_FALSE(controller().isSlidingOut());
    // At 40 the pointer is in the band that keeps the strip out, so it is the missing screen that
    // hides it. The check is called directly and the result read at once, which leaves no time for
    // a slide.
    environment.screenFrames.clear();
    controller().checkAutoHide();
    EXPECT_TRUE(controller().isPanelHidden());
    EXPECT_FALSE(controller().panel()->isVisible());
}

TEST_F(StripPanelControllerTest, UntrustedPointerWatchingOffersTheAlert)
{
    environment.trusted = false;
    source.stripSettings.autoHide = true;
    controller().showStrip();
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return alerts == 1; }));
    source.stripSettings.autoHide = false;
    notifications.post(tessarine::settings::tessarineSettingsDidChange);
    // Leaves time for a second alert, which would raise the count to 2.
    QTest::qWait(700);
    EXPECT_EQ(alerts, 1) << "only auto-hide asks";
}

TEST_F(StripPanelControllerTest, TearDownStopsEverything)
{
    source.stripSettings.autoHide = true;
    controller().showStrip();
    // A guarded pointer turns null when the panel is destroyed, so the check below proves deletion
    // and not mere hiding. No events run before it, so the panel has to be gone by the time the
    // teardown returns.
    QPointer<StripPanel> panel = controller().panel();
    const quint64 token = controller().visibilityToken();
    controller().tearDownStrip();
    EXPECT_TRUE(panel.isNull());
    EXPECT_FALSE(controller().isAutoHidePolling());
    EXPECT_FALSE(controller().isFullscreenMonitoring());
    EXPECT_GT(controller().visibilityToken(), token);
    // Clearing the key is what makes the next show post although the look is the same; with the
    // old key kept, the count at the end would stay at 1.
    EXPECT_FALSE(controller().lastNotifiedAppearanceKey().has_value());
    // A size report may arrive while there is no panel: it has to record the height without
    // touching one.
    controller().applyStripLayout({{"height", 50.0}});
    EXPECT_DOUBLE_EQ(controller().stripContentHeight(), 50) << "the height is still kept for the next show";
    controller().showStrip();
    EXPECT_NE(controller().panel(), nullptr);
    EXPECT_EQ(appearancePosts, 2) << "the first sync after a new show posts again";
}

} // namespace
