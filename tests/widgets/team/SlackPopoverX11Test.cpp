// The quick-message popover on a real X server, driven through XTest: the strip item lives in a dock
// window that never takes focus, and typing reaches the message field through the popup's keyboard
// grab.
#include "SlackTestSupport.h"

#include "platform/x11/DockWindow.h"
#include "strip/PopoverAnchor.h"
#include "support/X11Session.h"
#include "widgets/team/SlackMenuBarView.h"
#include "widgets/team/SlackQuickMessagePopoverContent.h"
#include "widgets/team/SlackMessageField.h"
#include "widgets/team/SlackSettings.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSignalSpy>

namespace tessarine::widgets::team::testing {
namespace {

using tessarine::testing::X11Session;

// Adds a live X session to the manager's fixture, so that the test clicks and types through the
// server while Slack stays a fake. The input takes the same way as a user's, including any grab
// the popup holds, which events sent straight to a widget would bypass. The test drives the view
// in order: shown, filled, clicked, typed into, dismissed.
class SlackPopoverX11Test : public SlackManagerTest {
protected:
    // Skipping here keeps the test body from running, so the body can use session without checking
    // it for null.
    void SetUp() override
    {
        session = X11Session::current();
        if (!session || QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (run under tests/support/run-x11)";
    }

    // Takes screen coordinates, so a widget's point has to go through mapToGlobal() first.
    void click(QPoint global)
    {
        ASSERT_TRUE(session->xdotool({"mousemove", QString::number(global.x()), QString::number(global.y())}));
        ASSERT_TRUE(session->xdotool({"click", "1"}));
    }

    X11Session* session = nullptr;
};

TEST_F(SlackPopoverX11Test, TypingReachesTheMessageWhileTheStripStaysInactiveAndAnOutsideClickDismissesOnce)
{
    signIn();
    // Served before the view exists, because the test never asks for a refresh itself and only
    // waits for the list to arrive.
    serveAccount({{QStringLiteral("C1"), QStringLiteral("general"), 0}});
    SlackMenuBarView view(manager, store, false);
    platform::makeDockWindow(&view);
    view.move(500, 0);
    view.show();
    ASSERT_TRUE(X11Session::waitUntil([&] { return view.windowHandle() && view.windowHandle()->isExposed(); }));
    ASSERT_TRUE(X11Session::waitUntil(
        [&] { return !manager.isLoading() && slackSettings::selectedChannelId.get(store).has_value(); }));
    // The row grew as the conversations arrived, as the strip's layout would let it.
    view.adjustSize();
    ASSERT_TRUE(
        X11Session::waitUntil([&] { return view.windowHandle()->geometry().width() == view.sizeHint().width(); }));
    // The window manager has taken the dock window in, so whatever it does about activation is done.
    ASSERT_TRUE(X11Session::waitUntil([&] { return session->clientList().contains(xcb_window_t(view.winId())); }));
    // The window that has to be active still after the click and the typing.
    const xcb_window_t before = session->activeWindow();

    auto* send = view.findChild<QAbstractButton*>(QStringLiteral("slackSendButton"));
    ASSERT_TRUE(send && send->isEnabled());
    click(send->mapToGlobal(send->rect().center()));
    ASSERT_TRUE(X11Session::waitUntil([&] {
        return view.messageAnchor()->popover() && view.messageAnchor()->popover()->isVisible();
    })) << "row "
        << view.geometry().x() << "," << view.geometry().width() << " button at "
        << send->mapToGlobal(send->rect().center()).x();
    auto* content = view.messageAnchor()->popover()->findChild<SlackQuickMessagePopoverContent*>();
    ASSERT_NE(content, nullptr);

    // The keys go to the X server and not to the field, so the text arriving there shows where the
    // server delivers them.
    ASSERT_TRUE(session->xdotool({"type", "--delay", "20", "lunch at noon"}));
    ASSERT_TRUE(
        X11Session::waitUntil([&] { return content->field()->toPlainText() == QLatin1String("lunch at noon"); }));
    EXPECT_NE(session->activeWindow(), xcb_window_t(view.winId())) << "the strip item never takes activation";
    EXPECT_EQ(session->activeWindow(), before);

    // Attached once the popover is open, so only its closing is counted.
    QSignalSpy shownChanged(&view, &SlackMenuBarView::messagePopoverShownChanged);
    // The view starts at x 500 at the top of the screen, so this point is outside it.
    click(QPoint(200, 600));
    ASSERT_TRUE(X11Session::waitUntil([&] { return view.messageAnchor()->popover() == nullptr; }));
    ASSERT_TRUE(X11Session::waitUntil([&] { return !view.isMessagePopoverShown(); }));
    // Lets a second, queued signal arrive before the count is taken.
    QCoreApplication::processEvents();
    EXPECT_EQ(shownChanged.count(), 1) << "one dismissal";
    // Dismissing the popover does not send the text typed into it.
    EXPECT_EQ(callsTo("chat.postMessage").size(), 0);
}

} // namespace
} // namespace tessarine::widgets::team::testing
