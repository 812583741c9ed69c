// The strip on a real X server with a window manager: it never becomes the active window, a real
// full-screen window of another program hides it until that window leaves full screen (and the hot
// zone shows it over that window), auto-hide follows the real pointer, a maximised window stays out
// of its edge, and without a compositor it stays readable.
#include "StripX11Fixture.h"

#include "platform/notifications/NotificationCenter.h"
#include "settings/SettingsEnums.h"
#include "settings/SettingsNotifications.h"
#include "strip/PopoverAnchor.h"
#include "strip/MagnifiableItem.h"
#include "strip/StripKeyboardFocus.h"
#include "strip/StripPanelController.h"
#include "strip/StripView.h"
#include "platform/x11/AppearanceSource.h"
#include "platform/x11/WindowSystem.h"
#include "strip/WindowSystemStripEnvironment.h"
#include "support/OutsidePrograms.h"
#include "support/WaitUntil.h"
#include "support/X11Session.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <xcb/xcb_ewmh.h>

using namespace tessarine::strip;
using tessarine::strip::testing::FakeItemView;
using tessarine::strip::testing::FakeStripDataSource;
using tessarine::testing::X11Session;

namespace {

// Adds a second X client and helpers that ask the window manager for states or read back what the
// server holds. The requests only send messages, so tests wait for their effect instead of
// checking straight after.
class StripX11Test : public tessarine::strip::testing::StripX11Fixture {
protected:
    void SetUp() override
    {
        StripX11Fixture::SetUp();
        // GTEST_SKIP in the base returns from the base's SetUp only. Without this check the lines
        // below would run with a null session.
        if (IsSkipped())
            return;
        // The order matters to the keyboard test: calendar is the first item and weather is
        // reached from it with one Right.
        source.showIds({QStringLiteral("calendar"), QStringLiteral("weather"), QStringLiteral("git")});
        // The pointer belongs to the X server and not to one test, so it is parked mid-screen,
        // away from the edge that shows or keeps the strip.
        movePointer(QPoint(screen.center().x(), screen.center().y()));
    }

    void TearDown() override
    {
        controller.reset();
        // googletest runs TearDown after a skipped SetUp too, so the session may be null here.
        if (session)
            session->stopCompositor();
        // Ends the other program even when a failed ASSERT left the test body early, so that its
        // window does not stay for the next test.
        if (m_other)
            tessarine::testing::endProgram(*m_other);
    }

    // Needs start() to have run, since it goes through the controller. winId() creates the native
    // window if there is none yet.
    xcb_window_t panelWindow() const { return xcb_window_t(controller->panel()->winId()); }

    bool panelViewable() { return session->viewable(panelWindow()); }

    void movePointer(QPoint p)
    {
        // A failed ASSERT leaves this helper only. The test is marked failed, but its body goes on
        // after the call.
        ASSERT_TRUE(session->xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())}));
    }

    // Another program's window, made active.
    xcb_window_t startOtherProgram()
    {
        // There is one slot: a second call in the same test would destroy the earlier QProcess and
        // kill its program.
        m_other = std::make_unique<QProcess>();
        // Without this the child would inherit this process's own environment rather than the one
        // the session hands out.
        m_other->setProcessEnvironment(session->environment());
        m_other->start(QStringLiteral("xmessage"), {QStringLiteral("-center"), QStringLiteral("another program")});
        EXPECT_TRUE(m_other->waitForStarted(tessarine::testing::kEventBoundMs));
        // xmessage does not name its process on its window; find it by its class.
        const std::optional<QByteArray> found =
            session->xdotoolOutput({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                    QStringLiteral("--class"), QStringLiteral("xmessage")});
        if (!found)
            return XCB_NONE;
        const QList<QByteArray> ids = found->trimmed().split('\n');
        // The output has one id per line and the last is taken. Empty output still splits into one
        // empty entry, whose toULong() is 0, the value of XCB_NONE, so callers get "none" then as
        // well.
        return ids.isEmpty() ? XCB_NONE : xcb_window_t(ids.last().trimmed().toULong());
    }

    // The strip, shown while another program's window is the active one; that window, or none.
    xcb_window_t startOverAnotherProgram()
    {
        const xcb_window_t other = startOtherProgram();
        if (other == XCB_NONE)
            return XCB_NONE;
        // The new window is not full screen, so removing that state changes nothing. The call is
        // made for its second half, which activates the window.
        requestState(other, false);
        // The other window must be active before the strip starts. Otherwise a strip that took the
        // activation could not be told from a window that never had it.
        if (!X11Session::waitUntil([&] { return session->activeWindow() == other; }))
            return XCB_NONE;
        start();
        return X11Session::waitUntil([&] { return panelViewable(); }) ? other : XCB_NONE;
    }

    void requestState(xcb_window_t window, bool fullScreen)
    {
        // Sends two requests to the window manager: add or remove the full-screen state, then
        // activate the window. Activation comes with both, so after a removal the window is still
        // the frontmost one and only its state has changed.
        auto& x = session->x();
        xcb_ewmh_request_change_wm_state(
            x.ewmh(), x.screenNumber(), window, fullScreen ? XCB_EWMH_WM_STATE_ADD : XCB_EWMH_WM_STATE_REMOVE,
            x.ewmh()->_NET_WM_STATE_FULLSCREEN, XCB_NONE, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
        // The "other" source type marks the request as one from a pager-like tool acting for the
        // user, not from the window's own program.
        xcb_ewmh_request_change_active_window(x.ewmh(), x.screenNumber(), window, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                                              XCB_CURRENT_TIME, XCB_NONE);
        // xcb queues requests in the client. Without a flush they could sit there while the test
        // waits for their effect.
        x.flush();
    }

    void requestMaximized(xcb_window_t window)
    {
        auto& x = session->x();
        // One message can carry two state atoms, so both directions are asked for together and the
        // window is not maximised in one of them first.
        xcb_ewmh_request_change_wm_state(x.ewmh(), x.screenNumber(), window, XCB_EWMH_WM_STATE_ADD,
                                         x.ewmh()->_NET_WM_STATE_MAXIMIZED_VERT, x.ewmh()->_NET_WM_STATE_MAXIMIZED_HORZ,
                                         XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
        x.flush();
    }

    // The window manager's frame around a client: the root's child that holds it, in root coordinates.
    std::optional<QRect> frameOf(xcb_window_t client)
    {
        // Climbs parent by parent until the parent is the root. For client, decoration, frame,
        // root it takes three queries and returns the frame's geometry. A window that was never
        // reparented is its own frame.
        auto* c = session->x().connection();
        xcb_window_t window = client;
        // The bound keeps the climb finite; a deeper nesting yields no frame.
        for (int depth = 0; depth < 8; ++depth) {
            auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
            // There is no reply when the window has gone, for instance because the window manager
            // replaced its frame during the climb. Callers poll, so the next attempt starts afresh
            // from the client.
            if (!tree)
                return std::nullopt;
            const xcb_window_t parent = tree->parent;
            std::free(tree);
            if (parent == session->x().root())
                return session->geometry(window);
            window = parent;
        }
        return std::nullopt;
    }

    std::vector<uint32_t> strutOf(xcb_window_t window)
    {
        // Returns the twelve numbers with which a window asks the window manager to keep screen
        // edges free, or an empty vector when the property is not set.
        auto* c = session->x().connection();
        auto* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, session->x().ewmh()->_NET_WM_STRUT_PARTIAL, XCB_ATOM_CARDINAL, 0, 12),
            nullptr);
        std::vector<uint32_t> values;
        // For a missing property the server does send a reply, with format 0, so a null check
        // alone would not tell that case.
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
            // The length is in bytes: 48 bytes divided by 4 give the 12 values.
            values.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return values;
    }

    // What the screen shows in a rectangle of the root window.
    QImage grab(const QRect& area)
    {
        // Reads the root window with everything shown on top of it, so the result is what a user
        // would see. The area must lie within the root; otherwise the server answers with an error
        // and the image is null.
        auto* c = session->x().connection();
        auto* reply =
            xcb_get_image_reply(c,
                                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, session->x().root(), int16_t(area.x()),
                                              int16_t(area.y()), uint16_t(area.width()), uint16_t(area.height()), ~0u),
                                nullptr);
        if (!reply)
            return {};
        QImage image(xcb_get_image_data(reply), area.width(), area.height(), QImage::Format_RGB32);
        // The QImage above only wraps the reply's memory. The deep copy must come before the free,
        // or the returned image would point at released memory.
        image = image.copy();
        std::free(reply);
        return image;
    }

private:
    std::unique_ptr<QProcess> m_other;
};

TEST_F(StripX11Test, TheStripNeverBecomesTheActiveWindowAndTakesTheFirstClick)
{
    const xcb_window_t other = startOverAnotherProgram();
    ASSERT_NE(other, XCB_NONE);
    EXPECT_NE(session->activeWindow(), panelWindow());
    EXPECT_EQ(controller->panel()->geometry(), QRect(screen.x(), screen.y(), screen.width(), 30));

    auto* weather = controller->stripView()->itemForWidgetId(QStringLiteral("weather"))->findChild<FakeItemView*>();
    ASSERT_NE(weather, nullptr);
    const QPoint target = weather->mapToGlobal(weather->rect().center());
    movePointer(target);
    ASSERT_TRUE(session->xdotool({"click", "1"}));
    // Exactly one click must be counted: none would mean that the first click was swallowed.
    EXPECT_TRUE(X11Session::waitUntil([weather] { return weather->clicks == 1; }));
    // That something does not happen cannot be waited for, so a wrong activation gets 200 ms to
    // show up before the check.
    QTest::qWait(200);
    EXPECT_EQ(session->activeWindow(), other) << "the user's window stays active";
}

TEST_F(StripX11Test, AFullScreenWindowHidesTheStripUntilItLeavesFullScreen)
{
    start();
    ASSERT_TRUE(X11Session::waitUntil([&] { return panelViewable(); }));

    const xcb_window_t other = startOtherProgram();
    ASSERT_NE(other, XCB_NONE);
    requestState(other, true);
    // The environment's view is checked before the controller's, so a failure tells whether the
    // state went undetected or the strip did not act on it.
    EXPECT_TRUE(X11Session::waitUntil([&] { return environment.isFrontmostAppFullScreen(); }));
    EXPECT_TRUE(X11Session::waitUntil([&] { return controller->isPanelHidden() && !panelViewable(); }));
    EXPECT_TRUE(controller->panelHiddenForFullscreen());

    // The other window stays active, so the strip must come back because the full-screen state
    // ended and not because another window came forward.
    requestState(other, false);
    EXPECT_TRUE(X11Session::waitUntil([&] { return !environment.isFrontmostAppFullScreen(); }));
    EXPECT_TRUE(X11Session::waitUntil([&] { return !controller->isPanelHidden() && panelViewable(); }));
    // The panel can be viewable while it is still sliding in, so its final place is waited for
    // separately.
    EXPECT_TRUE(X11Session::waitUntil(
        [&] { return controller->panel()->geometry() == QRect(screen.x(), screen.y(), screen.width(), 30); }));
    EXPECT_NE(session->activeWindow(), panelWindow());
}

TEST_F(StripX11Test, AutoHideFollowsTheRealPointer)
{
    source.stripSettings.autoHide = true;
    // The strip is 30 high, so an offset of 20 is on it and keeps it shown at the start. The
    // offset of 300 below is well clear of it, and offset 0 is the edge row itself.
    movePointer(QPoint(screen.center().x(), screen.y() + 20));
    start();
    ASSERT_TRUE(X11Session::waitUntil([&] { return panelViewable(); }));

    movePointer(QPoint(screen.center().x(), screen.y() + 300));
    EXPECT_TRUE(X11Session::waitUntil([&] { return controller->isPanelHidden() && !panelViewable(); }));

    movePointer(QPoint(screen.center().x(), screen.y()));
    EXPECT_TRUE(X11Session::waitUntil([&] { return !controller->isPanelHidden() && panelViewable(); }));
    EXPECT_TRUE(X11Session::waitUntil(
        [&] { return controller->panel()->geometry() == QRect(screen.x(), screen.y(), screen.width(), 30); }));
    EXPECT_NE(session->activeWindow(), panelWindow());
}

TEST_F(StripX11Test, AFullScreenWindowHidesTheStripAndTheHotZoneShowsItOverThatWindow)
{
    start();
    ASSERT_TRUE(X11Session::waitUntil([&] { return panelViewable(); }));
    const xcb_window_t other = startOtherProgram();
    ASSERT_NE(other, XCB_NONE);
    requestState(other, true);
    // The strip has to be gone before the pointer moves to the edge, or the next wait could pass
    // on a strip that never hid.
    ASSERT_TRUE(X11Session::waitUntil([&] { return controller->isPanelHidden() && !panelViewable(); }));

    // Rest the pointer at the middle of the edge: the strip slides in and takes a click over the
    // full-screen window.
    movePointer(QPoint(screen.center().x(), screen.y()));
    ASSERT_TRUE(X11Session::waitUntil([&] { return !controller->isPanelHidden() && panelViewable(); }));
    auto* weather = controller->stripView()->itemForWidgetId(QStringLiteral("weather"))->findChild<FakeItemView*>();
    ASSERT_NE(weather, nullptr);
    // The click's target is computed from the item's place on the screen, so the slide must be
    // over first; during it the point would already be out of date when the click arrives.
    ASSERT_TRUE(X11Session::waitUntil(
        [&] { return controller->panel()->geometry() == QRect(screen.x(), screen.y(), screen.width(), 30); }));
    movePointer(weather->mapToGlobal(weather->rect().center()));
    ASSERT_TRUE(session->xdotool({"click", "1"}));
    EXPECT_TRUE(X11Session::waitUntil([weather] { return weather->clicks == 1; }))
        << "the strip is under the full-screen window";

    requestState(other, false);
    EXPECT_TRUE(X11Session::waitUntil([&] { return !controller->panelHiddenForFullscreen() && panelViewable(); }));
}

TEST_F(StripX11Test, AMaximisedWindowStaysOutOfTheStripsEdgeUntilItAutoHides)
{
    const xcb_window_t other = startOtherProgram();
    ASSERT_NE(other, XCB_NONE);
    requestState(other, false);
    // Maximised once for the whole loop. The window manager has to refit the same window each time
    // the strip's reserved band moves or goes.
    requestMaximized(other);
    for (const auto position : {TessarineBarPosition::top, TessarineBarPosition::bottom, TessarineBarPosition::left,
                                TessarineBarPosition::right}) {
        SCOPED_TRACE(tessarine::settings::toString(position).toStdString());
        // start() builds the new controller before the assignment drops the old one. Without this
        // reset two strips would exist for a moment, and the old one would be alive while its
        // settings change.
        controller.reset();
        source.stripSettings.barPosition = position;
        source.stripSettings.autoHide = false;
        start();
        ASSERT_TRUE(X11Session::waitUntil([&] { return panelViewable(); }));
        // Kept as a value because the last check needs the place where the strip was shown, even
        // after auto-hide has moved the panel.
        const QRect strip = controller->panel()->geometry();
        EXPECT_TRUE(X11Session::waitUntil([&] {
            const auto frame = frameOf(other);
            // The size test rules out a window that is not maximised yet, which could miss the
            // strip just by being small. On a 1280 by 800 screen the frame must exceed 640 by 400.
            return frame && frame->width() > screen.width() / 2 && frame->height() > screen.height() / 2
                   && !frame->intersects(strip);
        })) << "the maximised frame lies under the strip";
        EXPECT_FALSE(strutOf(panelWindow()).empty());

        source.stripSettings.autoHide = true;
        // The settings object is changed in place, and this notification tells the running strip
        // to read it again.
        notifications.post(tessarine::settings::tessarineSettingsDidChange);
        EXPECT_TRUE(X11Session::waitUntil([&] { return strutOf(panelWindow()).empty(); }));
        // The window is still maximised, so once the band is given up its frame must grow back
        // over the strip's place.
        EXPECT_TRUE(X11Session::waitUntil([&] {
            const auto frame = frameOf(other);
            return frame && frame->intersects(strip);
        })) << "an auto-hiding strip keeps no band free";
    }
}

TEST_F(StripX11Test, WithoutACompositorTheStripDrawsAnOpaqueBackdropAndFollowsOneStarting)
{
    ASSERT_FALSE(session->compositorRunning());
    source.itemSizes[QStringLiteral("calendar")] = QSize(60, 20);
    start();
    ASSERT_TRUE(X11Session::waitUntil([&] { return panelViewable(); }));
    EXPECT_TRUE(controller->stripView()->opaqueBackdrop());
    const QRect strip = controller->panel()->geometry();
    // The band between the screen's left edge and the first item is the strip's own backdrop. A window
    // can be viewable a moment before its first paint reaches the screen, so look until it has.
    QImage band;
    // Keeps its last grab in band, so the checks after the wait look at the very image that
    // passed, or at the last failing one after a timeout.
    const auto painted = [&] {
        band = grab(QRect(strip.left(), strip.top(), strip.width(), strip.height()));
        // x = 2 lies before the first item, and half the height is the middle row, 15 for a strip
        // 30 high.
        return !band.isNull() && band.pixelColor(2, strip.height() / 2) == controller->stripView()->backdropColor();
    };
    EXPECT_TRUE(X11Session::waitUntil(painted));
    ASSERT_FALSE(band.isNull());
    const QColor backdrop = band.pixelColor(2, strip.height() / 2);
    EXPECT_NE(backdrop, QColor(Qt::black)) << "see-through pixels show black";
    EXPECT_EQ(backdrop, controller->stripView()->backdropColor());
    QSet<QRgb> colours;
    for (int x = 0; x < band.width(); ++x)
        colours.insert(band.pixel(x, band.height() / 2));
    // Backdrop and one more colour make two; more than two along the middle row means that items
    // were really painted there.
    EXPECT_GT(colours.size(), 2) << "the items do not show on the backdrop";

    QString error;
    ASSERT_TRUE(session->startCompositor(&error)) << error.toStdString();
    EXPECT_TRUE(X11Session::waitUntil([&] { return !controller->stripView()->opaqueBackdrop(); }))
        << "the translucent look did not return with a compositor";
    // Goes back as well as forth: the strip must notice a compositor leaving while it is shown.
    session->stopCompositor();
    EXPECT_TRUE(X11Session::waitUntil([&] { return controller->stripView()->opaqueBackdrop(); }));
}

// A popover's rounded corners and the sides of its arrow are see-through; without a compositor they
// would show black, so the window is cut to its shape then, and left whole with one.
TEST_F(StripX11Test, WithoutACompositorAPopoverIsCutToItsShape)
{
    // A plain widget stands in for the strip, since only the anchor and its popover are under test
    // and no controller is needed.
    QWidget strip;
    strip.setGeometry(screen.x(), screen.y(), screen.width(), 30);
    auto* item = new QWidget(&strip);
    item->setGeometry(200, 4, 60, 22);
    auto* anchor = new PopoverAnchor(item);
    strip.show();
    ASSERT_TRUE(X11Session::waitUntil([&] { return strip.isVisible() && item->width() > 0; }));
    const auto present = [&](bool presented) {
        anchor->updatePopover(
            presented, [] {}, [] { return new QWidget; });
    };

    // The pass without a compositor must come first: the second pass starts one, and it runs until
    // TearDown stops it.
    for (const bool compositor : {false, true}) {
        SCOPED_TRACE(compositor ? "with a compositor" : "without a compositor");
        if (compositor) {
            QString error;
            ASSERT_TRUE(session->startCompositor(&error)) << error.toStdString();
        }
        present(true);
        StripPopover* popover = anchor->popover();
        ASSERT_NE(popover, nullptr);
        if (compositor) {
            // In Qt an empty mask means that the window is not cut at all, so here it stands for
            // the whole window and below it would be a failure.
            EXPECT_TRUE(popover->mask().isEmpty());
        } else {
            const QRegion mask = popover->mask();
            ASSERT_FALSE(mask.isEmpty());
            EXPECT_FALSE(mask.contains(QPoint(0, popover->height() - 1))) << "the rounded corner";
            EXPECT_TRUE(mask.contains(popover->rect().center()));
        }
        // Closes the popover so that the next pass opens it again, with the compositor's new state
        // in force.
        present(false);
    }
}

// The keyboard's way onto the strip: Control-Alt-Space gives it the keys while the user's window stays
// active; the arrows move the ring, Return presses the item, a popover's controls take the keys until
// Escape closes it, and Escape gives the keys back.
TEST_F(StripX11Test, ControlAltSpaceGivesTheStripTheKeysWithoutTakingTheUsersWindow)
{
    const xcb_window_t other = startOverAnotherProgram();
    ASSERT_NE(other, XCB_NONE);

    // The weather item opens a popover with two buttons, as a widget's view does on a click.
    auto* weather = controller->stripView()->itemForWidgetId(QStringLiteral("weather"))->findChild<FakeItemView*>();
    ASSERT_NE(weather, nullptr);
    auto* anchor = new PopoverAnchor(weather);
    // Set by the content builder below, so it stays null until the popover is first opened.
    QPushButton* first = nullptr;
    int secondPresses = 0;
    // Opens the popover on a mouse press and returns false, so the item still receives the event
    // and handles it as usual.
    struct OpenOnPress : QObject {
        std::function<void()> open;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::MouseButtonPress)
                open();
            return false;
        }
    } opener;
    opener.open = [&] {
        anchor->updatePopover(
            true, [] {},
            [&] {
                auto* content = new QWidget;
                auto* layout = new QHBoxLayout(content);
                first = new QPushButton(QStringLiteral("First"), content);
                auto* second = new QPushButton(QStringLiteral("Second"), content);
                QObject::connect(second, &QPushButton::clicked, [&] { ++secondPresses; });
                layout->addWidget(first);
                layout->addWidget(second);
                return content;
            });
    };
    weather->installEventFilter(&opener);

    StripKeyboardFocus keyboard(*controller, &tessarine::platform::WindowSystem::shared());
    // Registering can fail, for example when another client already holds the combination, and
    // then the key press below would never reach the strip.
    ASSERT_TRUE(keyboard.registerHotKey());
    ASSERT_TRUE(session->xdotool({"key", "ctrl+alt+space"}));
    ASSERT_TRUE(X11Session::waitUntil([&] { return keyboard.isActive(); }));
    auto* calendar = controller->stripView()->itemForWidgetId(QStringLiteral("calendar"));
    EXPECT_EQ(keyboard.currentItem(), calendar);
    // Not even the toolkit takes the strip for the active window: its grab is no activation.
    QTest::qWait(100);
    EXPECT_NE(QGuiApplication::focusWindow(), controller->panel()->windowHandle());
    EXPECT_TRUE(calendar->isKeyboardCurrent());

    auto* weatherItem = controller->stripView()->itemForWidgetId(QStringLiteral("weather"));
    ASSERT_TRUE(session->xdotool({"key", "Right"}));
    ASSERT_TRUE(X11Session::waitUntil([&] { return keyboard.currentItem() == weatherItem; }));
    EXPECT_FALSE(calendar->isKeyboardCurrent());
    QTest::qWait(100);
    // Leaves a picture of the ring in the working directory for a person to look at; no check
    // depends on it.
    grab(globalRectOf(controller->panel())).save(QStringLiteral("strip-keyboard-ring.png"));

    // Return opens the popover; its first button has the focus, Tab and Space press the second.
    ASSERT_TRUE(session->xdotool({"key", "Return"}));
    // The test of first comes before its use because the button does not exist until the popover's
    // content has been built.
    ASSERT_TRUE(X11Session::waitUntil([&] { return anchor->popover() && first && first->hasFocus(); }));
    ASSERT_TRUE(session->xdotool({"key", "Tab"}));
    ASSERT_TRUE(session->xdotool({"key", "space"}));
    ASSERT_TRUE(X11Session::waitUntil([&] { return secondPresses == 1; }));
    // Escape closes the popover only; the strip has the keys again.
    ASSERT_TRUE(session->xdotool({"key", "Escape"}));
    ASSERT_TRUE(X11Session::waitUntil([&] { return !anchor->popover(); }));
    // The first Escape must end the popover alone. The mode is still on, which the Left key then
    // proves by moving the ring; the second Escape ends it.
    EXPECT_TRUE(keyboard.isActive());
    EXPECT_NE(QGuiApplication::focusWindow(), controller->panel()->windowHandle());
    ASSERT_TRUE(session->xdotool({"key", "Left"}));
    ASSERT_TRUE(X11Session::waitUntil([&] { return keyboard.currentItem() == calendar; }));

    ASSERT_TRUE(session->xdotool({"key", "Escape"}));
    ASSERT_TRUE(X11Session::waitUntil([&] { return !keyboard.isActive(); }));
    EXPECT_FALSE(calendar->isKeyboardCurrent());
    EXPECT_EQ(session->activeWindow(), other) << "the user's window stayed active all along";
    // The keyboard is free again: another client can take it.
    auto* c = session->x().connection();
    // The server refuses this grab with another status while a different client holds the
    // keyboard, so success shows that the strip has let go.
    auto* grabbed = xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, session->x().root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    ASSERT_NE(grabbed, nullptr);
    EXPECT_EQ(grabbed->status, XCB_GRAB_STATUS_SUCCESS);
    std::free(grabbed);
    // Given back at once, or later keys would keep going to this connection. An ungrab has no
    // reply to wait for, so the flush is what sends it.
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    session->x().flush();
}

// However the mode ends (a click elsewhere, another window coming forward), the keys go back.
TEST_F(StripX11Test, AClickElsewhereOrAnotherWindowEndsTheStripsKeyboardMode)
{
    start();
    ASSERT_TRUE(X11Session::waitUntil([&] { return panelViewable(); }));
    StripKeyboardFocus keyboard(*controller, &tessarine::platform::WindowSystem::shared());

    // Enters the mode directly; the hot key is not registered here, as only the ways out are
    // tested.
    keyboard.enter();
    ASSERT_TRUE(X11Session::waitUntil([&] { return keyboard.isActive(); }));
    movePointer(screen.center());
    ASSERT_TRUE(session->xdotool({"click", "1"}));
    EXPECT_TRUE(X11Session::waitUntil([&] { return !keyboard.isActive(); }));

    keyboard.enter();
    ASSERT_TRUE(X11Session::waitUntil([&] { return keyboard.isActive(); }));
    const xcb_window_t other = startOtherProgram();
    ASSERT_NE(other, XCB_NONE);
    // Mapping a window need not make it active, so activation is asked for explicitly.
    requestState(other, false);
    EXPECT_TRUE(X11Session::waitUntil([&] { return !keyboard.isActive(); }));
}

} // namespace
