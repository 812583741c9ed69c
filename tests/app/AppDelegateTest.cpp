#include "app/AppDelegate.h"
#include "feed/AppStatusManager.h"
#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "support/LoopbackHttpServer.h"

#include <QDeadlineTimer>
#include <QStringList>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace tessarine;

namespace {

// Records every call in order; the status refresh goes to a real status feed on a loopback server.
class RecordingTargets final : public app::LaunchTargets {
public:
    // The status manager is not owned and must outlive this object. With null, refreshStatus
    // completes on the spot and no network is involved.
    explicit RecordingTargets(feed::AppStatusManager* status = nullptr) : m_status(status) {}

    void createGitManager() override { calls << "gitManager"; }
    void createConfigureWindowController() override { calls << "configureWindowController"; }
    void showStrip() override { calls << "showStrip"; }
    void startDesktopTint() override { calls << "startTint"; }
    void startDesktopClutterOverlay() override { calls << "startClutter"; }
    bool hasHotKeyHandler() const override { return handlerInstalled; }
    bool installHotKeyHandler() override
    {
        calls << "installHandler";
        // A failed install leaves hasHotKeyHandler() false, so the state the delegate sees agrees
        // with the result it was given.
        handlerInstalled = installSucceeds;
        return installSucceeds;
    }
    void registerHotKey() override
    {
        calls << "registerHotKey";
        hotKeyRegistered = true;
    }
    bool isHotKeyRegistered() const override { return hotKeyRegistered; }
    void unregisterHotKey() override
    {
        calls << "unregisterHotKey";
        hotKeyRegistered = false;
    }
    void removeHotKeyHandler() override
    {
        calls << "removeHandler";
        handlerInstalled = false;
    }
    void dismissPalette() override { calls << "dismissPalette"; }
    void stopDesktopClutterOverlay() override { calls << "stopClutter"; }
    void stopDesktopTint() override { calls << "stopTint"; }
    void tearDownStrip() override { calls << "tearDownStrip"; }
    void refreshStatus(std::function<void()> done) override
    {
        // Noted before the feed decides anything, so the list counts refreshes asked for, not
        // requests sent. The last test relies on that difference.
        calls << "refreshStatus";
        if (m_status)
            m_status->refreshStatus(false, std::move(done));
        else if (done)
            done();
    }

    QStringList calls;
    bool handlerInstalled = false;
    bool installSucceeds = true;
    bool hotKeyRegistered = false;

private:
    feed::AppStatusManager* m_status;
};

// The strip first: nothing that can wait comes before it.
const QStringList kLaunchOrder = {"showStrip",      "gitManager",   "configureWindowController",
                                  "startTint",      "startClutter", "installHandler",
                                  "registerHotKey", "refreshStatus"};

// Polls for up to five seconds. QTest::qWait runs the event loop between looks, which queued work
// needs in order to happen at all; a plain sleep would stall it. The final look counts a condition
// that came true during the last wait.
bool waitFor(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(5000);
    while (!condition() && !deadline.hasExpired())
        QTest::qWait(5);
    return condition();
}

TEST(AppDelegate, LaunchQueuesTheTaskAndRunsItsStepsInOrder)
{
    RecordingTargets targets;
    app::AppDelegate delegate(targets);
    delegate.applicationDidFinishLaunching();
    // Launch returns before the task runs: the menu and the event loop come first.
    EXPECT_TRUE(targets.calls.isEmpty());
    ASSERT_TRUE(waitFor([&] { return delegate.isLaunchTaskFinished(); }));
    // Compares the whole list, so an extra, missing or repeated step fails as well as a wrong
    // order.
    EXPECT_EQ(targets.calls, kLaunchOrder);
}

// Starts each case with fresh targets, so neither the recorded calls nor the handler state carries
// over.
TEST(AppDelegate, HotKeyHandlerIsInstalledOnlyOnceAndAFailedInstallDoesNotStopLaunch)
{
    struct Case {
        const char* name;
        bool alreadyInstalled;
        bool installSucceeds;
        bool expectInstallCall;
    } cases[] = {
        {"already installed", true, true, false},
        {"install fails", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingTargets targets;
        targets.handlerInstalled = c.alreadyInstalled;
        targets.installSucceeds = c.installSucceeds;
        app::AppDelegate delegate(targets);
        delegate.applicationDidFinishLaunching();
        ASSERT_TRUE(waitFor([&] { return delegate.isLaunchTaskFinished(); }));
        // With a handler already there, hasHotKeyHandler() answers true and the install step must
        // be absent, leaving seven of the eight launch steps. In the other case the step is
        // present although it fails.
        EXPECT_EQ(targets.calls.contains("installHandler"), c.expectInstallCall);
        // Registration and the status refresh still run, in their places.
        EXPECT_EQ(targets.calls.mid(targets.calls.size() - 2), QStringList({"registerHotKey", "refreshStatus"}));
    }
}

TEST(AppDelegate, TerminationClosesThePaletteBeforeTheOverlaysAndTheStrip)
{
    RecordingTargets targets;
    app::AppDelegate delegate(targets);
    delegate.applicationDidFinishLaunching();
    ASSERT_TRUE(waitFor([&] { return delegate.isLaunchTaskFinished(); }));
    // Drops the launch steps so that the comparison below sees termination alone.
    targets.calls.clear();

    delegate.applicationWillTerminate();
    // The first two entries are due because launch registered the hot key and installed the
    // handler. The next test ends without a launch and expects neither.
    EXPECT_EQ(targets.calls, QStringList({"unregisterHotKey", "removeHandler", "dismissPalette", "stopClutter",
                                          "stopTint", "tearDownStrip"}));
    // The application may announce its end twice (aboutToQuit and an explicit call); the second is a no-op.
    targets.calls.clear();
    delegate.applicationWillTerminate();
    EXPECT_TRUE(targets.calls.isEmpty());
}

TEST(AppDelegate, TerminationSkipsAHotKeyThatWasNeverRegistered)
{
    RecordingTargets targets;
    app::AppDelegate delegate(targets);
    delegate.applicationWillTerminate();
    EXPECT_EQ(targets.calls, QStringList({"dismissPalette", "stopClutter", "stopTint", "tearDownStrip"}));
    // A launch task still queued when the program ends does not bring anything up afterwards.
    delegate.applicationDidFinishLaunching();
    // The check below is for something that must not happen, so there is no condition to wait for.
    // The short wait gives a queued launch task its chance to run.
    QTest::qWait(20);
    EXPECT_FALSE(targets.calls.contains("showStrip"));
}

// Launch and activations all ask the feed, which sends one request an hour at most.
TEST(AppDelegate, ActivationsWithinAnHourOfAGoodFetchSendNothing)
{
    tessarine::testing::LoopbackHttpServer server;
    server.route("GET", "/status.json",
                 tessarine::testing::ScriptedResponse::json(R"({"release":{"latestVersion":"9.0.0"}})"));
    platform::HttpClient http;
    auto defaults = platform::UserDefaults::inMemory();
    // Time moves only by advanceSeconds, so the test crosses an hour without waiting for one.
    platform::FakeClock clock;
    feed::AppStatusManager::Options options;
    options.appVersion = QStringLiteral("1.0.0");
    options.feedURL = [&] { return server.url("/status.json").toString(); };
    options.websiteURL = [] { return QString(); };
    options.openURL = [](const QUrl&) {};
    // Declared after the defaults, the client and the clock it is given, and so destroyed before
    // them.
    feed::AppStatusManager status(*defaults, http, clock, options);

    RecordingTargets targets(&status);
    app::AppDelegate delegate(targets);
    delegate.applicationDidFinishLaunching();
    ASSERT_TRUE(waitFor([&] { return delegate.isLaunchTaskFinished(); }));
    // Read without waiting: the launch task is expected to finish only once its request has
    // reached the server.
    ASSERT_EQ(server.requestCount(), 1);

    clock.advanceSeconds(600);
    delegate.applicationDidBecomeActive();
    clock.advanceSeconds(600);
    delegate.applicationDidBecomeActive();
    // One refresh from launch and two from activations make three. By the fake clock the last
    // comes 1200 seconds after launch, well within the hour.
    ASSERT_TRUE(waitFor([&] { return targets.calls.count("refreshStatus") == 3; }));
    // The count is already 1, so waiting for it would prove nothing. The pause gives an unwanted
    // second request time to arrive.
    QTest::qWait(50);
    EXPECT_EQ(server.requestCount(), 1);

    // Past the hour, the next activation fetches again.
    clock.advanceSeconds(3600);
    delegate.applicationDidBecomeActive();
    EXPECT_TRUE(waitFor([&] { return server.requestCount() == 2; }));
}

} // namespace
