#include "support/SecretServiceDaemon.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <algorithm>

namespace tessarine::testing {

SecretServiceDaemon::SecretServiceDaemon(std::chrono::milliseconds startTimeout)
{
    const QString runtime = m_home.path() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.path() + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    m_daemon.setProcessEnvironment(environment);
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_daemon.start(QStringLiteral("gnome-keyring-daemon"),
                   {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!m_daemon.waitForStarted(5000))
        return;
    // The unlock password, then end of input; QProcess writes only while someone waits on it.
    m_daemon.write("test");
    m_daemon.waitForBytesWritten(5000);
    m_daemon.closeWriteChannel();

    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    QDeadlineTimer deadline(startTimeout);
    bool registered = false;
    while (!deadline.hasExpired() && bus) {
        if (bus->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value()) {
            registered = true;
            break;
        }
        QThread::msleep(50);
    }
    if (!registered)
        return;
    // Registered is not yet answering: a daemon that has just unlocked its keyring can take seconds
    // for its first reply on a loaded machine. Tests start once it has answered one call.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"));
    call << QStringLiteral("default");
    const QDBusMessage reply =
        QDBusConnection::sessionBus().call(call, QDBus::Block, int(std::max<qint64>(1, deadline.remainingTime())));
    m_running = reply.type() == QDBusMessage::ReplyMessage;
}

SecretServiceDaemon::~SecretServiceDaemon()
{
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(3000))
        m_daemon.kill();
    m_daemon.waitForFinished(3000);
}

} // namespace tessarine::testing
