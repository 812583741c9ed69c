#include "platform/instance/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QLoggingCategory>
#include <QTimer>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>

#include <cerrno>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcInstance, "tessarine.instance", QtInfoMsg)

namespace tessarine::platform {

namespace {

// True when path is a real folder (not a link) of this user that nobody else can enter; creates it
// with mode 0700 when absent and create is set.
bool ensurePrivateFolder(const QString& path, bool create = true)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0) {
        if (!create || (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST))
            return false;
        if (::lstat(native.constData(), &info) != 0)
            return false;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 077) != 0) {
        qCWarning(lcInstance, "Refusing runtime folder %s: not a private folder of this user", native.constData());
        return false;
    }
    return true;
}

constexpr int kReadTimeoutMs = 2000;
constexpr int kRetryPauseMs = 50;

} // namespace

SingleInstance::SingleInstance(QString folder, QString name, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)), m_name(std::move(name))
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
    if (m_lock)
        m_lock->unlock();
}

QString SingleInstance::runtimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && ensurePrivateFolder(runtime, false)) {
        const QString folder = runtime + QStringLiteral("/vantorel.Tessarine");
        if (ensurePrivateFolder(folder))
            return folder;
    }
    const QString fallback = QStringLiteral("%1/tessarine-%2").arg(QDir::tempPath()).arg(::getuid());
    return ensurePrivateFolder(fallback) ? fallback : QString();
}

QString SingleInstance::socketPath() const
{
    return m_folder + QLatin1Char('/') + m_name + QStringLiteral(".socket");
}

SingleInstance::Role SingleInstance::acquire()
{
    if (m_role == Role::Primary)
        return m_role;
    if (m_folder.isEmpty())
        m_folder = runtimeFolder();
    if (m_folder.isEmpty() || !ensurePrivateFolder(m_folder)) {
        qCWarning(lcInstance, "No private runtime folder; running without the single-instance guard");
        return m_role = Role::Unguarded;
    }

    m_lock = std::make_unique<QLockFile>(m_folder + QLatin1Char('/') + m_name + QStringLiteral(".lock"));
    // Only a lock whose process has gone counts as stale. Qt's default also calls any lock older than
    // 30 s stale, which would let a second instance start next to one that has run for a minute.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        if (m_lock->error() == QLockFile::LockFailedError)
            return m_role = Role::Secondary;
        qCWarning(lcInstance) << "Could not create the instance lock, error" << m_lock->error();
        m_lock.reset();
        return m_role = Role::Unguarded;
    }

    // Holding the lock means any socket file left here belongs to a process that is gone.
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath()))
        qCWarning(lcInstance) << "Could not listen for other instances:" << m_server->errorString();
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    return m_role = Role::Primary;
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A client that never finishes its line must not hold the connection for ever.
        QTimer::singleShot(kReadTimeoutMs, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                QByteArray line = socket->readLine(kMaxMessageBytes + 1);
                if (!line.endsWith('\n')) {
                    socket->abort();
                    return;
                }
                line.chop(1);
                socket->write("ok\n");
                emit messageReceived(line);
            }
            if (socket->bytesAvailable() > kMaxMessageBytes)
                socket->abort();
        });
    }
}

bool SingleInstance::primaryAlive() const
{
    const QString path = m_folder + QLatin1Char('/') + m_name + QStringLiteral(".lock");
    QLockFile lock(path);
    qint64 pid = 0;
    QString host;
    QString application;
    // A lock file without its details yet is one being taken this moment.
    if (!lock.getLockInfo(&pid, &host, &application) || pid <= 0)
        return QFileInfo::exists(path);
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool SingleInstance::sendMessage(const QByteArray& message, int timeoutMs) const
{
    if (message.contains('\n') || message.size() > kMaxMessageBytes)
        return false;
    // A primary that has just taken the lock may not listen yet, or may not run its event loop yet:
    // the connection is tried again until the deadline while its process lives.
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(int(deadline.remainingTime()))) {
            socket.write(message + '\n');
            if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
                return false;
            // The primary answers once it has taken the message, so the caller may exit right after.
            while (!socket.canReadLine()) {
                if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
                    return false;
            }
            return socket.readLine().trimmed() == "ok";
        }
        if (deadline.hasExpired() || !primaryAlive())
            return false;
        QThread::msleep(std::min<qint64>(kRetryPauseMs, deadline.remainingTime()));
    }
}

} // namespace tessarine::platform
