#include "platform/x11/AppActivator.h"
#include "support/FakeWindowSystem.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

using namespace tessarine;

namespace {

// The window manager drops a request for a window it has not mapped: a window brought forward as it
// shows is asked for once it is on screen, and only while it still shows.
TEST(AppActivator, AsksTheWindowManagerOnceTheWindowIsOnScreen)
{
    enum class Then { nothing, hideBeforeShown, hideThenShowAgain };
    struct Case {
        const char* name;
        bool onScreenFirst;
        Then then;
        int requests;
    } cases[] = {
        // Each request asks: the user asked twice.
        {"already on screen", true, Then::nothing, 2},
        // The two requests made before it showed are one.
        {"shown just now", false, Then::nothing, 1},
        {"hidden before it was on screen", false, Then::hideBeforeShown, 0},
        {"hidden, then shown again without a request", false, Then::hideThenShowAgain, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tessarine::testing::FakeWindowSystem windows;
        platform::WindowSystemAppActivator activator(windows);
        auto window = std::make_unique<QWidget>();
        window->resize(200, 100);
        window->show();
        if (c.onScreenFirst) {
            ASSERT_TRUE(tessarine::testing::waitUntil([&] { return window->windowHandle()->isExposed(); }));
        }
        ASSERT_EQ(window->windowHandle()->isExposed(), c.onScreenFirst);

        activator.activateWindow(window.get());
        activator.activateWindow(window.get());
        if (c.then != Then::nothing)
            window->hide();
        if (c.then == Then::hideThenShowAgain)
            window->show();
        if (c.then != Then::hideBeforeShown) {
            ASSERT_TRUE(tessarine::testing::waitUntil([&] { return window->windowHandle()->isExposed(); }));
        }
        QCoreApplication::processEvents();

        const auto id = static_cast<platform::WindowId>(window->winId());
        EXPECT_EQ(windows.activated, QList<platform::WindowId>(c.requests, id));
    }
}

// Without a window manager to ask, the toolkit's own request brings the window forward.
TEST(AppActivator, WithoutTheWindowSystemTheToolkitActivates)
{
    tessarine::testing::FakeWindowSystem windows;
    windows.available = false;
    platform::WindowSystemAppActivator activator(windows);
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return other.isActiveWindow(); }));
    QWidget window;
    window.show();
    activator.activateWindow(&window);
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return window.isActiveWindow(); }));
    EXPECT_TRUE(windows.activated.isEmpty());
}

} // namespace
