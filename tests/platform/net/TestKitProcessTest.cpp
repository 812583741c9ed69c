// The private bus and git helpers are what the D-Bus and git tests stand on; a fault in them (a leaked
// bus address, a blocked event loop while git runs, a shell in the way) would show up as a confusing
// failure somewhere else, so they are checked here.
#include "support/GitRepo.h"
#include "support/LoopbackHttpServer.h"
#include "support/PrivateBus.h"
#include "support/TempHome.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace tessarine::testing;

namespace {

// The test runs in two halves: inside the inner scope the private bus must be in use, and after it
// both the environment and the daemon must be as if the bus had never existed.
TEST(PrivateBus, OwnsAFreshBusForItsLifeAndRestoresTheEnvironment)
{
    // A recognisable address that differs from an empty value: if PrivateBus merely cleared the
    // variable at its end instead of putting the old value back, the check after the scope would
    // fail.
    const EnvGuard outer("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/outer-bus");
    // Kept outside the scope because the address is dialled once more after the bus object is
    // destroyed.
    QByteArray address;
    {
        PrivateBus bus;
        ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString();
        address = bus.address();
        EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), address);

        QDBusConnection connection = bus.connection();
        ASSERT_TRUE(connection.isConnected());
        ASSERT_TRUE(connection.registerService(QStringLiteral("org.tessarine.KitCheck")));

        // A separate client of the same bus sees the name: it is one shared private bus.
        const ProcessOutcome listed = runProcess(
            QStringLiteral("dbus-send"),
            {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.freedesktop.DBus"),
             QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus.ListNames")},
            QString(), 5s);
        ASSERT_TRUE(listed.ok()) << listed.standardError.toStdString();
        // With --session, dbus-send takes its bus from DBUS_SESSION_BUS_ADDRESS, so the name can
        // be listed only if the child process got the private address and not the outer one.
        EXPECT_TRUE(listed.standardOutput.contains("org.tessarine.KitCheck"));
    }
    EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), "unix:path=/nonexistent/outer-bus");

    // The daemon is gone with the object.
    const QDBusConnection after = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("kit-after"));
    EXPECT_FALSE(after.isConnected());
    // Qt keeps named connections in a table for the whole process, so the name is given back here.
    QDBusConnection::disconnectFromBus(QStringLiteral("kit-after"));
}

TEST(PrivateBus, RunsAChildInsideABusOfItsOwn)
{
    const EnvGuard outer("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/outer-bus");
    const ProcessOutcome outcome =
        PrivateBus::runInPrivateBus(QStringLiteral("printenv"), {QStringLiteral("DBUS_SESSION_BUS_ADDRESS")}, 10s);
    ASSERT_TRUE(outcome.ok()) << outcome.standardError.toStdString();
    // printenv ends its line with a newline. Without the trim, the inequality below would hold
    // even if the child had inherited the outer address.
    const QByteArray childAddress = outcome.standardOutput.trimmed();
    EXPECT_FALSE(childAddress.isEmpty());
    EXPECT_NE(childAddress, "unix:path=/nonexistent/outer-bus");
}

TEST(RunProcess, TimeoutKillsTheChildAndMissingProgramsAreReported)
{
    QElapsedTimer elapsed;
    elapsed.start();
    const ProcessOutcome slow = runProcess(QStringLiteral("sleep"), {QStringLiteral("30")}, QString(), 200ms);
    EXPECT_TRUE(slow.timedOut);
    EXPECT_FALSE(slow.ok());
    // The bound is loose enough for a slow machine yet far below the 30 s sleep, so meeting it
    // shows the call did not wait for the child to finish by itself.
    EXPECT_LT(elapsed.elapsed(), 5000);

    const ProcessOutcome missing =
        runProcess(QStringLiteral("/nonexistent/tessarine-no-such-program"), {}, QString(), 2s);
    // A program that could not be found is told apart from one that ran and failed by the started
    // flag; ok() is false for the timeout and for this case alike.
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.ok());
}

TEST(GitRepo, CommitsPushesToABareRemoteAndTakesArgumentsLiterally)
{
    // Declared first, so it is destroyed last and outlives both repositories.
    const TempHome home;
    GitRepo repo;
    GitRepo remote(/*bare=*/true);
    ASSERT_TRUE(repo.isValid());
    ASSERT_TRUE(remote.isValid());

    ASSERT_TRUE(repo.writeFile(QStringLiteral("docs/readme.txt"), "first\n"));
    // Shell syntax in an argument must reach git untouched.
    const QString message = QStringLiteral("$(touch pwned) `touch pwned2`; echo hi");
    const QString commit = repo.commitAll(message);
    // A full SHA-1 name has 40 hex digits. The test stops here otherwise, because the hash is
    // compared with the remote's further down.
    ASSERT_EQ(commit.size(), 40);
    EXPECT_EQ(repo.currentBranch(), QStringLiteral("main"));
    const GitOutcome subject = repo.git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")});
    // The message is a single line, so %s gives all of it. A shell would have replaced $(touch
    // pwned) with the empty output of touch, and the subject would no longer match.
    EXPECT_EQ(QString::fromUtf8(subject.standardOutput).trimmed(), message);
    EXPECT_FALSE(QFile::exists(QDir(repo.path()).filePath(QStringLiteral("pwned"))));
    EXPECT_EQ(repo.git({QStringLiteral("config"), QStringLiteral("user.email")}).standardOutput.trimmed(),
              "author@example.test");

    ASSERT_TRUE(repo.addRemoteAndPush(remote));
    // Resolving main in the bare repository to the same hash shows that the push created the
    // branch there and pointed it at this very commit.
    EXPECT_EQ(remote.git({QStringLiteral("rev-parse"), QStringLiteral("main")}).standardOutput.trimmed(),
              commit.toUtf8());

    const GitOutcome failing = repo.git({QStringLiteral("checkout"), QStringLiteral("no-such-branch")});
    EXPECT_NE(failing.exitCode, 0);
    // A failed command must still hand back what git wrote to its error output, so that callers
    // can report the reason.
    EXPECT_FALSE(failing.standardError.isEmpty());
}

TEST(GitRepo, LoopbackServerAnswersWhileGitRuns)
{
    const TempHome home;
    LoopbackHttpServer server;
    // Refusing the first request is enough: git has had a real answer over HTTP, and no repository
    // has to be served.
    ScriptedResponse challenge = ScriptedResponse::text("auth required", 401);
    challenge.header("WWW-Authenticate", "Basic realm=\"kit\"");
    server.route("GET", "/repo.git/info/refs", challenge);

    const GitOutcome clone = GitRepo::run(home.path(),
                                          {QStringLiteral("clone"), server.url("/repo.git").toString(),
                                           QStringLiteral("clone")},
                                          20s);
    // If running git kept the server from replying, the clone would hang until the 20 s limit and
    // be reported as timed out, not as a plain failure.
    EXPECT_FALSE(clone.timedOut) << "the server could not answer while git ran";
    EXPECT_NE(clone.exitCode, 0);
    // Only a lower bound, as git may ask again after the challenge. It also guards the at(0)
    // below.
    ASSERT_GE(server.requestCount(), 1);
    EXPECT_EQ(server.requests().at(0).query(), "service=git-upload-pack");
}

} // namespace
