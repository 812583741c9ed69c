#pragma once

#include <QDBusConnection>
#include <QDBusError>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>

namespace tessarine::platform {

// How a background send ended.
struct MessageSendOutcome {
    enum class Kind {
        sent,     // handed to the phone; delivery is not confirmed
        noDevice, // no reachable, paired phone that can send texts
        failed,   // the service refused or did not answer; `message` may be empty
    };
    Kind kind = Kind::sent;
    QString message;
};

// Sends a text message in the background through a phone. Asynchronous: `done` is called once, on the
// thread that called send, never from inside send itself.
class MessageSender : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(MessageSendOutcome)>;
    using QObject::QObject;
    // The number and the text travel as separate values; nothing is ever run through a shell.
    virtual void send(const QString& phoneNumber, const QString& text, Done done) = 0;
};

// KDE Connect over D-Bus: the first reachable, paired device with the SMS plugin sends the message.
class KdeConnectMessageSender : public MessageSender {
    Q_OBJECT
public:
    static inline const QString kService = QStringLiteral("org.kde.kdeconnect");

    explicit KdeConnectMessageSender(QDBusConnection connection,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(8),
                                     QObject* parent = nullptr);
    static KdeConnectMessageSender& shared();

    void send(const QString& phoneNumber, const QString& text, Done done) override;

private:
    struct Job;
    void askDevices(std::shared_ptr<Job> job);
    void tryDevice(std::shared_ptr<Job> job);
    void sendWith(std::shared_ptr<Job> job, const QString& deviceId);
    static MessageSendOutcome failureOf(const QDBusError& error);

    QDBusConnection m_connection;
    std::chrono::milliseconds m_timeout;
};

} // namespace tessarine::platform
