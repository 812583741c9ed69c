#pragma once

#include "support/WaitUntil.h"

#include <QProcess>
#include <QTemporaryDir>

#include <chrono>

namespace tessarine::testing {

// A real secret service for tests that run inside a private session bus (the DBUS option of
// tessarine_test): gnome-keyring with only its secrets component, unlocked with a throw-away password,
// keeping its keyring in a temporary home of its own. Stopped with the object.
class SecretServiceDaemon {
public:
    struct Options {
        // Where the keyrings live; a temporary home of its own when empty. A later daemon given the
        // same home finds the keyrings an earlier one left, locked until something unlocks them.
        QString home;
        // Unlocks the login keyring with `password` at start, creating it when there is none. Without
        // it, the login keyring starts locked and a keyring the daemon must create asks for a password.
        bool unlock = true;
        QByteArray password = "test";
        // The bus name of the prompter that asks the user (a StandInPrompter's); the desktop's own
        // prompter when empty.
        QString prompter;
        std::chrono::milliseconds startTimeout = kEventBound;
    };

    explicit SecretServiceDaemon(std::chrono::milliseconds startTimeout = kEventBound);
    explicit SecretServiceDaemon(const Options& options);
    ~SecretServiceDaemon();
    SecretServiceDaemon(const SecretServiceDaemon&) = delete;
    SecretServiceDaemon& operator=(const SecretServiceDaemon&) = delete;

    // True once "org.freedesktop.secrets" is registered on the session bus.
    bool isRunning() const { return m_running; }
    // The daemon's own process (it runs in the foreground), for tests that make it slow to answer.
    qint64 processId() const { return m_daemon.processId(); }
    QString home() const { return m_homePath; }
    // Ends the daemon now (the keyrings stay on disk).
    void stop();
    // Drops the connection this process's keyring client library keeps to the service, as a program
    // started anew would not have it. Done by every daemon as it starts.
    static void forgetClientConnection();

private:
    QTemporaryDir m_home;
    QString m_homePath;
    QProcess m_daemon;
    bool m_running = false;
};

} // namespace tessarine::testing
