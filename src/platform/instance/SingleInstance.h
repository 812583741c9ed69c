#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QLockFile;
class QSocketNotifier;

namespace tessarine::platform {

// Keeps one running program per user. The first instance holds a lock file and listens on a local
// socket, both in a private runtime folder; a later instance finds the lock taken and can hand its
// request (for example "toggle-palette") to the first one, then exit.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        Primary,   // this process holds the lock and receives messages
        Secondary, // another live process holds it
        Unguarded, // no private folder could be had; run without the guard rather than not at all
        Elsewhere, // a program this one cannot reach (another session) holds the settings lock
    };

    // An empty folder means runtimeFolder(). name keeps tests and tools apart from the program.
    explicit SingleInstance(QString folder = {}, QString name = QStringLiteral("tessarine"), QObject* parent = nullptr);
    ~SingleInstance() override;

    // A file to hold locked while this program runs, beside what it keeps for the user (the
    // preferences). Two sessions of one user can have different runtime folders (a desktop session and
    // `sudo -u` or an ssh login without XDG_RUNTIME_DIR), so their guards do not meet there; they do meet
    // on this lock, and the later one is Role::Elsewhere instead of a second program writing the same
    // preferences. Set before acquire(); none by default.
    void setSettingsLock(QString path) { m_settingsLockPath = std::move(path); }

    // Takes the lock when it is free (or left behind by a process that is gone) and starts listening.
    Role acquire();
    Role role() const { return m_role; }
    QString folder() const { return m_folder; }
    QString socketPath() const;

    // From a secondary instance: delivers one message to the primary, trying again while a primary
    // that is still starting does not listen yet. Returns false when it could not be delivered within
    // the timeout, or at once when no live process holds the lock any more.
    bool sendMessage(const QByteArray& message, int timeoutMs = kDefaultSendTimeoutMs) const;
    static constexpr int kDefaultSendTimeoutMs = 8000;

    // The per-user private folder: $XDG_RUNTIME_DIR/vantorel.Tessarine when XDG_RUNTIME_DIR is a folder
    // of this user that only this user can enter; without it, the folder the login manager keeps for
    // the user's sessions (<userRuntimeRoot>/<uid>, where a desktop session's XDG_RUNTIME_DIR points)
    // when there is one, so a start without the variable meets the desktop's program; else
    // /tmp/tessarine-<uid>. The folder is created with mode 0700; one that is a symbolic link, owned by
    // someone else or open to others is refused (empty result), since another user could then take
    // the lock or answer on the socket.
    static QString runtimeFolder(const QString& userRuntimeRoot = defaultUserRuntimeRoot());
    // "/run/user", or $TESSARINE_USER_RUNTIME_ROOT (tests keep their programs away from the real one).
    static QString defaultUserRuntimeRoot();
    // Longest message accepted; anything longer is dropped with its connection.
    static constexpr qsizetype kMaxMessageBytes = 4096;

signals:
    // In the primary: a secondary instance sent a message (one line, without its newline).
    void messageReceived(const QByteArray& message);

private:
    bool listen();
    void onNewConnection();
    bool primaryAlive() const;

    bool lockSettings();

    QString m_folder;
    QString m_name;
    QString m_settingsLockPath;
    int m_settingsLock = -1;
    Role m_role = Role::Unguarded;
    std::unique_ptr<QLockFile> m_lock;
    // A plain local stream socket: the toolkit's own would load its whole network library at start.
    int m_listener = -1;
    QSocketNotifier* m_listening = nullptr;
};

} // namespace tessarine::platform
