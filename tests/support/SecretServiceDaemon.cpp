#include "support/SecretServiceDaemon.h"

#include "support/OutsidePrograms.h"
#include "support/WaitUntil.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <algorithm>

#include <dlfcn.h>

namespace tessarine::testing {

SecretServiceDaemon::SecretServiceDaemon(std::chrono::milliseconds startTimeout)
    : SecretServiceDaemon(Options{QString(), true, "test", QString(), startTimeout})
{
}

SecretServiceDaemon::SecretServiceDaemon(const Options& options)
{
    forgetClientConnection();
    const std::chrono::milliseconds startTimeout = options.startTimeout;
    m_homePath = options.home.isEmpty() ? m_home.path() : options.home;
    const QString runtime = m_homePath + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_homePath);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_homePath + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    if (!options.prompter.isEmpty())
        environment.insert(QStringLiteral("GNOME_KEYRING_TEST_PROMPTER"), options.prompter);
    m_daemon.setProcessEnvironment(environment);
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments = {QStringLiteral("--foreground"), QStringLiteral("--components=secrets")};
    if (options.unlock)
        arguments.insert(1, QStringLiteral("--unlock"));
    m_daemon.start(QStringLiteral("gnome-keyring-daemon"), arguments);
    if (!m_daemon.waitForStarted(kEventBoundMs))
        return;
    // The unlock password, then end of input; QProcess writes only while someone waits on it.
    if (options.unlock) {
        m_daemon.write(options.password);
        m_daemon.waitForBytesWritten(kEventBoundMs);
    }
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

void SecretServiceDaemon::forgetClientConnection()
{
    // libsecret keeps one connection to the service per process, with a session the service handed
    // out; a program started anew makes its own. Without this, a daemon started after another would
    // be asked with a session only the one before knew.
    void* library = ::dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (!library)
        return; // not loaded yet: nothing kept
    if (auto disconnect = reinterpret_cast<void (*)()>(::dlsym(library, "secret_service_disconnect")))
        disconnect();
    ::dlclose(library);
}

SecretServiceDaemon::~SecretServiceDaemon()
{
    stop();
}

void SecretServiceDaemon::stop()
{
    m_running = false;
    endProgram(m_daemon);
}

} // namespace tessarine::testing
