/*
 * Sends a text message through a phone paired with KDE Connect, talking to its daemon over D-Bus
 * without blocking. One send is a chain of calls: list the reachable paired devices, ask them one
 * after another whether they have the SMS plugin, then hand the message to the first that does. A
 * shared job travels through the reply handlers, carrying the message, the devices still to try
 * and the callback, so concurrent sends do not mix. Each path that ends the chain reports its
 * outcome through the job.
 */
#include "platform/messages/MessageSender.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMetaType>
#include <QTimer>

namespace tessarine::platform {

namespace {

const QString kDaemonPath = QStringLiteral("/modules/kdeconnect");
const QString kDaemonInterface = QStringLiteral("org.kde.kdeconnect.daemon");
const QString kDeviceInterface = QStringLiteral("org.kde.kdeconnect.device");
const QString kSmsInterface = QStringLiteral("org.kde.kdeconnect.device.sms");
const QString kSmsPlugin = QStringLiteral("kdeconnect_sms");

// One recipient as the SMS plugin takes it: a structure holding the address text.
struct ConversationAddress {
    QString address;
};

// QtDBus also runs this on a default value to work out the D-Bus signature, here "(s)", so the
// fields written must not depend on the value and must match the reading operator below.
QDBusArgument& operator<<(QDBusArgument& argument, const ConversationAddress& value)
{
    argument.beginStructure();
    argument << value.address;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ConversationAddress& value)
{
    argument.beginStructure();
    argument >> value.address;
    argument.endStructure();
    return argument;
}

} // namespace

} // namespace tessarine::platform

Q_DECLARE_METATYPE(tessarine::platform::ConversationAddress)

namespace tessarine::platform {

// Kept alive by the shared pointers that the pending reply handlers capture; it goes away with the
// last of them.
struct KdeConnectMessageSender::Job {
    QString phoneNumber;
    QString text;
    Done done;
    QStringList devices;
    bool finished = false;

    void finish(MessageSendOutcome outcome)
    {
        if (finished)
            return;
        // Set before the callback runs, so a finish() reached from inside it does nothing.
        finished = true;
        if (done)
            done(std::move(outcome));
    }
};

KdeConnectMessageSender::KdeConnectMessageSender(QDBusConnection connection, std::chrono::milliseconds timeout,
                                                 QObject* parent)
    : MessageSender(parent), m_connection(std::move(connection)), m_timeout(timeout)
{
    // The type must be registered before the first message carrying it is marshalled; the static
    // makes this happen once, however many senders are made.
    static const bool registered = [] {
        qDBusRegisterMetaType<ConversationAddress>();
        return true;
    }();
    Q_UNUSED(registered);
}

KdeConnectMessageSender& KdeConnectMessageSender::shared()
{
    // Never deleted here, so no destructor runs during static teardown at exit.
    static auto* sender = new KdeConnectMessageSender(QDBusConnection::sessionBus());
    return *sender;
}

MessageSendOutcome KdeConnectMessageSender::failureOf(const QDBusError& error)
{
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::NoServer:
    case QDBusError::Disconnected:
    case QDBusError::UnknownObject:
        // These errors mean that the bus, the daemon or the device's object is not there, so they
        // count as having no device rather than as a failed send.
        return {MessageSendOutcome::Kind::noDevice, {}};
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
        return {MessageSendOutcome::Kind::failed, QStringLiteral("KDE Connect didn’t answer in time.")};
    default:
        return {MessageSendOutcome::Kind::failed, error.message()};
    }
}

void KdeConnectMessageSender::send(const QString& phoneNumber, const QString& text, Done done)
{
    auto job = std::make_shared<Job>();
    job->phoneNumber = phoneNumber;
    job->text = text;
    job->done = std::move(done);
    if (!m_connection.isConnected()) {
        // Still asynchronous, as callers expect.
        QTimer::singleShot(0, this, [job] { job->finish({MessageSendOutcome::Kind::noDevice, {}}); });
        return;
    }
    askDevices(job);
}

void KdeConnectMessageSender::askDevices(std::shared_ptr<Job> job)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kDaemonPath, kDaemonInterface, QStringLiteral("devices"));
    call << true << true; // reachable, paired
    // The timeout applies to each call, not to the whole send: with two devices of which only the
    // second has the plugin, four calls are made, each with its own full timeout.
    auto* watcher =
        new QDBusPendingCallWatcher(m_connection.asyncCall(call, static_cast<int>(m_timeout.count())), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, job](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QStringList> reply = *w;
        if (reply.isError()) {
            job->finish(failureOf(reply.error()));
            return;
        }
        job->devices = reply.value();
        tryDevice(job);
    });
}

void KdeConnectMessageSender::tryDevice(std::shared_ptr<Job> job)
{
    if (job->devices.isEmpty()) {
        job->finish({MessageSendOutcome::Kind::noDevice, {}});
        return;
    }
    // Taking the device off the list is what ends the retries: each round leaves one fewer, and an
    // empty list finishes the job with noDevice.
    const QString deviceId = job->devices.takeFirst();
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kDaemonPath + QStringLiteral("/devices/") + deviceId,
                                                       kDeviceInterface, QStringLiteral("hasPlugin"));
    call << kSmsPlugin;
    auto* watcher =
        new QDBusPendingCallWatcher(m_connection.asyncCall(call, static_cast<int>(m_timeout.count())), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, job, deviceId](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<bool> reply = *w;
        // An error or a timeout here counts as "no plugin", so one unresponsive device does not
        // stop the others from being tried.
        if (!reply.isError() && reply.value())
            sendWith(job, deviceId);
        else
            tryDevice(job);
    });
}

// The last step: an error here ends the job without trying another device. For a device "abc" the
// object path is /modules/kdeconnect/devices/abc/sms.
void KdeConnectMessageSender::sendWith(std::shared_ptr<Job> job, const QString& deviceId)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kDaemonPath + QStringLiteral("/devices/") + deviceId + QStringLiteral("/sms"), kSmsInterface,
        QStringLiteral("sendSms"));
    // A QVariantList goes over the bus as an array of variants, so the address structure is
    // wrapped in a variant; the empty list below keeps the same array type for the third argument.
    const QVariantList addresses{QVariant::fromValue(ConversationAddress{job->phoneNumber})};
    call.setArguments({addresses, job->text, QVariantList()});
    auto* watcher =
        new QDBusPendingCallWatcher(m_connection.asyncCall(call, static_cast<int>(m_timeout.count())), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [job](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<> reply = *w;
        if (reply.isError())
            job->finish(failureOf(reply.error()));
        else
            job->finish({MessageSendOutcome::Kind::sent, {}});
    });
}

} // namespace tessarine::platform

#include "moc_MessageSender.cpp"
