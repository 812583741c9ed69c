/*
 * Checks how secret stores answer when their service cannot be reached. The keychain store is
 * built on a bus connection that never came up, and its calls must report that quickly instead of
 * waiting. The in-memory store imitates the same outage through a switch, so the two are held to
 * the same status values.
 */
#include "platform/secrets/KeychainSecretStore.h"
#include "platform/secrets/SecretStore.h"

#include <QDBusConnection>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <optional>

using tessarine::platform::InMemorySecretStore;
using tessarine::platform::KeychainSecretStore;
using Status = tessarine::platform::SecretStore::Status;

namespace {

TEST(KeychainSecretStoreWithoutBus, ReportsUnavailableAtOnce)
{
    const QDBusConnection deadBus =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/tessarine-bus"), QStringLiteral("no-bus"));
    ASSERT_FALSE(deadBus.isConnected());

    QElapsedTimer elapsed;
    elapsed.start();
    KeychainSecretStore store(QStringLiteral("vantorel.Tessarine.test"), deadBus);
    // Starts as the opposite of the expected answer, so the check passes only if read() writes the
    // status.
    Status status = Status::Ok;
    EXPECT_FALSE(store.read(QStringLiteral("git.token"), &status));
    EXPECT_EQ(status, Status::Unavailable);
    EXPECT_EQ(store.write(QStringLiteral("git.token"), QStringLiteral("s3cret")), Status::Unavailable);
    EXPECT_EQ(store.remove(QStringLiteral("git.token")), Status::Unavailable);
    QObject caller;
    std::optional<Status> later;
    store.readLater(QStringLiteral("git.token"), &caller,
                    [&](std::optional<QString>, Status answer) { later = answer; });
    // No event loop has run since readLater(), so the callback must have been called from inside
    // it.
    EXPECT_EQ(later, Status::Unavailable);
    EXPECT_FALSE(store.isAvailable());
    // Nothing waits for a bus call's timeout (25 s): a loaded machine stays far below this bound.
    EXPECT_LT(elapsed.elapsed(), 2000);
    // Qt keeps named connections for the whole process, so the name is released here.
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

TEST(InMemorySecretStore, KeepsValuesAndSimulatesAMissingService)
{
    InMemorySecretStore store;
    Status status = Status::Ok;
    EXPECT_FALSE(store.read(QStringLiteral("k"), &status));
    EXPECT_EQ(status, Status::NotFound);
    EXPECT_EQ(store.write(QStringLiteral("k"), QStringLiteral("v")), Status::Ok);
    EXPECT_EQ(store.read(QStringLiteral("k")), QStringLiteral("v"));

    // The outage hides the stored value and refuses writes, but deletes nothing.
    store.setAvailable(false);
    EXPECT_FALSE(store.read(QStringLiteral("k"), &status));
    EXPECT_EQ(status, Status::Unavailable);
    EXPECT_EQ(store.write(QStringLiteral("k"), QStringLiteral("w")), Status::Unavailable);

    store.setAvailable(true);
    // The first removal still finds the entry after the outage; the second has nothing left to
    // remove.
    EXPECT_EQ(store.remove(QStringLiteral("k")), Status::Ok);
    EXPECT_EQ(store.remove(QStringLiteral("k")), Status::NotFound);
}

} // namespace
