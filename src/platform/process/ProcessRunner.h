#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QObject;
class QThreadPool;

namespace tessarine::platform {

// Ends a run from another thread: the child's process group is asked to stop (SIGTERM, so a program
// like git removes its lock files), and killed when it has not gone a few seconds later, whether or
// not the child itself has gone by then (a hook that ignores SIGTERM outlives the git that ran it). A handle
// cancelled before the run starts ends it as soon as it has started. One handle may serve several
// runs one after another; cancelling it ends the one under way and every later one.
class ProcessCancel {
public:
    static std::shared_ptr<ProcessCancel> make() { return std::make_shared<ProcessCancel>(); }

    void cancel();
    bool isCancelled() const;

    // The runner's side: the child that a cancel reaches, and none once it has been reaped.
    void attach(qint64 pid);
    void detach();

private:
    mutable std::mutex m_mutex;
    bool m_cancelled = false;
    qint64 m_pid = 0;
};

// How much of one output of a child is kept, however much it writes: its first `head` bytes and its
// last `tail` bytes. What lies between is read and dropped as it arrives, counted, and named by one
// line in the kept bytes ("[52428800 bytes left out]"), so a child that prints megabytes costs this
// much memory and no more.
struct ProcessOutputKeep {
    qsizetype head = 16 * 1024;
    qsizetype tail = 48 * 1024;
};

// The reader's side of one output: bytes are appended as they arrive and only what `keep` says
// stays. Every reader of a child's output keeps it through one of these.
class BoundedOutput {
public:
    explicit BoundedOutput(ProcessOutputKeep keep = {}) : m_keep(keep) {}
    void append(const char* data, qsizetype size);
    void append(const QByteArray& bytes) { append(bytes.constData(), bytes.size()); }
    // How many bytes came in all, and how many of them are not kept.
    qint64 total() const { return m_total; }
    qint64 leftOut() const;
    // The kept bytes: the head, then (when something was left out) the line naming what, then the tail.
    QByteArray kept() const;

private:
    ProcessOutputKeep m_keep;
    QByteArray m_head;
    QByteArray m_tail;
    qint64 m_total = 0;
};

// One run of a program: an argument list handed to the program itself (never to a shell), a working
// folder and an environment. Standard input is /dev/null unless bytes are given for it, so a child
// that asks for input gets end of file instead of waiting for a terminal.
struct ProcessRequest {
    QString program;
    QStringList arguments;
    QString workingDirectory;
    // None: the program's own environment, unchanged.
    std::optional<QProcessEnvironment> environment;
    // The run fails when the child has not exited by then; the child and everything it started are
    // killed.
    std::chrono::milliseconds timeout{std::chrono::seconds(30)};
    // Written to the child's standard input, which is then closed.
    std::optional<QByteArray> standardInput;
    // Lets another thread end the run early.
    std::shared_ptr<ProcessCancel> cancel;
    // What is kept of each output (a reader that parses the output whole raises it, and treats a run
    // whose output was cut as failed).
    ProcessOutputKeep keepStandardOutput{};
    ProcessOutputKeep keepStandardError{};
};

struct ProcessResult {
    bool started = false;
    bool timedOut = false;
    // Ended by a signal rather than by exiting.
    bool crashed = false;
    // Ended through its ProcessCancel.
    bool cancelled = false;
    int exitCode = -1;
    // What the request's keeps held of each output (see ProcessOutputKeep).
    QByteArray standardOutput;
    QByteArray standardError;
    // How many bytes of each output were read and not kept; 0 when it is whole.
    qint64 standardOutputLeftOut = 0;
    qint64 standardErrorLeftOut = 0;
    // Why the child could not be started; empty otherwise.
    QString errorString;

    bool exitedNormally() const { return started && !timedOut && !crashed && !cancelled; }
    bool succeeded() const { return exitedNormally() && exitCode == 0; }
};

// Runs child programs. Both outputs are read while the child runs, a pipe's worth at a time, into
// bounded keeps, so a child that writes more than a pipe holds never stalls and one that writes
// gigabytes costs no more memory than its keeps; each run is bounded by its timeout.
class ProcessRunner {
public:
    // Blocks the calling thread (any thread) until the child has exited or was killed.
    static ProcessResult run(const ProcessRequest& request);

    // Runs on `pool` (the program's worker pool when null) and hands the result to `done` on the main thread,
    // where `context` lives. Nothing is delivered when `context` is gone by then.
    static void runAsync(ProcessRequest request, QObject* context, std::function<void(const ProcessResult&)> done,
                         QThreadPool* pool = nullptr);

    // Ends every run under way, as the program leaves: each child's group is asked to stop, and what
    // is left of them after `grace` is killed, so nothing the program started outlives it. Returns once
    // they are gone or killed; the runs themselves then end as their children have.
    static void endAll(std::chrono::milliseconds grace);
};

} // namespace tessarine::platform
