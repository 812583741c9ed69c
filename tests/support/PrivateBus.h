#pragma once

#include "support/WaitUntil.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace tessarine::testing {

struct ProcessOutcome {
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
    bool timedOut = false;
    bool started = false;

    bool ok() const { return started && !timedOut && exitCode == 0; }
};

// A private D-Bus session bus for the life of the object: a `dbus-daemon --session` of its own, with
// DBUS_SESSION_BUS_ADDRESS pointing at it until destruction, when the earlier value comes back and the
// daemon is killed. Nothing of the user's real session bus is touched.
//
// QDBusConnection::sessionBus() is bound once per process, so code under test should be handed
// connection() rather than reaching for the session bus itself.
class PrivateBus {
public:
    explicit PrivateBus(std::chrono::milliseconds startTimeout = kEventBound);
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool isRunning() const { return !m_address.isEmpty(); }
    // Why the daemon did not start; empty when it runs.
    QString errorString() const { return m_error; }
    QByteArray address() const { return m_address; }
    // A connection to this bus, opened on first use and closed with the object.
    QDBusConnection connection();

    // Runs `program` with `arguments` under `dbus-run-session`, so it gets a bus of its own that ends
    // with it. Killed when `timeout` passes. No shell is involved.
    static ProcessOutcome runInPrivateBus(const QString& program, const QStringList& arguments,
                                          std::chrono::milliseconds timeout = std::chrono::seconds(30));

private:
    QProcess m_daemon;
    QByteArray m_address;
    QString m_error;
    QString m_connectionName;
    std::optional<QByteArray> m_previousAddress;
};

// Runs a program with an argument list (never a shell), stdin from /dev/null, reading its output while
// it runs. The event loop keeps turning meanwhile, so loopback servers in the same test stay responsive.
ProcessOutcome runProcess(const QString& program, const QStringList& arguments, const QString& workingDirectory,
                          std::chrono::milliseconds timeout,
                          const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

} // namespace tessarine::testing
