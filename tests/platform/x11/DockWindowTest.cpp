#include "platform/x11/DockWindow.h"

#include "support/X11Session.h"

#include <QWidget>

#include <gtest/gtest.h>

using tessarine::testing::X11Session;

namespace {

// A window manager forgets a window's state when the window is withdrawn, and the strip is hidden and
// shown again whenever it gets out of the way; every showing has to come back as a dock on all desktops.
TEST(DockWindowTest, HintsSurviveHidingAndShowingAgain)
{
    X11Session* session = X11Session::current();
    ASSERT_NE(session, nullptr);
    auto* ewmh = session->x().ewmh();

    QWidget strip;
    tessarine::platform::makeDockWindow(&strip);
    strip.setGeometry(0, 0, 600, 30);
    const auto id = static_cast<xcb_window_t>(strip.winId());

    for (int showing = 1; showing <= 2; ++showing) {
        SCOPED_TRACE(testing::Message() << "showing " << showing);
        strip.show();
        ASSERT_TRUE(X11Session::waitUntil([&] { return session->clientList().contains(id); }));
        EXPECT_EQ(session->windowTypes(id), QList<xcb_atom_t>{ewmh->_NET_WM_WINDOW_TYPE_DOCK});
        EXPECT_EQ(session->desktop(id), 0xFFFFFFFFu);
        EXPECT_TRUE(session->states(id).contains(ewmh->_NET_WM_STATE_ABOVE));
        EXPECT_EQ(session->acceptsInput(id), false);

        strip.hide();
        ASSERT_TRUE(X11Session::waitUntil([&] { return !session->clientList().contains(id); }));
    }
}

TEST(DockWindowTest, DoesNothingWithoutANativeWindow)
{
    QWidget plain;
    EXPECT_FALSE(tessarine::platform::applyDockHints(nullptr));
    EXPECT_FALSE(tessarine::platform::applyDockHints(plain.windowHandle()));
}

} // namespace
