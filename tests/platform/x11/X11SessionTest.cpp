// The test kit's own X server: a display whose window manager manages a window as soon as start()
// returns. openbox claims the display before its event loop runs and drops what reaches it before then,
// so a start() that returned early left a test's first window unmapped for good.

#include "support/X11Session.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

using tessarine::testing::X11Session;

TEST(X11SessionStart, AWindowMappedAtOnceIsManaged)
{
    QString error;
    const std::unique_ptr<X11Session> session = X11Session::start(&error);
    ASSERT_NE(session, nullptr) << error.toStdString();
    EXPECT_NE(session->display(), qgetenv("DISPLAY")) << "a display of its own";

    // A plain client of that display, mapping a window the moment the server is handed over.
    xcb_connection_t* c = xcb_connect(session->display().constData(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(c), 0);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 100, 100, 200, 150, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(c, window);
    xcb_flush(c);
    EXPECT_TRUE(X11Session::waitUntil([&] { return session->clientList().contains(window); }))
        << "openbox never managed the window";
    xcb_disconnect(c);
}

// A search made while other programs' windows come and go finds the window it looks for. xdotool walks
// every window and ended at the first one gone by the time it asked about it (a window of the program
// the test before had just ended), which a loaded machine made likely enough to fail a whole test
// program now and then.
TEST(X11SessionXdotool, SearchFindsItsWindowWhileOtherWindowsComeAndGo)
{
    X11Session* session = X11Session::current();
    if (!session)
        GTEST_SKIP() << "needs an X server (run under tests/support/run-x11)";
    const auto createNamed = [](xcb_connection_t* c, const char* name) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const xcb_window_t window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, 0, nullptr);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            uint32_t(std::strlen(name)), name);
        xcb_flush(c);
        return window;
    };
    xcb_connection_t* c = xcb_connect(session->display().constData(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(c), 0);
    createNamed(c, "searched-for");
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // it exists on the server now

    std::atomic<bool> stop{false};
    std::thread passing([&] {
        xcb_connection_t* other = xcb_connect(session->display().constData(), nullptr);
        while (!stop && !xcb_connection_has_error(other)) {
            const xcb_window_t window = createNamed(other, "passing by");
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            xcb_destroy_window(other, window);
            xcb_flush(other);
            // Most searches meet no window going away, as in a test run; a window going away at every
            // moment would leave even a repeated search little chance.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        xcb_disconnect(other);
    });
    int found = 0;
    constexpr int kSearches = 40;
    for (int search = 0; search < kSearches; ++search) {
        // xdotool fails a search that finds nothing.
        found +=
            session->xdotool({QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^searched-for$")})
                ? 1
                : 0;
    }
    stop = true;
    passing.join();
    EXPECT_EQ(found, kSearches);
    xcb_disconnect(c);
}
