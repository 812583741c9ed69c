#include "palette/QuickCommandPaletteController.h"
#include "palette/QuickCommandsPaletteView.h"

#include "platform/x11/ClickCatcher.h"
#include "platform/x11/GlobalHotKey.h"
#include "platform/x11/X11Connection.h"
#include "support/LogCapture.h"
#include "support/X11Session.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QWidget>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <tuple>

using namespace tessarine;
using tessarine::testing::X11Session;

namespace {

class PaletteX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = X11Session::current();
        if (!session || QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs the X11 session";
    }

    // The screen's pixel at a point of the root window.
    QColor pixelAt(const QPoint& point)
    {
        auto* c = session->x().connection();
        auto* reply = xcb_get_image_reply(c,
                                          xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, session->x().root(),
                                                        int16_t(point.x()), int16_t(point.y()), 1, 1, ~0u),
                                          nullptr);
        if (!reply)
            return {};
        const QImage image(xcb_get_image_data(reply), 1, 1, QImage::Format_RGB32);
        const QColor color = image.pixelColor(0, 0);
        std::free(reply);
        return color;
    }

    // A window of ours, shown and holding the focus.
    static bool activateOwnWindow(QWidget& window)
    {
        window.setGeometry(200, 200, 300, 200);
        window.show();
        window.activateWindow();
        return X11Session::waitUntil([&] { return window.isActiveWindow(); });
    }

    // A palette of empty views under a strip along the top, on this session's windows.
    static palette::PaletteWindowHooks paletteHooks()
    {
        palette::PaletteWindowHooks hooks;
        hooks.makeView = [](std::function<void()> onDismiss) {
            return new palette::QuickCommandsPaletteView({}, {}, std::move(onDismiss));
        };
        hooks.stripFrame = [] { return QRect(400, 0, 700, 30); };
        hooks.stripAtTop = [] { return true; };
        hooks.windows = &platform::WindowSystem::shared();
        return hooks;
    }

    // A user's window with a field holding the focus, as the palette is opened over.
    bool activateUserField(QLineEdit& field)
    {
        field.setGeometry(100, 500, 300, 40);
        field.show();
        field.activateWindow();
        field.setFocus();
        // Not just any active window: one an earlier test closed may still be named active for a moment.
        return X11Session::waitUntil(
            [&] { return field.hasFocus() && session->activeWindow() == xcb_window_t(field.winId()); });
    }

    // The palette under Control-Space, opened over the user's field, which has the focus.
    bool paletteOverUserField(palette::QuickCommandPaletteController& controller, QLineEdit& userField, bool madeAhead)
    {
        if (!activateUserField(userField))
            return false;
        controller.setHooks(paletteHooks());
        if (!controller.registerHotKey())
            return false;
        if (madeAhead)
            controller.prepare();
        return true;
    }

    // The user's field has the focus again, as the toolkit and the server see it: the toolkit takes a
    // window it hides for gone before the server has heard of it.
    bool userHasTheFocus(const QLineEdit& field)
    {
        xcb_connection_t* c = session->x().connection();
        auto* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
        const bool serverFocus = focus && focus->focus == xcb_window_t(field.winId());
        std::free(focus);
        return field.hasFocus() && field.isActiveWindow() && serverFocus
               && session->activeWindow() == xcb_window_t(field.winId());
    }

    X11Session* session = nullptr;
};

// Whether a client other than the hot key's may take the keyboard now: no one holds it.
bool keyboardIsFree(platform::X11Connection& other)
{
    xcb_connection_t* c = other.connection();
    auto* reply = xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, other.root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    const bool free = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    xcb_flush(c);
    return free;
}

TEST_F(PaletteX11Test, ControlSpaceTogglesWithTheLocksAndOnlyWithControl)
{
    platform::GlobalHotKey hotKey;
    ASSERT_TRUE(hotKey.registerControlSpace());
    QSignalSpy pressed(&hotKey, &platform::GlobalHotKey::pressed);
    ASSERT_TRUE(session->xdotool({"key", "ctrl+space"}));
    ASSERT_TRUE(X11Session::waitUntil([&] { return pressed.count() == 1; }));

    // NumLock on: still the hot key.
    ASSERT_TRUE(session->xdotool({"key", "Num_Lock"}));
    ASSERT_TRUE(session->xdotool({"key", "ctrl+space"}));
    ASSERT_TRUE(X11Session::waitUntil([&] { return pressed.count() == 2; }));
    ASSERT_TRUE(session->xdotool({"key", "Num_Lock"}));

    // Another modifier with it is not the hot key; nor is Space alone.
    ASSERT_TRUE(session->xdotool({"key", "ctrl+alt+space"}));
    ASSERT_TRUE(session->xdotool({"key", "space"}));
    ASSERT_TRUE(session->xdotool({"key", "ctrl+space"}));
    ASSERT_TRUE(X11Session::waitUntil([&] { return pressed.count() == 3; }));
    EXPECT_EQ(pressed.count(), 3);

    hotKey.unregister();
    ASSERT_TRUE(session->xdotool({"key", "ctrl+space"}));
    X11Session::waitUntil([] { return false; }, 300);
    EXPECT_EQ(pressed.count(), 3);
}

TEST_F(PaletteX11Test, ControlSpaceCountsAlsoWhileOneOfOurOwnWindowsHasTheFocus)
{
    platform::GlobalHotKey hotKey;
    ASSERT_TRUE(hotKey.registerControlSpace());
    QSignalSpy pressed(&hotKey, &platform::GlobalHotKey::pressed);
    // As the palette: a window of ours that takes the focus once the key opened it.
    QWidget window;
    ASSERT_TRUE(activateOwnWindow(window));
    for (int presses = 1; presses <= 3; ++presses) {
        ASSERT_TRUE(session->xdotool({"key", "ctrl+space"}));
        ASSERT_TRUE(X11Session::waitUntil([&] { return pressed.count() == presses; })) << "press " << presses;
    }
}

TEST_F(PaletteX11Test, SpaceAloneStillReachesOurOwnWindowsWhileTheHotKeyIsRegistered)
{
    platform::GlobalHotKey hotKey;
    ASSERT_TRUE(hotKey.registerControlSpace());
    QSignalSpy pressed(&hotKey, &platform::GlobalHotKey::pressed);
    QWidget window;
    auto* box = new QCheckBox(QStringLiteral("On the strip"), &window);
    box->move(20, 20);
    ASSERT_TRUE(activateOwnWindow(window));
    box->setFocus();

    // A check box toggles on the release of Space: each plain Space toggles it, also right after
    // the hot key was used, and Space with Shift or NumLock is no hot key either.
    ASSERT_TRUE(session->xdotool({"key", "space"}));
    ASSERT_TRUE(X11Session::waitUntil([&] { return box->isChecked(); }));
    ASSERT_TRUE(session->xdotool({"key", "ctrl+space"}));
    ASSERT_TRUE(X11Session::waitUntil([&] { return pressed.count() == 1; }));
    ASSERT_TRUE(session->xdotool({"key", "space"}));
    ASSERT_TRUE(X11Session::waitUntil([&] { return !box->isChecked(); }));
    ASSERT_TRUE(session->xdotool({"key", "Num_Lock"}));
    ASSERT_TRUE(session->xdotool({"key", "space"}));
    ASSERT_TRUE(session->xdotool({"key", "Num_Lock"}));
    ASSERT_TRUE(X11Session::waitUntil([&] { return box->isChecked(); }));
    EXPECT_EQ(pressed.count(), 1);
}

TEST_F(PaletteX11Test, AGrabHeldByAnotherClientIsLoggedAndRefused)
{
    xcb_connection_t* other = session->x().connection();
    const xcb_setup_t* setup = xcb_get_setup(other);
    // Space is key code 65 on the server's evdev layout; the other client holds Control-Space first.
    xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    for (uint16_t modifiers : {uint16_t(XCB_MOD_MASK_CONTROL), uint16_t(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_2)}) {
        xcb_generic_error_t* error = xcb_request_check(
            other, xcb_grab_key_checked(other, 1, root, modifiers, 65, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        ASSERT_EQ(error, nullptr);
    }

    tessarine::testing::LogCapture log("tessarine.hotkey");
    platform::GlobalHotKey hotKey;
    EXPECT_FALSE(hotKey.registerControlSpace());
    EXPECT_FALSE(hotKey.isRegistered());
    EXPECT_TRUE(log.lines().join(u'\n').contains(QStringLiteral("toggle-palette")));
    for (uint16_t modifiers : {uint16_t(XCB_MOD_MASK_CONTROL), uint16_t(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_2)})
        xcb_ungrab_key(other, 65, root, modifiers);
    xcb_flush(other);
}

// Whether an X window is mapped.
bool isMapped(xcb_connection_t* c, xcb_window_t window)
{
    auto* reply = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    const bool mapped = reply && reply->map_state != XCB_MAP_STATE_UNMAPPED;
    std::free(reply);
    return mapped;
}

// The root's children, bottom first.
QList<xcb_window_t> stackingOrder(xcb_connection_t* c, xcb_window_t root)
{
    QList<xcb_window_t> order;
    if (auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        order = QList<xcb_window_t>(children, children + xcb_query_tree_children_length(tree));
        std::free(tree);
    }
    return order;
}

// The child of the root that holds `window`: its frame, or itself.
xcb_window_t frameOf(xcb_connection_t* c, xcb_window_t root, xcb_window_t window)
{
    for (int depth = 0; depth < 16; ++depth) {
        auto* reply = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        const xcb_window_t parent = reply ? reply->parent : xcb_window_t(XCB_WINDOW_NONE);
        std::free(reply);
        if (parent == root || parent == XCB_WINDOW_NONE)
            return window;
        window = parent;
    }
    return window;
}

// The panel's window exists long before its opening, and the window manager maps it in a frame of
// its own, elsewhere in the stacking order, after the catcher was placed under it. The catcher then
// goes under that frame by itself: left where it was, it lay over the panel and took its clicks.
TEST_F(PaletteX11Test, TheClickCatcherFollowsAPanelTheWindowManagerMapsAfterIt)
{
    auto* c = session->x().connection();
    const xcb_window_t root = session->x().root();
    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    panel.setGeometry(500, 100, 300, 200);
    const auto panelWindow = xcb_window_t(panel.winId());
    QWidget other;
    other.setGeometry(100, 400, 300, 200);
    other.show();
    ASSERT_TRUE(X11Session::waitUntil([&] {
        return isMapped(c, xcb_window_t(other.winId()))
               && frameOf(c, root, xcb_window_t(other.winId())) != xcb_window_t(other.winId());
    }));

    platform::ClickCatcher catcher;
    ASSERT_TRUE(catcher.show(QGuiApplication::primaryScreen()->geometry(), 1.0));
    catcher.keepBelow({panel.windowHandle()});
    panel.show();

    const auto placement = [&] {
        const QList<xcb_window_t> order = stackingOrder(c, root);
        return std::tuple{order.indexOf(xcb_window_t(catcher.windowId())), order.indexOf(frameOf(c, root, panelWindow)),
                          order.indexOf(frameOf(c, root, xcb_window_t(other.winId())))};
    };
    EXPECT_TRUE(X11Session::waitUntil([&] {
        const auto [at, panelAt, otherAt] = placement();
        return isMapped(c, panelWindow) && frameOf(c, root, panelWindow) != panelWindow && at == panelAt - 1
               && at > otherAt;
    })) << "catcher at "
        << std::get<0>(placement()) << ", the panel's frame at " << std::get<1>(placement()) << ", another window at "
        << std::get<2>(placement());
}

// The panel made ahead opens as its own window was made, unmapped until then: the keyboard alone
// reaches its field from the first key, a click on it keeps it, a click elsewhere closes it and gives
// the user's window its focus back; then the next one is made, unmapped again.
TEST_F(PaletteX11Test, APanelMadeAheadTakesTheFirstKeysAndAClickOutsideClosesItAndFocusReturns)
{
    QWidget userWindow;
    userWindow.setGeometry(100, 500, 300, 200);
    userWindow.show();
    userWindow.activateWindow();
    // Not just any active window: one an earlier test closed may still be named active for a moment.
    ASSERT_TRUE(X11Session::waitUntil(
        [&] { return userWindow.isActiveWindow() && session->activeWindow() == xcb_window_t(userWindow.winId()); }));
    const xcb_window_t userActive = session->activeWindow();

    palette::QuickCommandPaletteController controller;
    controller.setHooks(paletteHooks());
    controller.prepare();
    ASSERT_TRUE(controller.isPrepared());
    const auto madeAhead = xcb_window_t(controller.preparedPanel()->winId());
    auto* c = session->x().connection();
    EXPECT_FALSE(isMapped(c, madeAhead));
    controller.toggle();
    ASSERT_TRUE(controller.isOpen());
    EXPECT_EQ(xcb_window_t(controller.panel()->winId()), madeAhead) << "the window made ahead, no new one";
    ASSERT_TRUE(controller.clickCatcher() && controller.clickCatcher()->isShown());
    ASSERT_TRUE(X11Session::waitUntil([&] { return session->activeWindow() != userActive; }));
    ASSERT_TRUE(session->xdotool({"type", "dark"}));
    EXPECT_TRUE(X11Session::waitUntil([&] { return controller.view()->query() == QStringLiteral("dark"); }))
        << controller.view()->query().toStdString();

    // A click on the panel itself does not close it.
    const QRect panel = controller.panel()->frameGeometry();
    ASSERT_TRUE(session->xdotool(
        {"mousemove", QString::number(panel.center().x()), QString::number(panel.bottom() - 20), "click", "1"}));
    X11Session::waitUntil([] { return false; }, 300);
    EXPECT_TRUE(controller.isOpen());

    ASSERT_TRUE(session->xdotool({"mousemove", "1300", "800", "click", "1"}));
    ASSERT_TRUE(X11Session::waitUntil([&] { return !controller.panel(); }));
    EXPECT_TRUE(X11Session::waitUntil([&] { return session->activeWindow() == userActive; }));
    ASSERT_TRUE(X11Session::waitUntil([&] { return controller.isPrepared(); }));
    EXPECT_FALSE(isMapped(c, xcb_window_t(controller.preparedPanel()->winId())));
}

TEST_F(PaletteX11Test, WithoutACompositorTheCornersShowWhatLiesBehindInsteadOfBlack)
{
    // A panel made ahead while the compositor ran is made again, opaque, when it has gone.
    palette::QuickCommandPaletteController controller;
    controller.setHooks(paletteHooks());
    controller.prepare();
    session->stopCompositor();
    ASSERT_FALSE(session->compositorRunning());
    ASSERT_TRUE(X11Session::waitUntil([&] { return !platform::WindowSystem::shared().compositorActive(); }));
    // A white window behind where the palette opens.
    QWidget behind(nullptr, Qt::FramelessWindowHint);
    QPalette white = behind.palette();
    white.setColor(QPalette::Window, Qt::white);
    behind.setPalette(white);
    behind.setAutoFillBackground(true);
    behind.setGeometry(QGuiApplication::primaryScreen()->geometry());
    behind.show();
    ASSERT_TRUE(X11Session::waitUntil([&] { return pixelAt(QPoint(600, 300)) == QColor(Qt::white); }));

    controller.toggle();
    ASSERT_TRUE(controller.isOpen());
    ASSERT_TRUE(controller.view()->isOpaqueBackdrop());
    const QRect frame = palette::QuickCommandPaletteController::paletteFrame(
        QRect(400, 0, 700, 30), QGuiApplication::primaryScreen()->geometry(), true);
    ASSERT_TRUE(X11Session::waitUntil([&] { return controller.panel()->geometry() == frame; }));

    // Inside the rounded body the palette's own colour; in the cut-off corners the white window,
    // never black.
    const QColor body = controller.view()->palette().color(QPalette::Window);
    EXPECT_TRUE(X11Session::waitUntil([&] {
        return pixelAt(frame.topLeft() + QPoint(1, 1)) == QColor(Qt::white)
               && pixelAt(frame.bottomRight() - QPoint(1, 1)) == QColor(Qt::white)
               && pixelAt(QPoint(frame.left() + 2, frame.center().y())) == body;
    })) << "corner "
        << pixelAt(frame.topLeft() + QPoint(1, 1)).name().toStdString() << ", edge "
        << pixelAt(QPoint(frame.left() + 2, frame.center().y())).name().toStdString();
    controller.dismiss(false);
}

// Keys typed at once after Control-Space, before the window manager gave the panel the focus, all land
// in the palette's field in order, editing keys acting as keys, and none in the window the user left;
// the keyboard is the user's again afterwards. The GUI thread is busy with xdotool meanwhile, so every
// key is typed before the palette even starts opening.
TEST_F(PaletteX11Test, KeysTypedRightAfterControlSpaceAllReachTheField)
{
    struct Case {
        const char* name;
        bool madeAhead;
        QStringList keys;
        QString query;
    };
    const QList<Case> cases{
        {"made ahead", true, {"key", "ctrl+space", "type", "toggle dark"}, "toggle dark"},
        {"made at the opening", false, {"key", "ctrl+space", "type", "toggle dark"}, "toggle dark"},
        // xdotool types every word after "type": the editing keys come first.
        {"with Backspace and Shift",
         true,
         {"key", "ctrl+space", "x", "BackSpace", "type", "Toggle dark"},
         "Toggle dark"},
        {"made at the opening, with Backspace", false, {"key", "ctrl+space", "x", "BackSpace", "type", "dark"}, "dark"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        QLineEdit userField;
        palette::QuickCommandPaletteController controller;
        ASSERT_TRUE(paletteOverUserField(controller, userField, row.madeAhead));

        ASSERT_TRUE(session->xdotool(row.keys));
        EXPECT_TRUE(X11Session::waitUntil([&] { return controller.view() && controller.view()->query() == row.query; }))
            << (controller.view() ? controller.view()->query().toStdString() : "no palette");
        // What is typed from then on goes on through the toolkit's own keys, after the held ones.
        ASSERT_TRUE(session->xdotool({"type", " on"}));
        EXPECT_TRUE(X11Session::waitUntil([&] {
            return controller.view() && controller.view()->query() == row.query + " on";
        })) << (controller.view() ? controller.view()->query().toStdString() : "no palette");
        EXPECT_TRUE(userField.text().isEmpty()) << userField.text().toStdString();

        ASSERT_TRUE(session->xdotool({"key", "Escape"}));
        ASSERT_TRUE(X11Session::waitUntil([&] { return !controller.panel(); }));
        ASSERT_TRUE(X11Session::waitUntil([&] { return userHasTheFocus(userField); }));
        ASSERT_TRUE(session->xdotool({"type", "free"}));
        EXPECT_TRUE(X11Session::waitUntil([&] { return userField.text() == QStringLiteral("free"); }))
            << userField.text().toStdString();
    }
}

// A palette closed as soon as it opened (Escape typed at once, or the hot key twice) gives the
// keyboard back: the user's window gets the keys typed next.
TEST_F(PaletteX11Test, APaletteClosedAtOnceLeavesTheKeyboardFree)
{
    struct Case {
        const char* name;
        QStringList keys;
    };
    const QList<Case> cases{
        {"Escape at once", {"key", "ctrl+space", "Escape"}},
        {"the hot key twice", {"key", "ctrl+space", "ctrl+space"}},
        {"typed, then the hot key again", {"key", "ctrl+space", "a", "b", "c", "ctrl+space"}},
    };
    auto other = platform::X11Connection::open();
    ASSERT_TRUE(other);
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        QLineEdit userField;
        palette::QuickCommandPaletteController controller;
        ASSERT_TRUE(paletteOverUserField(controller, userField, true));
        QSignalSpy openChanged(&controller, &palette::QuickCommandPaletteController::openChanged);
        ASSERT_TRUE(session->xdotool(row.keys));
        // Opened, then closed.
        ASSERT_TRUE(X11Session::waitUntil([&] { return openChanged.count() >= 2 && !controller.panel(); }))
            << openChanged.count() << " changes";
        ASSERT_TRUE(X11Session::waitUntil([&] { return userHasTheFocus(userField); }));
        EXPECT_TRUE(X11Session::waitUntil([&] { return keyboardIsFree(*other); }));
        EXPECT_TRUE(userField.text().isEmpty()) << userField.text().toStdString();
        ASSERT_TRUE(session->xdotool({"type", "free"}));
        EXPECT_TRUE(X11Session::waitUntil([&] { return userField.text() == QStringLiteral("free"); }))
            << userField.text().toStdString();
    }
}

// The keyboard held after the press is let go by the hot key's own thread at its bound, though the
// GUI thread never takes an event meanwhile (this test holds it): a stuck program never keeps the
// user's keyboard.
TEST_F(PaletteX11Test, AStuckGuiThreadDoesNotKeepTheKeyboard)
{
    QLineEdit userField;
    ASSERT_TRUE(activateUserField(userField));
    platform::GlobalHotKey hotKey;
    ASSERT_TRUE(hotKey.registerControlSpace());
    hotKey.setHoldKeysOnPress(true);
    auto other = platform::X11Connection::open();
    ASSERT_TRUE(other);
    xcb_connection_t* c = other->connection();
    // The window with the focus is told when the keyboard comes back to it.
    auto* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    ASSERT_TRUE(focus);
    const xcb_window_t focused = focus->focus;
    std::free(focus);
    const uint32_t mask = XCB_EVENT_MASK_FOCUS_CHANGE;
    xcb_change_window_attributes(c, focused, XCB_CW_EVENT_MASK, &mask);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    ASSERT_TRUE(session->xdotool({"key", "ctrl+space", "type", "held"}));
    EXPECT_FALSE(keyboardIsFree(*other)) << "held at once after the press";
    const auto deadline =
        std::chrono::steady_clock::now() + platform::GlobalHotKey::kHoldBound + tessarine::testing::kEventBound;
    bool back = false;
    while (!back && std::chrono::steady_clock::now() < deadline) {
        pollfd readable{xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&readable, 1, 1000);
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const auto* in = reinterpret_cast<xcb_focus_in_event_t*>(event);
            back = back || ((event->response_type & ~0x80) == XCB_FOCUS_IN && in->mode == XCB_NOTIFY_MODE_UNGRAB);
            std::free(event);
        }
    }
    EXPECT_TRUE(back) << "the keyboard was not let go";
    EXPECT_TRUE(keyboardIsFree(*other));
    EXPECT_TRUE(userField.text().isEmpty()) << userField.text().toStdString();
}

} // namespace
