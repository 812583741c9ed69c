/*
 * Launches the fixture program through a DesktopWorkspace on the test's X server and checks that
 * this process, and not a lookalike, is matched to its desktop entry, activated, closed and
 * terminated. Each test writes an entry whose Exec line makes the program report to a JSON file,
 * and the pid read from that file is what the workspace's answers are held against. Launching is
 * asynchronous, so a launch is followed by launchedPid, which waits for the report and also
 * registers the pid for TearDown.
 */
#include "platform/workspace/DesktopWorkspace.h"
#include "platform/x11/X11WindowSystem.h"

#include "WorkspaceFixtures.h"
#include "support/OutsidePrograms.h"
#include "support/ProcessState.h"
#include "support/WaitUntil.h"
#include "support/X11Session.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <csignal>

using namespace tessarine::platform;
using tessarine::testing::ApplicationFolders;
using tessarine::testing::isProcessRunning;
using tessarine::testing::X11Session;

namespace {

const QString kFixture = QStringLiteral(TESSARINE_FIXTURE_APP);

class WorkspaceX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = X11Session::current();
        ASSERT_NE(session, nullptr);
        windows = std::make_unique<X11WindowSystem>(session->display());
        ASSERT_TRUE(windows->isAvailable());
        DesktopWorkspace::Options options;
        // The callback reads the folders from apps through this, so apps has to outlive the
        // workspace; it does, being declared before it.
        options.applicationDirs = [this] { return apps.dirs(); };
        workspace = std::make_unique<DesktopWorkspace>(*windows, options);
    }

    void TearDown() override
    {
        // Launched programs are not children of the test: end the ones it knows by pid.
        for (qint64 pid : started) {
            // On a passing run the program has already quit, but a failed assertion can leave it
            // behind. SIGKILL also ends one started with --keep-open, which refuses to close its
            // window.
            if (isProcessRunning(pid))
                ::kill(static_cast<pid_t>(pid), SIGKILL);
        }
        tessarine::testing::endProgram(decoy);
    }

    // The file name without .desktop is the id the tests look up later:
    // org.example.Fixture.desktop is found as org.example.Fixture. The paths are quoted so that
    // spaces do not split them, while the extra text is appended bare and may therefore hold
    // several options.
    QString entryFor(const QString& name, const QString& report, const QByteArray& extra = {})
    {
        return apps.app(name,
                        "Exec=\"" + kFixture.toUtf8() + "\" --report \"" + report.toUtf8() + "\" " + extra + "\n");
    }

    // The pid a launched fixture reports, once its window is up.
    qint64 launchedPid(const QString& report)
    {
        qint64 pid = 0;
        // Reading a report that is missing or half written is harmless: the parse gives an empty
        // object without "window", and the next poll tries again. If the wait runs out, the pid of
        // the last read is returned, which is 0 when there was none.
        X11Session::waitUntil([&] {
            QFile file(report);
            if (!file.open(QIODevice::ReadOnly))
                return false;
            const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
            pid = object.value("pid").toInteger();
            return object.contains("window");
        });
        if (pid > 0)
            started << pid;
        return pid;
    }

    std::optional<RunningApplication> runningWithId(const QString& id)
    {
        for (const auto& app : workspace->runningApplications()) {
            if (app.desktopId() == id)
                return app;
        }
        return std::nullopt;
    }

    // The fixture's very program, copied under its own name elsewhere and started by hand: a process
    // that shares the application's name and executable name but is not the launched application.
    qint64 startDecoy()
    {
        const QString dir = apps.home.file("elsewhere");
        QDir().mkpath(dir);
        const QString copy = dir + '/' + QFileInfo(kFixture).fileName();
        // QFile::copy carries the permissions over, so the copy can be executed. Only its folder
        // differs from the program named in the entry.
        QFile::copy(kFixture, copy);
        decoy.setProgram(copy);
        decoy.setArguments({"--report", apps.home.file("decoy.json")});
        decoy.start();
        EXPECT_TRUE(decoy.waitForStarted(tessarine::testing::kEventBoundMs));
        const qint64 pid = decoy.processId();
        // The window must exist before the test goes on, since the first test later activates the
        // decoy by that window's id. XCB_NONE means that the process has no client window yet.
        EXPECT_TRUE(X11Session::waitUntil([&] { return session->clientOfProcess(pid) != XCB_NONE; }));
        return pid;
    }

    X11Session* session = nullptr;
    ApplicationFolders apps;
    // Declared before the workspace, which is built on a reference to it: members are destroyed in
    // reverse order, so the workspace goes first.
    std::unique_ptr<X11WindowSystem> windows;
    std::unique_ptr<DesktopWorkspace> workspace;
    QList<qint64> started;
    QProcess decoy;
};

TEST_F(WorkspaceX11Test, ALaunchedProgramIsMatchedActivatedAndClosedWhileADecoyIsLeftAlone)
{
    const qint64 decoyPid = startDecoy();
    // Set up before the launch, so that the change the launch causes cannot be missed.
    QSignalSpy changed(workspace.get(), &Workspace::runningApplicationsChanged);
    const QString report = apps.home.file("fixture.json");
    ASSERT_TRUE(workspace->launch(entryFor("org.example.Fixture.desktop", report)));
    const qint64 pid = launchedPid(report);
    ASSERT_GT(pid, 0);

    ASSERT_TRUE(X11Session::waitUntil([&] { return runningWithId("org.example.Fixture").has_value(); }));
    // Waited for separately, because finding the application by asking for the list does not prove
    // that the signal was sent.
    EXPECT_TRUE(X11Session::waitUntil([&] { return !changed.isEmpty(); })) << "the client list change is announced";
    const RunningApplication app = *runningWithId("org.example.Fixture");
    EXPECT_EQ(app.pid, pid);
    ASSERT_EQ(app.windows.size(), 1);
    // The decoy need not be listed at all; if it is, it must come without a desktop entry.
    for (const auto& other : workspace->runningApplications()) {
        if (other.pid == decoyPid) {
            EXPECT_FALSE(other.entry) << "the decoy is no known application";
        }
    }

    // Put the decoy in front, then bring the application forward.
    session->xdotool({"windowactivate", "--sync", QString::number(session->clientOfProcess(decoyPid))});
    ASSERT_TRUE(workspace->activate({app}, true));
    // Activation goes through the window manager, so the active window is polled instead of being
    // compared right after the call.
    EXPECT_TRUE(X11Session::waitUntil([&] { return windows->activeWindow() == app.windows.first(); }));
    EXPECT_EQ(workspace->frontmostApplication()->desktopId(), "org.example.Fixture");

    // Forgets the announcements made so far; otherwise the launch's own signal would satisfy the
    // wait for the one that closing brings.
    changed.clear();
    ASSERT_TRUE(workspace->closeWindows({app}));
    EXPECT_TRUE(X11Session::waitUntil([&] { return !isProcessRunning(pid); })) << "it closed its window and quit";
    EXPECT_TRUE(X11Session::waitUntil([&] { return !runningWithId("org.example.Fixture"); }));
    EXPECT_TRUE(X11Session::waitUntil([&] { return !changed.isEmpty(); }));
    EXPECT_TRUE(isProcessRunning(decoyPid));
}

TEST_F(WorkspaceX11Test, TerminateEndsOnlyTheMatchedProcess)
{
    const qint64 decoyPid = startDecoy();
    const QString report = apps.home.file("stubborn.json");
    ASSERT_TRUE(workspace->launch(entryFor("org.example.Stubborn.desktop", report, "--keep-open")));
    const qint64 pid = launchedPid(report);
    ASSERT_TRUE(X11Session::waitUntil([&] { return runningWithId("org.example.Stubborn").has_value(); }));
    const RunningApplication app = *runningWithId("org.example.Stubborn");

    ASSERT_TRUE(workspace->closeWindows({app}));
    // The fixture counts refused close requests in its report. Without this wait, the process
    // could be found running merely because the request had not arrived yet, which would say
    // nothing about a refusal.
    ASSERT_TRUE(X11Session::waitUntil([&] {
        QFile file(report);
        return file.open(QIODevice::ReadOnly)
               && QJsonDocument::fromJson(file.readAll()).object().value("closeRefused").toInt() > 0;
    })) << "the request reached it";
    EXPECT_TRUE(isProcessRunning(pid)) << "it refused to close";

    // The same process that just withstood closeWindows must end now, while the decoy, running the
    // same program from another path, must survive.
    workspace->terminate({app});
    EXPECT_TRUE(X11Session::waitUntil([&] { return !isProcessRunning(pid); }));
    EXPECT_TRUE(isProcessRunning(decoyPid));
}

} // namespace
