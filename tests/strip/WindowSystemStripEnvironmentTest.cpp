// Which frontmost application counts as full screen, over a scripted window system.
#include "platform/x11/AppearanceSource.h"
#include "strip/WindowSystemStripEnvironment.h"
#include "support/FakeWindowSystem.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

using tessarine::platform::WindowInfo;
using tessarine::platform::WindowKind;
using tessarine::strip::WindowSystemStripEnvironment;
using tessarine::testing::FakeWindowSystem;

namespace {

WindowInfo windowOf(quint32 id, qint64 pid, QRect geometry)
{
    WindowInfo info;
    info.id = id;
    info.pid = pid;
    info.geometry = geometry;
    return info;
}

struct Desktop {
    FakeWindowSystem windows;
    // No bus: the look comes from the palette alone.
    tessarine::platform::AppearanceSource appearance{QDBusConnection(QStringLiteral("none")), QStringLiteral("none")};
    WindowSystemStripEnvironment environment{windows, appearance};
};

} // namespace

TEST(WindowSystemStripEnvironment, FullScreenRuleForAnotherProgram)
{
    struct Case {
        const char* name;
        QList<WindowInfo> windows;
        quint32 active;
        bool expected;
    };
    const QRect screen(0, 0, 1440, 900);
    WindowInfo stateFull = windowOf(1, 500, QRect(100, 100, 400, 300));
    stateFull.fullScreen = true;
    WindowInfo keptAbove = windowOf(2, 500, screen);
    keptAbove.keptAbove = true;
    WindowInfo minimized = windowOf(2, 500, screen);
    minimized.minimized = true;
    WindowInfo dock = windowOf(2, 500, screen);
    dock.kind = WindowKind::Dock;
    WindowInfo maximized = windowOf(1, 500, screen);
    maximized.maximized = true;
    const Case cases[] = {
        {"no active window", {windowOf(1, 500, screen)}, 0, false},
        {"the window manager says full screen", {stateFull}, 1, true},
        {"a small window", {windowOf(1, 500, QRect(10, 10, 800, 600))}, 1, false},
        {"a window covering the screen", {windowOf(1, 500, QRect(1, 2, 1441, 902))}, 1, true},
        {"another window of the program covers it",
         {windowOf(1, 500, QRect(10, 10, 300, 200)), windowOf(2, 500, screen)},
         1,
         true},
        {"another program's window covers it",
         {windowOf(1, 500, QRect(10, 10, 300, 200)), windowOf(2, 501, screen)},
         1,
         false},
        {"covering but kept above", {windowOf(1, 500, QRect(10, 10, 300, 200)), keptAbove}, 1, false},
        {"covering but minimised", {windowOf(1, 500, QRect(10, 10, 300, 200)), minimized}, 1, false},
        {"covering but a dock", {windowOf(1, 500, QRect(10, 10, 300, 200)), dock}, 1, false},
        {"maximised without a frame", {maximized}, 1, false},
        {"unknown process: only its own window counts",
         {windowOf(1, 0, QRect(10, 10, 300, 200)), windowOf(2, 0, screen)},
         1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Desktop d;
        for (const WindowInfo& w : c.windows)
            d.windows.putWindow(w);
        d.windows.setActiveWindow(c.active);
        EXPECT_EQ(d.environment.isFrontmostAppFullScreen(), c.expected);
    }
}

TEST(WindowSystemStripEnvironment, OwnWindowsCountByTheirOwnStateAndChangesAreHeard)
{
    Desktop d;
    const qint64 self = QCoreApplication::applicationPid();
    d.windows.putWindow(windowOf(7, self, QRect(0, 0, 1440, 900)));
    QSignalSpy activation(&d.environment, &WindowSystemStripEnvironment::activeApplicationChanged);
    d.windows.setActiveWindow(7);
    EXPECT_GE(activation.count(), 1);
    EXPECT_FALSE(d.environment.isFrontmostAppFullScreen()) << "a covering window of ours is not enough";

    QWidget window;
    window.showFullScreen();
    EXPECT_TRUE(d.environment.isFrontmostAppFullScreen());

    d.windows.available = false;
    EXPECT_FALSE(d.environment.isFrontmostAppFullScreen());
    d.windows.available = true;

    // Another program's answer is kept until the window system reports a change.
    d.windows.putWindow(windowOf(8, 500, QRect(10, 10, 300, 200)));
    d.windows.setActiveWindow(8);
    EXPECT_FALSE(d.environment.isFrontmostAppFullScreen());
    WindowInfo full = windowOf(8, 500, QRect(10, 10, 300, 200));
    full.fullScreen = true;
    d.windows.windows.last() = full;
    EXPECT_FALSE(d.environment.isFrontmostAppFullScreen()) << "no change was reported yet";
    d.windows.putWindow(full);
    EXPECT_TRUE(d.environment.isFrontmostAppFullScreen());

    d.windows.screenList = {{QStringLiteral("left"), QRect(0, 0, 1280, 800), false},
                            {QStringLiteral("main"), QRect(1280, 0, 1440, 900), true}};
    EXPECT_EQ(d.environment.screens().first(), QRect(1280, 0, 1440, 900)) << "the main screen comes first";
}

// A terminal that moves and retitles itself every second must not wake the strip each time; a change
// that makes it cover the screen, or any change of this program's own active window, must reach it.
TEST(WindowSystemStripEnvironment, ActiveWindowChangesReachTheStripOnlyWhenTheAnswerCanChange)
{
    Desktop d;
    WindowInfo terminal = windowOf(8, 500, QRect(100, 100, 640, 400));
    d.windows.putWindow(terminal);
    d.windows.setActiveWindow(8);
    EXPECT_FALSE(d.environment.isFrontmostAppFullScreen());
    QSignalSpy activation(&d.environment, &WindowSystemStripEnvironment::activeApplicationChanged);

    for (int step = 1; step <= 3; ++step) {
        terminal.geometry.translate(40, 0);
        terminal.title = QStringLiteral("make -j%1").arg(step);
        d.windows.putWindow(terminal);
    }
    EXPECT_EQ(activation.count(), 0);
    EXPECT_FALSE(d.environment.isFrontmostAppFullScreen());

    terminal.geometry = QRect(0, 0, 1440, 900);
    d.windows.putWindow(terminal);
    EXPECT_EQ(activation.count(), 1);
    EXPECT_TRUE(d.environment.isFrontmostAppFullScreen());
    terminal.geometry = QRect(100, 100, 640, 400);
    d.windows.putWindow(terminal);
    EXPECT_EQ(activation.count(), 2);
    EXPECT_FALSE(d.environment.isFrontmostAppFullScreen());

    // Before the strip first asked there is no answer to compare with: the change is passed on.
    Desktop fresh;
    fresh.windows.putWindow(terminal);
    fresh.windows.setActiveWindow(8);
    QSignalSpy unasked(&fresh.environment, &WindowSystemStripEnvironment::activeApplicationChanged);
    terminal.geometry.translate(40, 0);
    fresh.windows.putWindow(terminal);
    EXPECT_EQ(unasked.count(), 1);

    const qint64 self = QCoreApplication::applicationPid();
    d.windows.putWindow(windowOf(7, self, QRect(0, 0, 400, 300)));
    d.windows.setActiveWindow(7);
    EXPECT_FALSE(d.environment.isFrontmostAppFullScreen());
    activation.clear();
    d.windows.putWindow(windowOf(7, self, QRect(20, 0, 400, 300)));
    EXPECT_EQ(activation.count(), 1) << "this program's own windows answer from their own states";
}

// Told of restacks, the window system reads the stacking list at every click in a window; the strip
// follows them only while a change of a window's layer or state alone can change its answer: while a
// window of the frontmost program covers a screen, or the answer is yes.
TEST(WindowSystemStripEnvironment, RestacksAreFollowedOnlyWhileTheyCanChangeTheAnswer)
{
    const QRect screen(0, 0, 1440, 900);
    Desktop d;
    d.windows.putWindow(windowOf(8, 500, QRect(100, 100, 640, 400)));
    d.windows.setActiveWindow(8);
    EXPECT_FALSE(d.environment.isFrontmostAppFullScreen());
    EXPECT_FALSE(d.windows.restacksFollowed()) << "a terminal in the middle of the screen";

    // A window of the program that comes over the whole screen is heard through the list of windows.
    QSignalSpy activation(&d.environment, &WindowSystemStripEnvironment::activeApplicationChanged);
    d.windows.putWindow(windowOf(9, 500, screen));
    EXPECT_EQ(activation.count(), 1);
    EXPECT_TRUE(d.environment.isFrontmostAppFullScreen());
    EXPECT_TRUE(d.windows.restacksFollowed());
    d.windows.removeWindow(9);
    EXPECT_EQ(activation.count(), 2);
    EXPECT_FALSE(d.environment.isFrontmostAppFullScreen());
    EXPECT_FALSE(d.windows.restacksFollowed());

    // Maximised without a frame it covers the screen without counting; made full screen in place, only
    // a restack tells.
    WindowInfo player = windowOf(10, 501, screen);
    player.maximized = true;
    d.windows.putWindow(player);
    d.windows.setActiveWindow(10);
    EXPECT_FALSE(d.environment.isFrontmostAppFullScreen());
    EXPECT_TRUE(d.windows.restacksFollowed());
    activation.clear();
    player.maximized = false;
    player.fullScreen = true;
    d.windows.restackWith(player);
    EXPECT_EQ(activation.count(), 1);
    EXPECT_TRUE(d.environment.isFrontmostAppFullScreen());

    // This program's own windows answer from their own states.
    const qint64 self = QCoreApplication::applicationPid();
    d.windows.putWindow(windowOf(7, self, screen));
    d.windows.setActiveWindow(7);
    EXPECT_FALSE(d.environment.isFrontmostAppFullScreen());
    EXPECT_FALSE(d.windows.restacksFollowed());
}
