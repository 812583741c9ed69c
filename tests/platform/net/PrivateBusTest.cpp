// The private bus is what the D-Bus tests stand on; a leaked bus address or a daemon left running would
// show up as a confusing failure somewhere else, so it is checked here.
#include "support/PrivateBus.h"
#include "support/TempHome.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace tessarine::testing;

namespace {

TEST(PrivateBus, OwnsAFreshBusForItsLifeAndRestoresTheEnvironment)
{
    const EnvGuard outer("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/outer-bus");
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
        const ProcessOutcome listed =
            runProcess(QStringLiteral("dbus-send"),
                       {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                        QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                        QStringLiteral("org.freedesktop.DBus.ListNames")},
                       QString(), 5s);
        ASSERT_TRUE(listed.ok()) << listed.standardError.toStdString();
        EXPECT_TRUE(listed.standardOutput.contains("org.tessarine.KitCheck"));
    }
    EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), "unix:path=/nonexistent/outer-bus");

    // The daemon is gone with the object.
    const QDBusConnection after =
        QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("kit-after"));
    EXPECT_FALSE(after.isConnected());
    QDBusConnection::disconnectFromBus(QStringLiteral("kit-after"));
}

TEST(PrivateBus, RunsAChildInsideABusOfItsOwn)
{
    const EnvGuard outer("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/outer-bus");
    const ProcessOutcome outcome =
        PrivateBus::runInPrivateBus(QStringLiteral("printenv"), {QStringLiteral("DBUS_SESSION_BUS_ADDRESS")}, 10s);
    ASSERT_TRUE(outcome.ok()) << outcome.standardError.toStdString();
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
    EXPECT_LT(elapsed.elapsed(), 5000);

    const ProcessOutcome missing =
        runProcess(QStringLiteral("/nonexistent/tessarine-no-such-program"), {}, QString(), 2s);
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.ok());
}

} // namespace
