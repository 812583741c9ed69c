#include "platform/instance/SingleInstance.h"

#include "platform/files/UniqueDescriptor.h"
#include "platform/instance/SocketWait.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

// The socket's address, or nothing when the path does not fit one.
std::optional<sockaddr_un> socketAddress(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (native.isEmpty() || native.size() >= qsizetype(sizeof(address.sun_path)))
        return std::nullopt;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    return address;
}

// One secondary's connection: a line in, "ok" out, dropped when it is too long or too slow.
class InstanceConnection final : public QObject {
public:
    InstanceConnection(int fd, SingleInstance& owner, std::function<void(const QByteArray&)> heard)
        : QObject(&owner), m_fd(fd), m_heard(std::move(heard))
    {
        m_readable = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(m_readable, &QSocketNotifier::activated, this, [this] { readSome(); });
        // A client that never finishes its line must not hold the connection for ever.
        QTimer::singleShot(kReadTimeoutMs, this, [this] { close(); });
    }
    ~InstanceConnection() override { closeSocket(); }

private:
    void readSome()
    {
        char chunk[1024];
        const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        if (got <= 0) {
            close();
            return;
        }
        m_pending.append(chunk, got);
        qsizetype end = 0;
        while (m_fd >= 0 && (end = m_pending.indexOf('\n')) >= 0) {
            if (end > SingleInstance::kMaxMessageBytes) {
                close();
                return;
            }
            const QByteArray line = m_pending.left(end);
            m_pending.remove(0, end + 1);
            static constexpr char kAnswer[] = "ok\n";
            // The answer is three bytes on a fresh socket: it fits at once or the peer has gone.
            (void)::send(m_fd, kAnswer, sizeof kAnswer - 1, MSG_DONTWAIT | MSG_NOSIGNAL);
            m_heard(line);
        }
        if (m_pending.size() > SingleInstance::kMaxMessageBytes)
            close();
    }

    void closeSocket()
    {
        if (m_fd < 0)
            return;
        m_readable->setEnabled(false);
        ::close(std::exchange(m_fd, -1));
    }

    void close()
    {
        closeSocket();
        deleteLater();
    }

    int m_fd;
    std::function<void(const QByteArray&)> m_heard;
    QSocketNotifier* m_readable = nullptr;
    QByteArray m_pending;
};

} // namespace

SingleInstance::SingleInstance(QString folder, QString name, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)), m_name(std::move(name))
{
}

SingleInstance::~SingleInstance()
{
    if (m_listener >= 0) {
        ::close(m_listener);
        // Removed before the lock goes, so the next holder never finds a socket nobody answers on.
        ::unlink(QFile::encodeName(socketPath()).constData());
    }
    if (m_lock)
        m_lock->unlock();
    if (m_settingsLock >= 0)
        ::close(m_settingsLock);
}

QString SingleInstance::defaultUserRuntimeRoot()
{
    const QString overridden = qEnvironmentVariable("TESSARINE_USER_RUNTIME_ROOT");
    return overridden.isEmpty() ? QStringLiteral("/run/user") : overridden;
}

QString SingleInstance::runtimeFolder(const QString& userRuntimeRoot)
{
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QDir::isAbsolutePath(runtime)) {
        const QString sessions = userRuntimeRoot + u'/' + QString::number(::getuid());
        struct stat info {};
        if (::lstat(QFile::encodeName(sessions).constData(), &info) == 0)
            runtime = sessions;
    }
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && ensurePrivateFolder(runtime, false)) {
        const QString folder = runtime + QStringLiteral("/vantorel.Tessarine");
        if (ensurePrivateFolder(folder))
            return folder;
    }
    const QString fallback = QStringLiteral("%1/tessarine-%2").arg(QDir::tempPath()).arg(::getuid());
    return ensurePrivateFolder(fallback) ? fallback : QString();
}

bool SingleInstance::lockSettings()
{
    if (m_settingsLockPath.isEmpty() || m_settingsLock >= 0)
        return true;
    const QString folder = QFileInfo(m_settingsLockPath).absolutePath();
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder))
            return true;
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const int fd = ::open(QFile::encodeName(m_settingsLockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) {
        qCWarning(lcInstance, "Cannot open the settings lock %s: %s", qPrintable(m_settingsLockPath),
                  std::strerror(errno));
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_settingsLock = fd;
        return true;
    }
    const int error = errno;
    ::close(fd);
    // A file system without locks (some network mounts) must not keep the program from starting.
    if (error != EWOULDBLOCK) {
        qCWarning(lcInstance, "Cannot lock %s: %s", qPrintable(m_settingsLockPath), std::strerror(error));
        return true;
    }
    return false;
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
        return m_role = lockSettings() ? Role::Unguarded : Role::Elsewhere;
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
        return m_role = lockSettings() ? Role::Unguarded : Role::Elsewhere;
    }
    if (!lockSettings()) {
        m_lock->unlock();
        m_lock.reset();
        return m_role = Role::Elsewhere;
    }

    if (!listen())
        qCWarning(lcInstance, "Could not listen for other instances: %s", std::strerror(errno));
    return m_role = Role::Primary;
}

bool SingleInstance::listen()
{
    const auto address = socketAddress(socketPath());
    if (!address) {
        errno = ENAMETOOLONG;
        return false;
    }
    // Holding the lock means any socket file left here belongs to a process that is gone.
    ::unlink(address->sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0;
    // The folder is private already; the socket is for this user alone as well.
    if (bound)
        ::chmod(address->sun_path, 0600);
    if (!bound || ::listen(fd, 16) != 0) {
        const int failure = errno;
        ::close(fd);
        errno = failure;
        return false;
    }
    m_listener = fd;
    m_listening = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_listening, &QSocketNotifier::activated, this, &SingleInstance::onNewConnection);
    return true;
}

void SingleInstance::onNewConnection()
{
    for (;;) {
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        new InstanceConnection(client, *this, [this](const QByteArray& line) { emit messageReceived(line); });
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
    const auto address = socketAddress(socketPath());
    if (!address)
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Not blocking: a primary whose queue is full must not hold this start past the deadline.
        const UniqueDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (socket.get() < 0)
            return false;
        if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) {
            const QByteArray line = message + '\n';
            qsizetype sent = 0;
            while (sent < line.size()) {
                if (!waitOnSocket(socket.get(), POLLOUT, deadline))
                    return false;
                const ssize_t wrote = ::send(socket.get(), line.constData() + sent, size_t(line.size() - sent),
                                             MSG_DONTWAIT | MSG_NOSIGNAL);
                if (wrote < 0 && errno != EAGAIN && errno != EINTR)
                    return false;
                sent += std::max<ssize_t>(wrote, 0);
            }
            // The primary answers once it has taken the message, so the caller may exit right after.
            QByteArray answer;
            while (!answer.contains('\n')) {
                if (answer.size() > 64 || !waitOnSocket(socket.get(), POLLIN, deadline))
                    return false;
                char chunk[64];
                const ssize_t got = ::recv(socket.get(), chunk, sizeof chunk, MSG_DONTWAIT);
                if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
                    return false;
                answer.append(chunk, std::max<ssize_t>(got, 0));
            }
            return answer.left(answer.indexOf('\n')).trimmed() == "ok";
        }
        if (deadline.hasExpired() || !primaryAlive())
            return false;
        QThread::msleep(std::min<qint64>(kRetryPauseMs, deadline.remainingTime()));
    }
}

} // namespace tessarine::platform

#include "moc_SingleInstance.cpp"
