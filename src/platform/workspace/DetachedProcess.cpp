#include "platform/workspace/DetachedProcess.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QThreadPool>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tessarine::platform {

namespace {

// Only async-signal-safe calls happen between fork and exec: everything below is prepared first.
struct PreparedExec {
    std::string program;
    std::vector<std::string> argStorage;
    std::vector<std::string> envStorage;
    std::vector<char*> argv;
    std::vector<char*> envp;
    std::string workingDirectory;
    // Index into envStorage of the own-pid variable, or -1; its digits are written after the '='.
    int pidSlot = -1;
    size_t pidOffset = 0;
};

constexpr size_t kPidDigits = 20;

void writeAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        size -= static_cast<size_t>(n);
    }
}

bool readAll(int fd, void* data, size_t size)
{
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Every descriptor above 2 except `keep` is marked close-on-exec (the kernel call where there is one,
// else a loop bounded by the descriptor limit read before the fork).
void closeOnExecAbove2(int keep, long maxFd)
{
#ifdef SYS_close_range
    constexpr unsigned kCloexec = 1U << 2; // CLOSE_RANGE_CLOEXEC
    bool done = true;
    if (keep > 3 && ::syscall(SYS_close_range, 3U, static_cast<unsigned>(keep - 1), kCloexec) != 0)
        done = false;
    if (done && ::syscall(SYS_close_range, static_cast<unsigned>(keep + 1), ~0U, kCloexec) != 0)
        done = false;
    if (done)
        return;
#endif
    for (long fd = 3; fd < maxFd; ++fd) {
        if (fd != keep)
            ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    }
}

void formatPid(char* out, pid_t pid)
{
    char digits[kPidDigits];
    int n = 0;
    unsigned long value = static_cast<unsigned long>(pid);
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && n < static_cast<int>(kPidDigits));
    int i = 0;
    while (n > 0)
        out[i++] = digits[--n];
    out[i] = '\0';
}

} // namespace

int openJournalStream(const QString& identifier, const QString& socketPath)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    // Non-blocking while this program talks to it: a journal that does not answer costs nothing here.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    // Identifier, unit, priority (info), then no level prefix and no forwarding to syslog, kmsg or
    // the console.
    QByteArray name = identifier.toUtf8();
    name.replace('\n', ' ');
    const QByteArray header = name + "\n\n6\n0\n0\n0\n0\n";
    if (::send(fd, header.constData(), size_t(header.size()), MSG_NOSIGNAL) != header.size()) {
        ::close(fd);
        return -1;
    }
    ::shutdown(fd, SHUT_RD);
    // The program writes to it as to any pipe: waiting when the journal is behind.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::expected<qint64, int> startDetachedProcess(const DetachedProcessRequest& request)
{
    if (request.program.isEmpty() || !request.program.startsWith(QLatin1Char('/')))
        return std::unexpected(ENOENT);

    PreparedExec exec;
    exec.program = QFile::encodeName(request.program).toStdString();
    exec.argStorage.push_back(exec.program);
    for (const QString& arg : request.arguments)
        exec.argStorage.push_back(arg.toLocal8Bit().toStdString());
    QProcessEnvironment environment = request.environment;
    if (!request.ownPidVariable.isEmpty())
        environment.remove(request.ownPidVariable);
    for (const QString& key : environment.keys())
        exec.envStorage.push_back((key + QLatin1Char('=') + environment.value(key)).toLocal8Bit().toStdString());
    if (!request.ownPidVariable.isEmpty()) {
        std::string slot = request.ownPidVariable.toLocal8Bit().toStdString() + '=';
        exec.pidOffset = slot.size();
        slot.append(kPidDigits + 1, '\0');
        exec.pidSlot = static_cast<int>(exec.envStorage.size());
        exec.envStorage.push_back(std::move(slot));
    }
    for (auto& arg : exec.argStorage)
        exec.argv.push_back(arg.data());
    exec.argv.push_back(nullptr);
    for (auto& var : exec.envStorage)
        exec.envp.push_back(var.data());
    exec.envp.push_back(nullptr);
    exec.workingDirectory = QFile::encodeName(request.workingDirectory).toStdString();
    struct rlimit limit {};
    const long maxFd = (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
                           ? static_cast<long>(std::min<rlim_t>(limit.rlim_cur, 65536))
                           : 65536;

    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull < 0)
        return std::unexpected(errno);
    const int output = request.outputFd >= 0 ? request.outputFd : devNull;
    const int errorOutput = !request.errorFd ? output : *request.errorFd >= 0 ? *request.errorFd : devNull;

    // The grandchild reports its own pid, then either nothing (exec closed the pipe) or the exec errno;
    // the child in between writes only when it could not fork. One writer at a time, so the parent
    // never reads an errno that overtook the pid as part of the pid.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(devNull);
        return std::unexpected(error);
    }

    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        ::close(devNull);
        return std::unexpected(error);
    }
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild != 0) {
            if (grandchild < 0) {
                const int64_t value = -static_cast<int64_t>(errno);
                writeAll(report[1], &value, sizeof value);
            }
            ::_exit(0);
        }
        const int64_t self = static_cast<int64_t>(::getpid());
        writeAll(report[1], &self, sizeof self);
        // The started program gets a clean signal state, not this program's.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig = 1; sig < NSIG; ++sig)
            ::signal(sig, SIG_DFL);
        ::dup2(devNull, 0);
        ::dup2(output, 1);
        ::dup2(errorOutput, 2);
        closeOnExecAbove2(report[1], maxFd);
        if (exec.pidSlot >= 0)
            formatPid(exec.envStorage[static_cast<size_t>(exec.pidSlot)].data() + exec.pidOffset, ::getpid());
        if (!exec.workingDirectory.empty() && ::chdir(exec.workingDirectory.c_str()) != 0) {
            const int32_t error = errno;
            writeAll(report[1], &error, sizeof error);
            ::_exit(127);
        }
        ::execve(exec.program.c_str(), exec.argv.data(), exec.envp.data());
        const int32_t error = errno;
        writeAll(report[1], &error, sizeof error);
        ::_exit(127);
    }

    ::close(report[1]);
    ::close(devNull);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int64_t pid = 0;
    const bool gotPid = readAll(report[0], &pid, sizeof pid);
    int32_t execError = 0;
    const bool failed = gotPid && pid > 0 && readAll(report[0], &execError, sizeof execError);
    ::close(report[0]);
    if (!gotPid)
        return std::unexpected(ECHILD);
    if (pid < 0)
        return std::unexpected(static_cast<int>(-pid));
    if (failed)
        return std::unexpected(static_cast<int>(execError));
    return static_cast<qint64>(pid);
}

namespace {

// Its own thread, not the shared workers: a start that hangs on a stalled mount holds only the starts
// queued after it. Never destroyed: a start asked as the program leaves must not be waited for.
QThreadPool& launcher()
{
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(1);
        made->setObjectName(QStringLiteral("Launcher"));
        return made;
    }();
    return *pool;
}

void closeIfOpen(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

} // namespace

void startDetachedInBackground(DetachedProcessRequest request, QObject* context, DetachedStarted done)
{
    QPointer<QObject> guard(context);
    const bool guarded = context != nullptr;
    launcher().start([request = std::move(request), guard, guarded, done = std::move(done)]() mutable {
        if (!request.journalIdentifier.isEmpty()) {
            const int journal = openJournalStream(request.journalIdentifier, request.journalSocket);
            if (request.journalErrorsOnly)
                request.errorFd = journal;
            else
                request.outputFd = journal;
        }
        const auto started = startDetachedProcess(request);
        closeIfOpen(request.outputFd);
        if (request.errorFd && *request.errorFd != request.outputFd)
            closeIfOpen(*request.errorFd);
        QCoreApplication* app = QCoreApplication::instance();
        if (!done || !app)
            return;
        QMetaObject::invokeMethod(
            app,
            [guard, guarded, done = std::move(done), started] {
                if (!guarded || guard)
                    done(started);
            },
            Qt::QueuedConnection);
    });
}

bool waitForLaunches(std::chrono::milliseconds bound)
{
    return launcher().waitForDone(int(bound.count()));
}

} // namespace tessarine::platform
