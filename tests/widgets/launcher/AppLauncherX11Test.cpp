// The app launcher against a real desktop: Xvfb with openbox, a small program installed as an entry
// in a temporary XDG data folder, clicks from xdotool.
#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/x11/DockWindow.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "platform/workspace/DesktopWorkspace.h"
#include "platform/x11/X11WindowSystem.h"
#include "settings/FocusGroupManager.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "support/ProcessState.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"
#include "support/X11Session.h"
#include "widgets/launcher/AppLauncherManager.h"
#include "widgets/launcher/AppLauncherMenuBarView.h"
#include "widgets/launcher/AppLauncherWidgetAppActionsPopoverContent.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCursor>
#include <QPushButton>

#include <gtest/gtest.h>

#include <csignal>

using namespace tessarine;
using namespace tessarine::widgets::launcher;
using tessarine::testing::isProcessRunning;
using tessarine::testing::X11Session;

namespace {

// The path of the helper program is set by the build as a macro.
const QString kFixture = QStringLiteral(TESSARINE_FIXTURE_APP);

// Each test gets its own home folder, entry file, workspace, manager and dock window, while the X
// session is shared and not owned. Nothing is faked between the click and the process: the test
// checks what the desktop and the program report.
class AppLauncherX11Test : public ::testing::Test {
protected:
    // The order matters: the entry must exist before it is added, and the view is built once the
    // manager has it. A failed assertion here skips the test body, but TearDown() still runs.
    void SetUp() override
    {
        session = X11Session::current();
        ASSERT_NE(session, nullptr);
        windows = std::make_unique<platform::X11WindowSystem>(session->display());
        ASSERT_TRUE(windows->isAvailable());
        // The entry lives in this HOME's applications folder, where the workspace looks by itself.
        entry = home.file(".local/share/applications/org.example.Fixture.desktop");
        QFile file(entry);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Both the program and the report path are quoted, so that a space in either does not
        // split it into two arguments. The program writes its process id and window to the report
        // as JSON.
        file.write("[Desktop Entry]\nType=Application\nName=Fixture\nExec=\"" + kFixture.toUtf8() + "\" --report \""
                   + report().toUtf8() + "\"\n");
        file.close();
        workspace = std::make_unique<platform::DesktopWorkspace>(*windows);
        manager = std::make_unique<AppLauncherManager>(*defaults, store, groups, *workspace, clock, home.file("icons"));
        // Only the window list's own notices may bring the running mark: the 2 s timer is stopped.
        manager->refreshTimer()->stop();
        manager->addApp(entry);
        view = std::make_unique<AppLauncherMenuBarView>(*manager, store, settings::StripViewContext{});
        // Kept above and never taking the keyboard, as the strip is, so the launched program's window
        // never covers it.
        platform::makeDockWindow(view.get());
        view->move(1200, 850);
        view->show();
        ASSERT_TRUE(X11Session::waitUntil([&] { return view->isVisible() && !view->cells().isEmpty(); }));
        // The result is ignored on purpose: this just gives the window manager time to list the
        // view's window before the first real click.
        X11Session::waitUntil([&] { return session->clientOfProcess(QCoreApplication::applicationPid()) != XCB_NONE; });
    }

    void TearDown() override
    {
        // Cleans up when a test stops before "Quit" has worked. The check for a positive id is
        // essential, because kill() with 0 would signal the test's own process group.
        if (launchedPid > 0 && isProcessRunning(launchedPid))
            ::kill(static_cast<pid_t>(launchedPid), SIGKILL);
    }

    QString report() const { return home.file("fixture.json"); }

    // Clicks a widget's centre with the real pointer.
    bool click(QWidget* widget, int button = 1)
    {
        // xdotool works in screen coordinates, so the widget's centre is taken from its global
        // rectangle. The widget must already be visible at its final place.
        const QPoint at = strip::globalRectOf(widget).center();
        // A synchronous move waits for motion, which never comes when the pointer is there already.
        if (QCursor::pos() != at
            && !session->xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())}))
            return false;
        // The buttons are numbered as in X11: 1 is the left one and 3 the right one.
        return session->xdotool({"click", QString::number(button)});
    }

    X11Session* session = nullptr;
    tessarine::testing::TempHome home;
    // Members are destroyed in reverse order: the view goes first, then the manager, the workspace
    // and the window system. The store and the groups refer to the preferences and the
    // notification centre, so those stay declared above them.
    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    platform::NotificationCenter center;
    platform::InMemorySecretStore secrets;
    platform::FakeClock clock;
    settings::WidgetSettingsStore store{*defaults, center, secrets};
    settings::FocusGroupManager groups{*defaults, center};
    std::unique_ptr<platform::X11WindowSystem> windows;
    std::unique_ptr<platform::DesktopWorkspace> workspace;
    std::unique_ptr<AppLauncherManager> manager;
    std::unique_ptr<AppLauncherMenuBarView> view;
    QString entry;
    qint64 launchedPid = 0;
};

TEST_F(AppLauncherX11Test, AClickLaunchesTheRunningMarkFollowsTheWindowListAndQuitClosesIt)
{
    AppLauncherMenuBarAppIconCell* cell = view->cells().first();
    EXPECT_FALSE(cell->showsRunningMark());

    ASSERT_TRUE(click(cell));
    // Polls the report until it names a window. A missing or half-written file gives an empty
    // object and another try. The process id is noted on the way, so TearDown() can end the
    // program even if this wait fails.
    ASSERT_TRUE(X11Session::waitUntil([&] {
        QFile file(report());
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        launchedPid = object.value("pid").toInteger();
        return object.contains("window");
    })) << "the click started the program";
    EXPECT_TRUE(X11Session::waitUntil([&] { return cell->showsRunningMark(); }))
        << "its window's arrival marks it running";
    // The id is the entry's file name without ".desktop".
    EXPECT_TRUE(manager->runningBundleIds().contains("org.example.Fixture"));

    ASSERT_TRUE(click(cell, 3));
    ASSERT_TRUE(X11Session::waitUntil([&] { return cell->actionsPopover() && cell->actionsPopover()->isVisible(); }));
    auto* content = qobject_cast<AppLauncherWidgetAppActionsPopoverContent*>(cell->actionsPopover()->content());
    ASSERT_NE(content, nullptr);
    ASSERT_NE(content->row("Quit"), nullptr);
    // The row is clicked at its place on the screen, so it should be visible first. A timeout is
    // not reported here and would show in the checks that follow.
    X11Session::waitUntil([&] { return content->row("Quit")->isVisible(); });
    ASSERT_TRUE(click(content->row("Quit")));

    EXPECT_TRUE(X11Session::waitUntil([&] { return !isProcessRunning(launchedPid); })) << "Quit closed it";
    // With the refresh timer stopped in SetUp(), the mark can go just because the window list
    // reported that the window has closed.
    EXPECT_TRUE(X11Session::waitUntil([&] { return !cell->showsRunningMark(); }));
    EXPECT_FALSE(cell->showActionsPopover()) << "the row closed the popover";
}

} // namespace
