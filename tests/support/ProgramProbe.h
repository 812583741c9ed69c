#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

namespace tessarine::testing {

// Watches a running program from outside, the way a user notices a freeze: from a thread of its own it
// sends a line over the program's single-instance socket every `interval` and times the answer, which
// the program writes from its main thread. Alongside it samples the program's resident memory.
//
// The probe thread never touches Qt, so the test's own main thread stays free to serve what the
// program asks of it (a clipboard the test owns, a loopback server it runs).
class ProgramProbe {
public:
    // The longest own stall (Figures::longestOwnStall) a program test accepts: the freezes these tests
    // guard against lasted many seconds, and a stall counted from the main thread's own time does not
    // grow with the load other processes put on the machine.
    static constexpr std::chrono::seconds kFreezeBound{2};

    struct Figures {
        // The longest wait for an answer since the last reset, an unanswered ping still in flight
        // included, so a program frozen right now shows as frozen.
        std::chrono::milliseconds longestRoundTrip{0};
        // The same, less the time the program's main thread spent waiting for a CPU meanwhile: what the
        // main thread itself was busy or blocked for. On a loaded machine the round trip grows with
        // every other process; this figure does not.
        std::chrono::milliseconds longestOwnStall{0};
        int answered = 0;
        // Pings with no answer within the give-up time (each counts that whole time as a stall).
        int unanswered = 0;
        // Resident memory in KiB: at the last reset, the highest sample since, and the kernel's own
        // high-water mark for the whole life of the process.
        qint64 rssAtResetKiB = 0;
        qint64 peakRssKiB = 0;
        qint64 highWaterRssKiB = 0;
    };

    ProgramProbe(QString socketPath, qint64 pid, QByteArray message = QByteArrayLiteral("ping"),
                 std::chrono::milliseconds interval = std::chrono::milliseconds(50),
                 std::chrono::milliseconds giveUp = std::chrono::seconds(10));
    ~ProgramProbe();
    ProgramProbe(const ProgramProbe&) = delete;
    ProgramProbe& operator=(const ProgramProbe&) = delete;

    // True once a first answer came (the program listens and its main thread runs).
    bool hasAnswered() const { return m_firstAnswer.load(); }
    // Starts a new measuring period: stalls and memory are counted from now on.
    void reset();
    Figures figures() const;

    // Resident memory of a process, in KiB, from /proc/<pid>/status ("VmRSS" or "VmHWM"); none when
    // the process is gone.
    static std::optional<qint64> residentKiB(qint64 pid, const char* field = "VmRSS");
    // The time a thread has spent runnable but waiting for a CPU, from /proc/<pid>/task/<tid>/schedstat;
    // none when the kernel does not keep it or the thread is gone.
    static std::optional<std::chrono::nanoseconds> waitedForCpu(qint64 pid, qint64 tid);

private:
    void run();
    struct Ping {
        std::chrono::milliseconds roundTrip;
        std::chrono::milliseconds ownStall;
    };
    // The time to an answer, or none when the socket is not there or refused the connection.
    std::optional<Ping> pingOnce();
    // The round trip since `since`, less the main thread's wait for a CPU since `cpuWaitAtStart`.
    std::chrono::milliseconds ownStallSince(std::chrono::steady_clock::time_point since,
                                            std::optional<std::chrono::nanoseconds> cpuWaitAtStart) const;

    const QByteArray m_socketPath;
    const qint64 m_pid;
    const QByteArray m_message;
    const std::chrono::milliseconds m_interval;
    const std::chrono::milliseconds m_giveUp;

    std::atomic_bool m_stop{false};
    std::atomic_bool m_firstAnswer{false};
    mutable std::mutex m_mutex;
    Figures m_figures;
    std::optional<std::chrono::steady_clock::time_point> m_inFlightSince;
    std::optional<std::chrono::nanoseconds> m_inFlightCpuWait;
    std::thread m_thread;
};

} // namespace tessarine::testing
