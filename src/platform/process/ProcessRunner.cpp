#include "platform/process/ProcessRunner.h"

#include "platform/work/WorkerPool.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QPointer>
#include <QProcess>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <set>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tessarine::platform {

namespace {

// The child leads a process group of its own, so a timeout also ends what it started (git starts
// remote helpers, hooks and askpass programs).
void killGroup(QProcess& process)
{
    const qint64 pid = process.processId();
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
    process.kill();
}

// The process groups of the runs under way, for endAll().
std::mutex g_groupsMutex;
std::set<qint64> g_groups;

void registerGroup(qint64 group)
{
    const std::lock_guard lock(g_groupsMutex);
    g_groups.insert(group);
}

void forgetGroup(qint64 group)
{
    const std::lock_guard lock(g_groupsMutex);
    g_groups.erase(group);
}

// How long a cancelled child may take over its clean-up before it is killed.
constexpr qint64 kCancelGraceMs = 3000;
// How often the end of a stopped run looks whether the child's group has emptied.
constexpr int kGroupCheckMs = 20;

// After a stopped child has gone, what it started may still run in its group: a hook that ignores
// SIGTERM outlives a git that obeyed it. The group has until `killAt` to empty, then it is killed.
void endGroup(qint64 group, const QDeadlineTimer& killAt)
{
    if (group <= 0)
        return;
    while (::kill(-pid_t(group), 0) == 0) {
        if (killAt.hasExpired()) {
            ::kill(-pid_t(group), SIGKILL);
            return;
        }
        ::usleep(kGroupCheckMs * 1000);
    }
}
// How often a run that can be cancelled looks whether it was.
constexpr int kCancelCheckMs = 250;

} // namespace

void ProcessCancel::cancel()
{
    const std::lock_guard lock(m_mutex);
    m_cancelled = true;
    if (m_pid > 0)
        ::kill(-pid_t(m_pid), SIGTERM);
}

bool ProcessCancel::isCancelled() const
{
    const std::lock_guard lock(m_mutex);
    return m_cancelled;
}

void ProcessCancel::attach(qint64 pid)
{
    const std::lock_guard lock(m_mutex);
    m_pid = pid;
    if (m_cancelled && pid > 0)
        ::kill(-pid_t(pid), SIGTERM);
}

void ProcessCancel::detach()
{
    const std::lock_guard lock(m_mutex);
    m_pid = 0;
}

void BoundedOutput::append(const char* data, qsizetype size)
{
    if (size <= 0)
        return;
    m_total += size;
    if (const qsizetype room = m_keep.head - m_head.size(); room > 0) {
        const qsizetype taken = std::min(room, size);
        m_head.append(data, taken);
        data += taken;
        size -= taken;
    }
    if (size <= 0 || m_keep.tail <= 0)
        return;
    if (size >= m_keep.tail) {
        m_tail = QByteArray(data + size - m_keep.tail, m_keep.tail);
        return;
    }
    m_tail.append(data, size);
    // Dropped in steps, so that appending stays cheap: the tail holds at most twice what it keeps.
    if (m_tail.size() > 2 * m_keep.tail)
        m_tail.remove(0, m_tail.size() - m_keep.tail);
}

qint64 BoundedOutput::leftOut() const
{
    return m_total - m_head.size() - std::min<qint64>(m_tail.size(), std::max<qsizetype>(m_keep.tail, 0));
}

QByteArray BoundedOutput::kept() const
{
    const QByteArray tail = m_tail.size() > m_keep.tail ? m_tail.right(std::max<qsizetype>(m_keep.tail, 0)) : m_tail;
    const qint64 dropped = leftOut();
    if (dropped <= 0)
        return m_head + tail;
    return m_head + "\n[" + QByteArray::number(dropped) + " bytes left out]\n" + tail;
}

namespace {

// A descriptor above the standard three, closed on exec: the child gets only the copies made for it.
int highDescriptor(int fd)
{
    if (fd < 0 || fd > 2)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return moved;
}

struct Pipe {
    int read = -1;
    int write = -1;

    bool open()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        read = highDescriptor(fds[0]);
        write = highDescriptor(fds[1]);
        return read >= 0 && write >= 0;
    }
    static void close(int& fd)
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    void closeBoth()
    {
        close(read);
        close(write);
    }
};

void setNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Reads what the pipe holds now into `output`; false once the pipe has ended (every writer closed it).
bool readAvailable(int fd, BoundedOutput& output, qsizetype atMost = -1)
{
    std::array<char, 64 * 1024> buffer;
    while (atMost != 0) {
        const size_t wanted = atMost < 0 ? buffer.size() : std::min<size_t>(buffer.size(), size_t(atMost));
        const ssize_t n = ::read(fd, buffer.data(), wanted);
        if (n > 0) {
            output.append(buffer.data(), n);
            if (atMost > 0)
                atMost -= n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

// What the pipe holds at this moment, read once: after the child has gone, something it started may
// still hold the pipe and write on; the run does not wait for that.
void drainOnce(int fd, BoundedOutput& output)
{
    int available = 0;
    if (fd >= 0 && ::ioctl(fd, FIONREAD, &available) == 0 && available > 0)
        readAvailable(fd, output, available);
}

// A descriptor that becomes readable when the process ends; -1 where the kernel has none.
int openProcessDescriptor(qint64 pid)
{
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid_t(pid), 0);
    if (fd >= 0) {
        ::fcntl(int(fd), F_SETFD, FD_CLOEXEC);
        return int(fd);
    }
#else
    Q_UNUSED(pid);
#endif
    return -1;
}

// Without a process descriptor, how often the run looks whether the child has gone.
constexpr int kExitCheckMs = 20;

} // namespace

ProcessResult ProcessRunner::run(const ProcessRequest& request)
{
    ProcessResult result;
    if (request.cancel && request.cancel->isCancelled()) {
        result.cancelled = true;
        return result;
    }
    // The child's outputs are pipes of the runner's own, read here as they fill: the toolkit's reading
    // would keep all of both.
    Pipe out;
    Pipe err;
    Pipe in;
    const bool piped = out.open() && err.open() && (request.standardInput ? in.open() : true);
    if (!request.standardInput)
        in.read = highDescriptor(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (!piped || in.read < 0) {
        result.errorString = QString::fromLocal8Bit(std::strerror(errno));
        out.closeBoth();
        err.closeBoth();
        in.closeBoth();
        return result;
    }

    QProcess process;
    process.setProgram(request.program);
    process.setArguments(request.arguments);
    if (!request.workingDirectory.isEmpty())
        process.setWorkingDirectory(request.workingDirectory);
    if (request.environment)
        process.setProcessEnvironment(*request.environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    const int childIn = in.read;
    const int childOut = out.write;
    const int childErr = err.write;
    // After the fork, before the program runs: its own process group, and the runner's pipes in place of
    // the three standard descriptors (dup2 leaves the copies open across exec, the originals close).
    process.setChildProcessModifier([childIn, childOut, childErr] {
        ::setpgid(0, 0);
        ::dup2(childIn, STDIN_FILENO);
        ::dup2(childOut, STDOUT_FILENO);
        ::dup2(childErr, STDERR_FILENO);
    });

    process.start();
    const bool started = process.waitForStarted(-1);
    // The child holds its copies; the runner keeps only its own ends, so an output ends when the
    // child and everything it started have closed it.
    Pipe::close(in.read);
    Pipe::close(out.write);
    Pipe::close(err.write);
    if (!started) {
        result.errorString = process.errorString();
        out.closeBoth();
        err.closeBoth();
        in.closeBoth();
        return result;
    }
    result.started = true;
    ProcessCancel* const cancel = request.cancel.get();
    if (cancel)
        cancel->attach(process.processId());

    BoundedOutput standardOutput(request.keepStandardOutput);
    BoundedOutput standardError(request.keepStandardError);
    setNonBlocking(out.read);
    setNonBlocking(err.read);
    QByteArray input = request.standardInput.value_or(QByteArray());
    qsizetype written = 0;
    if (in.write >= 0) {
        setNonBlocking(in.write);
        if (input.isEmpty())
            Pipe::close(in.write);
    }
    int exitFd = openProcessDescriptor(process.processId());

    const qint64 group = process.processId();
    registerGroup(group);
    const QDeadlineTimer deadline(request.timeout);
    std::optional<QDeadlineTimer> killAfter;
    bool exited = false;
    while (!exited) {
        if (cancel && cancel->isCancelled()) {
            result.cancelled = true;
            if (!killAfter)
                killAfter = QDeadlineTimer(kCancelGraceMs);
            if (killAfter->hasExpired()) {
                killGroup(process);
                break;
            }
        }
        const qint64 left = deadline.remainingTime();
        if (left == 0) {
            result.timedOut = !result.cancelled;
            killGroup(process);
            break;
        }
        qint64 slice = left < 0 ? qint64(60) * 60 * 1000 : left;
        if (cancel)
            slice = std::min<qint64>(slice, kCancelCheckMs);
        if (exitFd < 0)
            slice = std::min<qint64>(slice, kExitCheckMs);

        std::array<pollfd, 4> fds{};
        nfds_t count = 0;
        const auto watch = [&](int fd, short events) {
            if (fd >= 0)
                fds[count++] = pollfd{fd, events, 0};
        };
        watch(out.read, POLLIN);
        watch(err.read, POLLIN);
        watch(in.write, POLLOUT);
        watch(exitFd, POLLIN);
        if (::poll(fds.data(), count, count > 0 ? int(slice) : int(std::min<qint64>(slice, kExitCheckMs))) < 0
            && errno != EINTR)
            break;
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0)
                continue;
            if (fds[i].fd == out.read && !readAvailable(out.read, standardOutput))
                Pipe::close(out.read);
            else if (fds[i].fd == err.read && !readAvailable(err.read, standardError))
                Pipe::close(err.read);
            else if (fds[i].fd == in.write) {
                const ssize_t n = ::write(in.write, input.constData() + written, size_t(input.size() - written));
                if (n > 0)
                    written += n;
                // A child that closed its input (or wrote its answer without reading) is not waited for.
                if (written >= input.size() || (n < 0 && errno != EAGAIN && errno != EINTR))
                    Pipe::close(in.write);
            } else if (fds[i].fd == exitFd) {
                exited = true;
            }
        }
        if (exitFd < 0 && !exited)
            exited = process.waitForFinished(0);
    }
    if (exited) {
        drainOnce(out.read, standardOutput);
        drainOnce(err.read, standardError);
    }
    Pipe::close(exitFd);
    out.closeBoth();
    err.closeBoth();
    in.closeBoth();
    process.waitForFinished(-1);
    // A run that was stopped leaves nothing behind; one that ended by itself keeps what it meant to
    // leave running.
    if (result.timedOut)
        endGroup(group, QDeadlineTimer(0));
    else if (result.cancelled || (cancel && cancel->isCancelled()))
        endGroup(group, killAfter.value_or(QDeadlineTimer(kCancelGraceMs)));
    forgetGroup(group);

    if (cancel) {
        cancel->detach();
        // A cancel that came while the child was ending still counts when the child did not succeed.
        if (cancel->isCancelled() && !(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0))
            result.cancelled = true;
    }
    result.standardOutput = standardOutput.kept();
    result.standardError = standardError.kept();
    result.standardOutputLeftOut = standardOutput.leftOut();
    result.standardErrorLeftOut = standardError.leftOut();
    result.crashed = !result.timedOut && !result.cancelled && process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    return result;
}

void ProcessRunner::endAll(std::chrono::milliseconds grace)
{
    std::set<qint64> groups;
    {
        const std::lock_guard lock(g_groupsMutex);
        groups = g_groups;
    }
    for (const qint64 group : groups)
        ::kill(-pid_t(group), SIGTERM);
    const QDeadlineTimer killAt(grace);
    for (const qint64 group : groups)
        endGroup(group, killAt);
}

void ProcessRunner::runAsync(ProcessRequest request, QObject* context, std::function<void(const ProcessResult&)> done,
                             QThreadPool* pool)
{
    QPointer<QObject> guard(context);
    (pool ? pool : &workerPool())->start([request = std::move(request), guard, done = std::move(done)] {
        ProcessResult result = run(request);
        // The application object outlives every context, so the hop is safe even when the context
        // has gone meanwhile; whether it has is only asked on the main thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done, result = std::move(result)] {
                if (guard && done)
                    done(result);
            },
            Qt::QueuedConnection);
    });
}

} // namespace tessarine::platform
