/*
 * Runs the desktop tint, the clutter overlay and the root-pixmap wallpaper source against a live X
 * server and checks what the server and window manager report: geometry, stacking, window state,
 * input and received clicks. The fixture keeps settings in memory and hands one defaults object
 * and one notification center to the timer, the stores and the controllers. A test puts the wanted
 * state in place, starts a controller, and polls with waitUntil before checking windows, because X
 * and the window manager apply changes asynchronously. Stacking checks are meaningful only once
 * both windows are listed by the window manager. Some tests also start outside programs: a
 * compositor, a tray host and feh.
 */
#include "desktop/DesktopClutterOverlay.h"
#include "platform/x11/DockWindow.h"
#include "desktop/DesktopTint.h"
#include "platform/x11/X11WindowSystem.h"
#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "settings/WidgetSettingsStore.h"
#include "support/OutsidePrograms.h"
#include "support/WaitUntil.h"
#include "support/X11Session.h"
#include "widgets/desk/QuickSettingsStore.h"
#include "widgets/trackers/PomodoroManager.h"
#include "widgets/trackers/PomodoroPhaseSource.h"
#include "widgets/trackers/StandalonePomodoro.h"

#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QWidget>

#include <xcb/randr.h>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tessarine;
using tessarine::testing::X11Session;

namespace {

// Reports no picture and no options for any screen, so results do not depend on the wallpaper
// settings of the machine. In the root pixmap test it leaves the pixmap as the only picture to
// show.
class NoWallpaper final : public desktop::WallpaperSource {
public:
    std::optional<QUrl> desktopImageURL(const QScreen*) const override { return std::nullopt; }
    QVariantMap desktopImageOptions(const QScreen*) const override { return {}; }
};

// A dock window that counts the presses it receives, standing in for the strip.
class ClickCountingDock : public QWidget {
public:
    explicit ClickCountingDock(const QRect& geometry)
    {
        // Done in the constructor so that it precedes show(): window managers read a window's type
        // when it is mapped.
        tessarine::platform::makeDockWindow(this);
        setGeometry(geometry);
    }
    int presses = 0;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(200, 120, 40)); }
    // Counts a press of any mouse button; the test sends one click and expects exactly 1.
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

class DesktopOverlayWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here makes gtest skip the test body but still call TearDown, which is
        // why TearDown checks the pointer.
        session = X11Session::current();
        ASSERT_NE(session, nullptr) << "needs an X server (run under tests/support/run-x11)";
    }

    void TearDown() override
    {
        // Runs after each test, also when an ASSERT left the body early, so a compositor started
        // by one test does not carry over into the next.
        if (session)
            session->stopCompositor();
    }

    // Takes root window coordinates. The result speaks only for the xdotool command, not for the
    // click having been handled, so callers wait for the receiver to count it.
    bool click(const QPoint& at)
    {
        return session->xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
    }

    // winId() creates the native window if the widget has none yet, so this also works before the
    // widget is shown. On Qt's xcb platform that id is the X window id.
    xcb_window_t idOf(QWidget* widget) { return static_cast<xcb_window_t>(widget->winId()); }

    // The deepest window the pointer is over, as the X server delivers a click: windows whose input
    // region is empty are passed over.
    xcb_window_t windowUnderPointer()
    {
        auto* c = session->x().connection();
        xcb_window_t window = session->x().root();
        // Each reply names the direct child of the current window that holds the pointer, and the
        // loop steps into it until there is none. With root > frame > panel under the pointer it
        // returns the panel. A failed query counts as no child, so the loop ends at the last
        // window reached.
        for (;;) {
            auto* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, window), nullptr);
            const xcb_window_t child = reply ? reply->child : XCB_NONE;
            std::free(reply);
            if (child == XCB_NONE)
                return window;
            window = child;
        }
    }

    // Gives the X screen a new size through RandR: a mode of that size on the first output, then the
    // screen itself. False when the server refuses any step.
    bool resizeScreen(const QSize& size)
    {
        auto* c = session->x().connection();
        const xcb_window_t root = session->x().root();
        // The "current" form returns the configuration the server already holds, without probing
        // the outputs again.
        auto* resources =
            xcb_randr_get_screen_resources_current_reply(c, xcb_randr_get_screen_resources_current(c, root), nullptr);
        if (!resources)
            return false;
        // The first CRTC and the first output are used below, so both lists need at least one
        // entry.
        const bool usable = xcb_randr_get_screen_resources_current_crtcs_length(resources) > 0
                            && xcb_randr_get_screen_resources_current_outputs_length(resources) > 0;
        // The id arrays lie inside the reply, so the ids are copied out before it is freed.
        const xcb_randr_crtc_t crtc = usable ? xcb_randr_get_screen_resources_current_crtcs(resources)[0] : 0;
        xcb_randr_output_t output = usable ? xcb_randr_get_screen_resources_current_outputs(resources)[0] : 0;
        // Handed back when the CRTC is set: the server refuses that request if its configuration
        // has changed since this timestamp.
        const xcb_timestamp_t configTime = resources->config_timestamp;
        std::free(resources);
        if (!usable)
            return false;

        // For 1080 by 700 this is "1080x700-test". RandR mode names must be unique, so asking for
        // the same size again on the same server is refused and the function returns false.
        const QByteArray name = QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height()) + "-test";
        xcb_randr_mode_info_t info{};
        info.width = static_cast<uint16_t>(size.width());
        info.height = static_cast<uint16_t>(size.height());
        // Totals equal to the visible size mean no blanking. The refresh rate is the dot clock
        // divided by htotal times vtotal, so 1080 by 700 needs 1080 * 700 * 60 = 45,360,000 for 60
        // Hz.
        info.htotal = info.width;
        info.vtotal = info.height;
        info.dot_clock = static_cast<uint32_t>(size.width()) * static_cast<uint32_t>(size.height()) * 60;
        info.name_len = static_cast<uint16_t>(name.size());
        auto* created = xcb_randr_create_mode_reply(
            c, xcb_randr_create_mode(c, root, info, static_cast<uint32_t>(name.size()), name.constData()), nullptr);
        if (!created)
            return false;
        const xcb_randr_mode_t mode = created->mode;
        std::free(created);
        // This request has no reply of its own; the check waits for the server and returns null on
        // success. The mode must belong to the output before the CRTC can drive the output with
        // it.
        if (auto* error = xcb_request_check(c, xcb_randr_add_output_mode_checked(c, output, mode))) {
            std::free(error);
            return false;
        }
        // The CRTC takes the smaller mode before the screen shrinks, because RandR refuses a
        // screen size that an active CRTC does not fit into. The order serves a shrink, which is
        // what the test asks for.
        auto* set =
            xcb_randr_set_crtc_config_reply(c,
                                            xcb_randr_set_crtc_config(c, crtc, XCB_CURRENT_TIME, configTime, 0, 0, mode,
                                                                      XCB_RANDR_ROTATION_ROTATE_0, 1, &output),
                                            nullptr);
        // A reply can arrive and still carry a failure status, so both are checked.
        const bool crtcSet = set && set->status == XCB_RANDR_SET_CONFIG_SUCCESS;
        std::free(set);
        if (!crtcSet)
            return false;
        // The last two arguments are the size in millimetres. Four pixels per millimetre is about
        // 102 dpi: 1080 by 700 pixels becomes 270 by 175 mm.
        auto* error = xcb_request_check(
            c, xcb_randr_set_screen_size_checked(c, root, info.width, info.height, info.width / 4, info.height / 4));
        std::free(error);
        return error == nullptr;
    }

    // Position in the window manager's stacking list, which runs from bottom to top, so a larger
    // index is higher. Gives -1 when the window is not listed, as before mapping or after hiding,
    // or when the list cannot be read.
    int stackingIndex(xcb_window_t window)
    {
        auto* ewmh = session->x().ewmh();
        xcb_ewmh_get_windows_reply_t list;
        int index = -1;
        if (xcb_ewmh_get_client_list_stacking_reply(
                ewmh, xcb_ewmh_get_client_list_stacking(ewmh, session->x().screenNumber()), &list, nullptr)) {
            for (uint32_t i = 0; i < list.windows_len; ++i) {
                if (list.windows[i] == window)
                    index = static_cast<int>(i);
            }
            // Only a successful reply fills the list, so it is wiped inside this branch.
            xcb_ewmh_get_windows_reply_wipe(&list);
        }
        return index;
    }

    X11Session* session = nullptr;
    // The order of these members matters: later ones are built from references to earlier ones,
    // and C++ destroys them in reverse, so the stores and the timer go before the defaults and the
    // center they use.
    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    platform::NotificationCenter center;
    platform::InMemorySecretStore secrets;
    settings::WidgetSettingsStore store{*defaults, center, secrets};
    widgets::trackers::testing::StandalonePomodoro focusTimer{*defaults, center, store};
    // An alias for the same engine that phase is built on, so what a test does to pomodoro is what
    // the tint sees.
    widgets::trackers::PomodoroManager& pomodoro = focusTimer.engine;
    widgets::trackers::PomodoroPhaseSource phase{focusTimer.engine};
    widgets::desk::QuickSettingsStore quick{*defaults, center};
    NoWallpaper wallpapers;
    platform::FakeClock clock;
};

TEST_F(DesktopOverlayWindowsTest, TintCoversEachScreenUnderOtherWindowsAndLetsClicksThrough)
{
    // Set before start(), because the tint makes no windows while there is nothing to colour.
    pomodoro.setRunning(true);
    // The callback is the compositor check. Answering true lets the tint build its panels although
    // this test starts no compositor.
    desktop::DesktopTintController tint(store, phase, {[] { return true; }});
    tint.start();
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(tint.panels().size(), static_cast<size_t>(screens.size()));

    auto* ewmh = session->x().ewmh();
    for (int i = 0; i < screens.size(); ++i) {
        QWidget* panel = tint.panels()[i];
        const xcb_window_t id = idOf(panel);
        ASSERT_TRUE(X11Session::waitUntil([&] { return session->geometry(id) == screens[i]->geometry(); }))
            << "panel " << i;
        EXPECT_TRUE(session->states(id).contains(ewmh->_NET_WM_STATE_BELOW));
        // In EWMH this desktop number means the window is on all desktops.
        EXPECT_EQ(session->desktop(id), 0xFFFFFFFFu);
        EXPECT_EQ(session->acceptsInput(id), false);
    }

    // The pointer over the middle of the screen is over no window of the tint: clicks reach the desktop.
    const QPoint middle = screens.first()->geometry().center();
    // --sync makes xdotool wait for the pointer to move, so the query below does not see the old
    // position.
    ASSERT_TRUE(session->xdotool({"mousemove", "--sync", QString::number(middle.x()), QString::number(middle.y())}));
    // The panel's own window has an empty input region. (A window manager that frames it, as openbox
    // does, may still catch the click on its frame; that is the manager's window, not ours.)
    EXPECT_NE(windowUnderPointer(), idOf(tint.panels().front()));

    tint.stop();
    EXPECT_TRUE(tint.panels().empty());
}

// The focus timer's own operations drive the tint: a running work phase tints, a pause clears it.
TEST_F(DesktopOverlayWindowsTest, TintFollowsTheFocusTimerAsItRunsAndPauses)
{
    desktop::DesktopTintController tint(store, phase, {[] { return true; }});
    tint.start();
    EXPECT_TRUE(tint.panels().empty()) << "nothing to colour, no window";

    pomodoro.switchToWork();
    pomodoro.start();
    // Ticks by hand instead of waiting for time to pass. The view and its target are checked right
    // after, without a wait; only the fade needs one.
    pomodoro.tick();
    ASSERT_FALSE(tint.views().empty());
    desktop::DesktopTintView* view = tint.views().front();
    EXPECT_EQ(view->target().color, store.pomodoroWorkTintColor());
    EXPECT_DOUBLE_EQ(view->target().opacity, store.pomodoroTintAlpha());
    // The current colour is in between during the fade, so it is read only once the animation
    // ends.
    ASSERT_TRUE(X11Session::waitUntil([&] { return !view->isAnimating(); }));
    EXPECT_GT(view->currentColor().alpha(), 0);
    EXPECT_TRUE(tint.panels().front()->isVisible());

    pomodoro.pause();
    // The target drops to zero at once, while the panel stays until the fade-out has finished.
    EXPECT_DOUBLE_EQ(view->target().opacity, 0.0);
    ASSERT_TRUE(X11Session::waitUntil([&] { return tint.panels().empty(); })) << "faded out, then gone";

    // A break started from the strip's menu tints in the break colour once it runs.
    pomodoro.switchToBreak();
    pomodoro.start();
    ASSERT_FALSE(tint.views().empty());
    EXPECT_EQ(tint.views().front()->target().color, store.pomodoroBreakTintColor());
    tint.stop();
}

TEST_F(DesktopOverlayWindowsTest, ClutterOverlaySitsAtTheDesktopLevelAndFollowsAScreenChange)
{
    // Set before start(), after which the test expects one panel per screen without waiting.
    defaults->setBool(widgets::desk::QuickSettingsStore::kHiddenMirrorKey, true);
    platform::X11WindowSystem windows(session->display());
    desktop::DesktopClutterOverlayController overlay(*defaults, center, wallpapers, clock, {{}, {}, false, &windows});
    overlay.start();
    ASSERT_EQ(overlay.panels().size(), static_cast<size_t>(QGuiApplication::screens().size()));
    const xcb_window_t panel = idOf(overlay.panels().front());
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(X11Session::waitUntil([&] { return session->geometry(panel) == screen->geometry(); }));
    EXPECT_TRUE(session->states(panel).contains(session->x().ewmh()->_NET_WM_STATE_BELOW));

    QWidget usersWindow;
    usersWindow.setGeometry(100, 100, 300, 200);
    usersWindow.show();
    const xcb_window_t users = idOf(&usersWindow);
    // Both must be listed first: an unlisted panel has index -1, which would pass the less-than
    // check below without proving anything.
    ASSERT_TRUE(X11Session::waitUntil([&] { return stackingIndex(users) >= 0 && stackingIndex(panel) >= 0; }));
    EXPECT_LT(stackingIndex(panel), stackingIndex(users));

    // A file manager maps its desktop window with the icons after the overlay: it comes over the
    // panels, which are raised over it again, still under the user's window.
    desktop::DesktopLayerPanel icons(screen->geometry());
    // A second layer panel plays the file manager's window. Mapped last, it can land above the
    // overlay's panel within the same level.
    icons.orderFront();
    const xcb_window_t iconsWindow = idOf(&icons);
    // Polled because the raise follows the icons window appearing. The first condition keeps an
    // unlisted icons window, at -1, from counting as lower.
    EXPECT_TRUE(X11Session::waitUntil([&] {
        return stackingIndex(iconsWindow) >= 0 && stackingIndex(panel) > stackingIndex(iconsWindow);
    })) << "panel at "
        << stackingIndex(panel) << ", icons at " << stackingIndex(iconsWindow);
    EXPECT_LT(stackingIndex(panel), stackingIndex(users));
    icons.orderOut();

    // Shrink the X screen: the overlay rebuilds at once with a panel of the new size.
    const int rebuildsBefore = overlay.rebuildCount();
    const QRect before = screen->geometry();
    // A screen of 1280 by 800 becomes 1080 by 700.
    const QSize smaller(before.width() - 200, before.height() - 100);
    if (!resizeScreen(smaller))
        GTEST_SKIP() << "this X server does not resize its screen";
    // Two waits, because Qt first has to learn of the new size from the server and the overlay
    // then rebuilds.
    ASSERT_TRUE(X11Session::waitUntil([&] { return screen->geometry().size() == smaller; }));
    ASSERT_TRUE(X11Session::waitUntil([&] { return overlay.rebuildCount() > rebuildsBefore; }));
    // Taken only after the rebuild, since the id read earlier belongs to the panel from before it.
    const xcb_window_t rebuilt = idOf(overlay.panels().front());
    EXPECT_TRUE(X11Session::waitUntil([&] { return session->geometry(rebuilt) == QRect(QPoint(0, 0), smaller); }));

    overlay.stop();
    EXPECT_TRUE(overlay.panels().empty());
}

// On a desktop with a compositor the tint builds its panels; they and the overlay's belong under every
// ordinary window and never above the strip or the tray, so clicks on those still reach them.
TEST_F(DesktopOverlayWindowsTest, WithACompositorTheLayersStayUnderEverythingAndTakeNoClicks)
{
    QString error;
    ASSERT_TRUE(session->startCompositor(&error)) << error.toStdString();
    // Read from the screen rather than assumed, since the test above may have left it smaller.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();

    QProcess trayHost;
    trayHost.setProcessEnvironment(session->environment());
    trayHost.start(QStringLiteral("trayer"), {"--edge", "bottom", "--align", "right", "--widthtype", "request",
                                              "--height", "24", "--SetDockType", "true", "--transparent", "false"});
    ASSERT_TRUE(trayHost.waitForStarted(tessarine::testing::kEventBoundMs)) << "trayer is missing (scripts/setup)";
    QPixmap iconPixmap(22, 22);
    iconPixmap.fill(Qt::darkGreen);
    QSystemTrayIcon tray{QIcon(iconPixmap)};
    // The icon can be embedded only once the tray host has claimed the tray.
    ASSERT_TRUE(X11Session::waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
    tray.show();
    QSignalSpy trayClicks(&tray, &QSystemTrayIcon::activated);
    // A non-empty geometry shows that the icon has its place in the tray; the click further down
    // aims at its centre.
    ASSERT_TRUE(X11Session::waitUntil([&] { return tray.geometry().isValid() && !tray.geometry().isEmpty(); }));

    // The strip takes the top 30 pixels and the tray sits in the bottom right corner, so each
    // click has one intended receiver.
    ClickCountingDock strip(QRect(screen.x(), screen.y(), screen.width(), 30));
    strip.show();

    pomodoro.setRunning(true);
    // Uses the real compositor check where the tests above answer true, so panels appear only if
    // the compositor was detected.
    desktop::DesktopTintController tint(store, phase, {&desktop::DesktopLayerPanel::compositorActive});
    tint.start();
    ASSERT_FALSE(tint.panels().empty()) << "a compositor runs, so the tint makes its panels";
    defaults->setBool(widgets::desk::QuickSettingsStore::kHiddenMirrorKey, true);
    desktop::DesktopClutterOverlayController overlay(*defaults, center, wallpapers, clock, {});
    overlay.start();

    QWidget usersWindow;
    usersWindow.setGeometry(screen.x() + 100, screen.y() + 100, 300, 200);
    usersWindow.show();
    QList<xcb_window_t> layers;
    for (const auto& panel : tint.panels())
        layers.append(idOf(panel));
    for (const auto& panel : overlay.panels())
        layers.append(idOf(panel));
    const xcb_window_t users = idOf(&usersWindow);
    // Waits until the user's window and all the layers are listed, so that no -1 enters the
    // comparisons below.
    ASSERT_TRUE(X11Session::waitUntil([&] {
        if (stackingIndex(users) < 0)
            return false;
        for (xcb_window_t layer : layers) {
            if (stackingIndex(layer) < 0)
                return false;
        }
        return true;
    }));
    // Let a few of the tint's checks pass.
    X11Session::waitUntil([] { return false; }, 3 * desktop::DesktopTintController::kUpdateIntervalMs);
    // The wait above has a condition that is never true, so it lasts its full three update
    // intervals. A panel raised by a periodic check would show up here.
    for (xcb_window_t layer : layers)
        EXPECT_LT(stackingIndex(layer), stackingIndex(users)) << "a layer panel above an ordinary window";
    for (xcb_window_t layer : layers)
        EXPECT_TRUE(session->windowTypes(layer).contains(session->x().ewmh()->_NET_WM_WINDOW_TYPE_DESKTOP));

    // Nothing focused: the layers must not come up then either.
    usersWindow.hide();
    // A hidden window leaves the stacking list, so its index falls back to -1.
    ASSERT_TRUE(X11Session::waitUntil([&] { return stackingIndex(users) < 0; }));
    X11Session::waitUntil([] { return false; }, 3 * desktop::DesktopTintController::kUpdateIntervalMs);
    // Halfway across the screen and 15 pixels down, the middle of the 30 pixel strip.
    ASSERT_TRUE(click(QPoint(screen.center().x(), screen.y() + 15)));
    EXPECT_TRUE(X11Session::waitUntil([&] { return strip.presses == 1; })) << "the strip took no click";
    ASSERT_TRUE(click(tray.geometry().center()));
    EXPECT_TRUE(X11Session::waitUntil([&] { return trayClicks.count() >= 1; })) << "the tray took no click";

    tint.stop();
    overlay.stop();
    tessarine::testing::endProgram(trayHost);
}

// The desktop's picture set the way window managers' desktops set it: feh makes a root pixmap and
// names it on the root window.
bool setWallpaperWithFeh(X11Session& session, const QTemporaryDir& folder, QColor colour)
{
    // name() gives "#c83c1e" for (200, 60, 30), and mid(1) drops the "#", so the file is
    // c83c1e.png. Different colours get different files.
    const QString path = folder.filePath(colour.name().mid(1) + QStringLiteral(".png"));
    // One solid colour survives the scaling of --bg-fill, so any pixel of the result can be
    // compared with it.
    QImage picture(80, 50, QImage::Format_RGB32);
    picture.fill(colour);
    if (!picture.save(path))
        return false;
    QProcess feh;
    feh.setProcessEnvironment(session.environment());
    // --no-fehbg keeps feh from writing its restore script into the user's home directory.
    feh.start(QStringLiteral("feh"), {QStringLiteral("--no-fehbg"), QStringLiteral("--bg-fill"), path});
    // A missing program, a timeout, a crash and a non-zero exit code all give false.
    return feh.waitForFinished(tessarine::testing::kEventBoundMs) && feh.exitStatus() == QProcess::NormalExit
           && feh.exitCode() == 0;
}

// Where the desktop names no picture file, the overlay shows the root pixmap, and a new one set later
// is heard and shown.
TEST_F(DesktopOverlayWindowsTest, ARootPixmapWallpaperShowsAndANewOneIsHeard)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(setWallpaperWithFeh(*session, folder, QColor(200, 60, 30))) << "feh (scripts/setup installs it)";
    platform::X11WindowSystem windows(session->display());
    ASSERT_TRUE(X11Session::waitUntil([&] { return windows.desktopPicturePixmap() != 0; }));
    desktop::RootPixmapFallbackSource source(std::make_unique<NoWallpaper>(), windows);
    QScreen* screen = QGuiApplication::primaryScreen();

    // Asks the source again and builds a new view on each call, so the second call shows the
    // pixmap set in between.
    const auto shownColour = [&] {
        const desktop::WallpaperPresentation presentation = source.presentation(screen);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda
        // returns a colour.
        EXPECT_TRUE(presentation.rootPixmap.has_value());
        desktop::DesktopClutterOverlayView view(std::nullopt, presentation, false, QDateTime::currentDateTime());
        view.resize(320, 200);
        view.preparePicture();
        // The picture is prepared separately from painting, so rendering waits until it is ready.
        // The view is never shown; it draws straight into the image.
        EXPECT_TRUE(X11Session::waitUntil([&] { return view.isPictureReady(); }));
        QImage image(view.size(), QImage::Format_RGB32);
        view.render(&image);
        // The centre of the 320 by 200 view.
        return QColor(image.pixel(160, 100));
    };
    EXPECT_EQ(shownColour(), QColor(200, 60, 30));

    int heard = 0;
    // Watching begins before the wallpaper changes, so the change cannot be missed.
    source.watch([&] { ++heard; });
    ASSERT_TRUE(setWallpaperWithFeh(*session, folder, QColor(40, 90, 200)));
    ASSERT_TRUE(X11Session::waitUntil([&] { return heard > 0; }));
    EXPECT_EQ(shownColour(), QColor(40, 90, 200));
    // The callback holds a reference to the local counter, so it is dropped while the counter
    // still exists.
    source.unwatch();

    // A desktop that keeps a picture setting of its own shows that; in a window manager's session the
    // root pixmap comes first, whatever gsettings holds of GNOME's setting.
    class NamedPicture final : public desktop::WallpaperSource {
    public:
        std::optional<QUrl> desktopImageURL(const QScreen*) const override
        {
            // Only the presence of the URL is checked, and no view is built from it, so the test
            // does not need the file.
            return QUrl::fromLocalFile("/pictures/gnome.jpg");
        }
        QVariantMap desktopImageOptions(const QScreen*) const override { return {}; }
    };
    // The last argument decides which comes first. The pixmap set by feh is still there, so with
    // false the URL wins although both are available; with true, below, the pixmap wins and the
    // URL is left out.
    desktop::RootPixmapFallbackSource gnome(std::make_unique<NamedPicture>(), windows, false);
    EXPECT_TRUE(gnome.presentation(screen).url.has_value());
    EXPECT_FALSE(gnome.presentation(screen).rootPixmap.has_value());
    desktop::RootPixmapFallbackSource windowManager(std::make_unique<NamedPicture>(), windows, true);
    EXPECT_FALSE(windowManager.presentation(screen).url.has_value());
    EXPECT_EQ(windowManager.presentation(screen).rootPixmap, windows.desktopPicturePixmap());
}

} // namespace
