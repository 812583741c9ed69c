/*
 * Checks the full-screen rule in two steps: first how closely a window's geometry must match one
 * screen, then how isFullScreen weighs that match against the window's state flags. A
 * FakeWindowSystem holds the screens and windows made up here, so the results depend on these
 * values alone.
 */
#include "platform/x11/WindowSystem.h"

#include "support/FakeWindowSystem.h"

#include <gtest/gtest.h>

using tessarine::platform::ScreenInfo;
using tessarine::platform::WindowInfo;
using tessarine::platform::WindowSystem;
using tessarine::testing::FakeWindowSystem;

namespace {

// The screens share the edge at x 1440 but differ in size, so a window spanning both (3360 x 1080)
// matches neither.
const QList<ScreenInfo> kScreens{{QStringLiteral("main"), QRect(0, 0, 1440, 900), true},
                                 {QStringLiteral("side"), QRect(1440, 0, 1920, 1080), false}};

// The rows pin both limits from each side: an origin 2 px off passes and 3 px fails, a size 3 px
// off passes and 4 px fails. Deviations count in both directions, as 1437 is 3 too narrow and 903
// is 3 too tall.
TEST(FullScreenRuleTest, WindowCoversAScreenWithinAFewPixels)
{
    struct Case {
        const char* name;
        QRect window;
        bool covers;
    } cases[] = {
        {"exactly the main screen", {0, 0, 1440, 900}, true},
        {"origin 2 px off, size 3 px off", {2, -2, 1437, 903}, true},
        {"origin 3 px off", {3, 0, 1440, 900}, false},
        {"size 4 px off", {0, 0, 1440, 896}, false},
        {"the second screen", {1440, 0, 1920, 1080}, true},
        {"spanning both screens", {0, 0, 3360, 1080}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowSystem::coversScreen(c.window, kScreens), c.covers);
    }
    // However well it matches, a window of 100 px or less on a side is not taken for full screen.
    EXPECT_FALSE(WindowSystem::coversScreen(QRect(0, 0, 100, 100), {{QString(), QRect(0, 0, 100, 100), true}}));
}

TEST(FullScreenRuleTest, StateOrScreenCoverageMakesFullScreen)
{
    FakeWindowSystem windows;
    windows.screenList = kScreens;
    auto make = [](tessarine::platform::WindowId id, QRect geometry, bool fullScreen, bool minimized,
                   bool maximized = false) {
        WindowInfo info;
        info.id = id;
        info.geometry = geometry;
        info.fullScreen = fullScreen;
        info.minimized = minimized;
        info.maximized = maximized;
        return info;
    };
    const WindowInfo stated = make(1, QRect(10, 10, 400, 300), true, false);
    // Has no flag set, so only its match with the side screen can make it full screen.
    const WindowInfo covering = make(2, QRect(1440, 0, 1920, 1080), false, false);
    // Matches the main screen exactly, yet is expected not to be full screen: being minimized
    // outweighs coverage.
    const WindowInfo minimizedCovering = make(3, QRect(0, 0, 1440, 900), false, true);
    const WindowInfo ordinary = make(4, QRect(100, 100, 800, 600), false, false);
    // A maximised window without a frame covers its screen, yet is an ordinary window.
    const WindowInfo maximizedCovering = make(5, QRect(0, 0, 1440, 900), false, false, true);
    // Differs from window 5 only in the full-screen flag, which shows that a stated full-screen
    // state still counts when the window is maximized as well.
    const WindowInfo maximizedStated = make(6, QRect(0, 0, 1440, 900), true, false, true);
    for (const auto& info : {stated, covering, minimizedCovering, ordinary, maximizedCovering, maximizedStated})
        windows.putWindow(info);

    EXPECT_TRUE(windows.isFullScreen(1));
    EXPECT_TRUE(windows.isFullScreen(2));
    EXPECT_FALSE(windows.isFullScreen(3));
    EXPECT_FALSE(windows.isFullScreen(4));
    EXPECT_FALSE(windows.isFullScreen(5));
    EXPECT_TRUE(windows.isFullScreen(6));
    EXPECT_FALSE(windows.isFullScreen(99)) << "an unknown window";
    // No window was put in under id 0 either, so it must give false just as 99 does.
    EXPECT_FALSE(windows.isFullScreen(0));
}

} // namespace
