// The test kit's own X server: a display whose window manager manages a window as soon as start()
// returns. openbox claims the display before its event loop runs and drops what reaches it before then,
// so a start() that returned early left a test's first window unmapped for good.

#include "support/X11Session.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <memory>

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
