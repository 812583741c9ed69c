#pragma once

#include <QProcess>
#include <QTemporaryDir>

#include <chrono>

namespace tessarine::testing {

// A real secret service for tests that run inside a private session bus (the DBUS option of
// tessarine_test): gnome-keyring with only its secrets component, unlocked with a throw-away password,
// keeping its keyring in a temporary home of its own. Stopped with the object.
class SecretServiceDaemon {
public:
    explicit SecretServiceDaemon(std::chrono::milliseconds startTimeout = std::chrono::seconds(60));
    ~SecretServiceDaemon();
    SecretServiceDaemon(const SecretServiceDaemon&) = delete;
    SecretServiceDaemon& operator=(const SecretServiceDaemon&) = delete;

    // True once "org.freedesktop.secrets" is registered on the session bus.
    bool isRunning() const { return m_running; }
    // The daemon's own process (it runs in the foreground), for tests that make it slow to answer.
    qint64 processId() const { return m_daemon.processId(); }

private:
    QTemporaryDir m_home;
    QProcess m_daemon;
    bool m_running = false;
};

} // namespace tessarine::testing
