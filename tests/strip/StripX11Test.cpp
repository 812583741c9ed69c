// The strip on a real X server with a window manager: it never becomes the active window, a real
// full-screen window of another program hides it until that window leaves full screen, and auto-hide
// follows the real pointer.
#include "FakeStripDataSource.h"

#include "platform/notifications/NotificationCenter.h"
#include "strip/StripItem.h"
#include "strip/StripPanelController.h"
#include "strip/StripView.h"
#include "platform/x11/AppearanceSource.h"
#include "platform/x11/WindowSystem.h"
#include "strip/WindowSystemStripEnvironment.h"
#include "support/X11Session.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <xcb/xcb_ewmh.h>

using namespace tessarine::strip;
using tessarine::strip::testing::FakeItemView;
using tessarine::strip::testing::FakeStripDataSource;
using tessarine::testing::X11Session;

namespace {

class StripX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = X11Session::current();
        if (!session || QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (run under tests/support/run-x11)";
        screen = QGuiApplication::primaryScreen()->geometry();
        source.showIds({QStringLiteral("calendar"), QStringLiteral("weather"), QStringLiteral("git")});
        movePointer(QPoint(screen.center().x(), screen.center().y()));
    }

    void TearDown() override
    {
        controller.reset();
        if (m_other) {
            m_other->kill();
            m_other->waitForFinished(2000);
        }
    }

    StripPanelController& start()
    {
        controller = std::make_unique<StripPanelController>(source, environment, notifications);
        controller->showStrip();
        return *controller;
    }

    xcb_window_t panelWindow() const { return xcb_window_t(controller->panel()->winId()); }

    bool panelViewable()
    {
        auto& x = session->x();
        auto cookie = xcb_get_window_attributes(x.connection(), panelWindow());
        xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(x.connection(), cookie, nullptr);
        const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return viewable;
    }

    void movePointer(QPoint p) { ASSERT_TRUE(session->xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())})); }

    // Another program's window, made active.
    xcb_window_t startOtherProgram()
    {
        m_other = std::make_unique<QProcess>();
        m_other->setProcessEnvironment(session->environment());
        m_other->start(QStringLiteral("xmessage"), {QStringLiteral("-center"), QStringLiteral("another program")});
        EXPECT_TRUE(m_other->waitForStarted(5000));
        // xmessage does not name its process on its window; find it by its class.
        QProcess search;
        search.setProcessEnvironment(session->environment());
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"),
                                                  QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                                                  QStringLiteral("xmessage")});
        if (!search.waitForFinished(8000))
            return XCB_NONE;
        const QList<QByteArray> ids = search.readAllStandardOutput().trimmed().split('\n');
        return ids.isEmpty() ? XCB_NONE : xcb_window_t(ids.last().trimmed().toULong());
    }

    void requestState(xcb_window_t window, bool fullScreen)
    {
        auto& x = session->x();
        xcb_ewmh_request_change_wm_state(x.ewmh(), x.screenNumber(), window,
                                         fullScreen ? XCB_EWMH_WM_STATE_ADD : XCB_EWMH_WM_STATE_REMOVE,
                                         x.ewmh()->_NET_WM_STATE_FULLSCREEN, XCB_NONE,
                                         XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
        xcb_ewmh_request_change_active_window(x.ewmh(), x.screenNumber(), window, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                                              XCB_CURRENT_TIME, XCB_NONE);
        x.flush();
    }

    X11Session* session = nullptr;
    QRect screen;
    FakeStripDataSource source;
    WindowSystemStripEnvironment environment{tessarine::platform::WindowSystem::shared(),
                                             tessarine::platform::AppearanceSource::shared()};
    tessarine::platform::NotificationCenter notifications;
    std::unique_ptr<StripPanelController> controller;

private:
    std::unique_ptr<QProcess> m_other;
};

} // namespace

TEST_F(StripX11Test, TheStripNeverBecomesTheActiveWindowAndTakesTheFirstClick)
{
    const xcb_window_t other = startOtherProgram();
    ASSERT_NE(other, XCB_NONE);
    requestState(other, false);
    ASSERT_TRUE(X11Session::waitUntil([&] { return session->activeWindow() == other; }));

    start();
    ASSERT_TRUE(X11Session::waitUntil([&] { return panelViewable(); }));
    EXPECT_NE(session->activeWindow(), panelWindow());
    EXPECT_EQ(controller->panel()->geometry(), QRect(screen.x(), screen.y(), screen.width(), 30));

    auto* weather = controller->stripView()->itemForWidgetId(QStringLiteral("weather"))->findChild<FakeItemView*>();
    ASSERT_NE(weather, nullptr);
    const QPoint target = weather->mapToGlobal(weather->rect().center());
    movePointer(target);
    ASSERT_TRUE(session->xdotool({"click", "1"}));
    EXPECT_TRUE(X11Session::waitUntil([weather] { return weather->clicks == 1; }));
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
    EXPECT_TRUE(X11Session::waitUntil([&] { return environment.isFrontmostAppFullScreen(); }));
    EXPECT_TRUE(X11Session::waitUntil([&] { return controller->isPanelHidden() && !panelViewable(); }));
    EXPECT_TRUE(controller->panelHiddenForFullscreen());

    requestState(other, false);
    EXPECT_TRUE(X11Session::waitUntil([&] { return !environment.isFrontmostAppFullScreen(); }));
    EXPECT_TRUE(X11Session::waitUntil([&] { return !controller->isPanelHidden() && panelViewable(); }));
    EXPECT_TRUE(X11Session::waitUntil(
        [&] { return controller->panel()->geometry() == QRect(screen.x(), screen.y(), screen.width(), 30); }));
    EXPECT_NE(session->activeWindow(), panelWindow());
}

TEST_F(StripX11Test, AutoHideFollowsTheRealPointer)
{
    source.stripSettings.autoHide = true;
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
