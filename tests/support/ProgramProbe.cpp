/*
 * Measures how quickly a running program answers on its Unix socket and how much memory it holds,
 * from a thread of its own. Each round of run() opens a new connection through pingOnce(), sends
 * one line, waits for "ok", then samples the program's /proc entries. The thread and the callers
 * of reset() and figures() share the figures and the in-flight ping's start under m_mutex. Time
 * the program spent waiting for a CPU is subtracted to give its own stall, so a loaded machine is
 * told apart from a blocked program.
 */
#include "support/ProgramProbe.h"
#include "platform/files/UniqueDescriptor.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tessarine::testing {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// Waits for `events` on `fd` until `deadline`; false when the time ran out or the socket failed.
bool waitForProbeEvent(int fd, short events, Clock::time_point deadline)
{
    // The time left is worked out anew on each turn, so signals that interrupt poll() do not
    // stretch the deadline. Less than a whole millisecond left counts as none.
    for (;;) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left));
        // A hang-up counts as ready, so that the caller's next send() or recv() finds out how the
        // connection ended.
        if (ready > 0)
            return (entry.revents & events) != 0 || (entry.revents & POLLHUP) != 0;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

} // namespace

ProgramProbe::ProgramProbe(QString socketPath, qint64 pid, QByteArray message, milliseconds interval,
                           milliseconds giveUp)
    : m_socketPath(QFile::encodeName(socketPath))
    , m_pid(pid)
    , m_message(std::move(message) + '\n')
    , m_interval(interval)
    , m_giveUp(giveUp)
{
    m_figures.rssAtResetKiB = residentKiB(m_pid).value_or(0);
    // Started last, once the members it reads are set. The message already has its newline, so
    // callers pass it without one.
    m_thread = std::thread([this] { run(); });
}

ProgramProbe::~ProgramProbe()
{
    // Must come before join(). The thread looks at it at least every 10 ms between pings and about
    // every 100 ms while it waits for an answer.
    m_stop = true;
    m_thread.join();
}

void ProgramProbe::reset()
{
    std::lock_guard lock(m_mutex);
    const qint64 rss = residentKiB(m_pid).value_or(0);
    m_figures = Figures{};
    m_figures.rssAtResetKiB = rss;
    m_figures.peakRssKiB = rss;
    // The kernel's high-water mark covers the process's whole life, so a spike from before the
    // reset still shows here, while peakRssKiB starts again from the present size.
    m_figures.highWaterRssKiB = residentKiB(m_pid, "VmHWM").value_or(0);
    if (m_inFlightSince) {
        // While this ping stays in flight, figures() counts its wait from the reset, not from when
        // it was sent.
        m_inFlightSince = Clock::now();
        m_inFlightCpuWait = waitedForCpu(m_pid, m_pid);
    }
}

ProgramProbe::Figures ProgramProbe::figures() const
{
    std::lock_guard lock(m_mutex);
    Figures figures = m_figures;
    // An unanswered ping counts while it is still waiting: with the program frozen for 3 s, the
    // longest round trip already reads about 3000 ms. Only the returned copy is raised, not
    // m_figures.
    if (m_inFlightSince) {
        figures.longestRoundTrip = std::max(figures.longestRoundTrip,
                                            std::chrono::duration_cast<milliseconds>(Clock::now() - *m_inFlightSince));
        figures.longestOwnStall = std::max(figures.longestOwnStall, ownStallSince(*m_inFlightSince, m_inFlightCpuWait));
    }
    return figures;
}

std::optional<std::chrono::nanoseconds> ProgramProbe::waitedForCpu(qint64 pid, qint64 tid)
{
    // "<time on a CPU> <time waiting on a run queue> <time slices>", in nanoseconds.
    QFile schedstat(QStringLiteral("/proc/%1/task/%2/schedstat").arg(pid).arg(tid));
    if (!schedstat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> fields = schedstat.readAll().simplified().split(' ');
    // For "5000 7000 3" this gives 7000 ns. A missing second field fails the conversion and gives
    // nullopt, not zero.
    bool ok = false;
    const qint64 waited = fields.value(1).toLongLong(&ok);
    return ok ? std::optional(std::chrono::nanoseconds(waited)) : std::nullopt;
}

// Subtracts what the main thread (its id equals the process id) waited for a CPU. A round trip of
// 120 ms in which that wait grew from 30 to 80 ms leaves a stall of 70 ms.
milliseconds ProgramProbe::ownStallSince(Clock::time_point since,
                                         std::optional<std::chrono::nanoseconds> cpuWaitAtStart) const
{
    const auto roundTrip = Clock::now() - since;
    const std::optional<std::chrono::nanoseconds> cpuWaitNow = waitedForCpu(m_pid, m_pid);
    // Without the kernel's figures the whole round trip counts: never less than what is known.
    const auto waited = cpuWaitAtStart && cpuWaitNow ? *cpuWaitNow - *cpuWaitAtStart : std::chrono::nanoseconds(0);
    // The clock and the kernel's counter are read at slightly different moments, so the difference
    // could fall below zero.
    return std::chrono::duration_cast<milliseconds>(std::max<Clock::duration>(roundTrip - waited, Clock::duration(0)));
}

std::optional<qint64> ProgramProbe::residentKiB(qint64 pid, const char* field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            bool ok = false;
            // A line such as "VmHWM: 5120 kB" gives 5120. The colon in the prefix keeps a field
            // from matching a longer name that begins the same way.
            const qint64 value = line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok ? std::optional(value) : std::nullopt;
        }
    }
    return std::nullopt;
}

void ProgramProbe::run()
{
    while (!m_stop) {
        const auto started = Clock::now();
        const std::optional<Ping> ping = pingOnce();
        {
            std::lock_guard lock(m_mutex);
            // No ping means nothing was listening, which counts neither as answered nor as
            // unanswered; memory is sampled all the same.
            if (ping) {
                m_figures.longestRoundTrip = std::max(m_figures.longestRoundTrip, ping->roundTrip);
                m_figures.longestOwnStall = std::max(m_figures.longestOwnStall, ping->ownStall);
                // A failed ping carries exactly m_giveUp as its time, so this comparison sorts it
                // out; a real answer that took that long counts as unanswered too.
                if (ping->roundTrip < m_giveUp)
                    ++m_figures.answered;
                else
                    ++m_figures.unanswered;
            }
            if (const auto rss = residentKiB(m_pid)) {
                m_figures.peakRssKiB = std::max(m_figures.peakRssKiB, *rss);
                m_figures.highWaterRssKiB =
                    std::max(m_figures.highWaterRssKiB, residentKiB(m_pid, "VmHWM").value_or(0));
            }
        }
        // The interval runs from start to start: at 50 ms, a ping of 20 ms is followed by a pause
        // of 30 ms, and one of 80 ms by none.
        const auto next = started + m_interval;
        while (!m_stop && Clock::now() < next)
            std::this_thread::sleep_for(std::min<Clock::duration>(next - Clock::now(), milliseconds(10)));
    }
}

std::optional<ProgramProbe::Ping> ProgramProbe::pingOnce()
{
    const tessarine::platform::UniqueDescriptor socket(
        ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.get() < 0)
        return std::nullopt;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Leaves room for the terminating zero, which the zero-initialised address supplies; a longer
    // path would be written past the array.
    if (m_socketPath.size() >= static_cast<qsizetype>(sizeof(address.sun_path)))
        return std::nullopt;
    std::memcpy(address.sun_path, m_socketPath.constData(), static_cast<size_t>(m_socketPath.size()));

    const auto started = Clock::now();
    const std::optional<std::chrono::nanoseconds> cpuWaitAtStart = waitedForCpu(m_pid, m_pid);
    const auto deadline = started + m_giveUp;
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0
        && errno != EINPROGRESS && errno != EAGAIN)
        return std::nullopt; // not listening (yet, or any more): nothing to time
    {
        // Published only after connect(), so figures() does not count a program that is not
        // listening. The kernel queues the connection without the program's help, so a frozen
        // program is timed as well.
        std::lock_guard lock(m_mutex);
        m_inFlightSince = started;
        m_inFlightCpuWait = cpuWaitAtStart;
    }
    // Each return from here on goes through this, or m_inFlightSince would stay set and figures()
    // would report a wait that keeps growing. It takes m_mutex, so it must not be called with the
    // lock held.
    auto finish = [this, started, cpuWaitAtStart](bool answered) {
        std::lock_guard lock(m_mutex);
        m_inFlightSince.reset();
        if (!answered)
            return Ping{m_giveUp, m_giveUp};
        m_firstAnswer = true;
        return Ping{std::chrono::duration_cast<milliseconds>(Clock::now() - started),
                    ownStallSince(started, cpuWaitAtStart)};
    };

    qsizetype written = 0;
    while (written < m_message.size()) {
        if (!waitForProbeEvent(socket.get(), POLLOUT, deadline) || m_stop)
            return finish(false);
        // The socket does not block and may take only part of the message, hence the loop.
        // MSG_NOSIGNAL turns a closed peer into an error; SIGPIPE would by default end the test
        // program.
        const ssize_t n = ::send(socket.get(), m_message.constData() + written,
                                 static_cast<size_t>(m_message.size() - written), MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return finish(false);
        if (n > 0)
            written += n;
    }
    QByteArray answer;
    while (!answer.contains('\n')) {
        if (m_stop)
            return finish(false);
        // Short waits, so a probe stopped while the program is frozen does not hold the test up.
        if (!waitForProbeEvent(socket.get(), POLLIN, std::min(deadline, Clock::now() + milliseconds(100)))) {
            // A false result may only mean that the 100 ms slice is over; the ping is given up
            // once the real deadline has passed.
            if (Clock::now() >= deadline)
                return finish(false);
            continue;
        }
        char buffer[64];
        const ssize_t n = ::recv(socket.get(), buffer, sizeof(buffer), 0);
        if (n == 0)
            return finish(false); // closed without an answer
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            return finish(false);
        }
        answer.append(buffer, n);
    }
    // Any other line, even one that came quickly, counts as no answer and is charged the full
    // m_giveUp.
    return finish(answer.startsWith("ok\n"));
}

} // namespace tessarine::testing
