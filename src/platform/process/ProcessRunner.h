#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class QObject;
class QThreadPool;

namespace tessarine::platform {

// One run of a program: an argument list handed to the program itself (never to a shell), a working
// folder and an environment. Standard input is /dev/null, so a child that asks for input gets end of
// file at once instead of waiting for a terminal.
struct ProcessRequest {
    QString program;
    QStringList arguments;
    QString workingDirectory;
    // None: the program's own environment, unchanged.
    std::optional<QProcessEnvironment> environment;
    // The run fails when the child has not exited by then; the child and everything it started are
    // killed.
    std::chrono::milliseconds timeout{std::chrono::seconds(30)};
};

struct ProcessResult {
    bool started = false;
    bool timedOut = false;
    // Ended by a signal rather than by exiting.
    bool crashed = false;
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
    // Why the child could not be started; empty otherwise.
    QString errorString;

    bool exitedNormally() const { return started && !timedOut && !crashed; }
    bool succeeded() const { return exitedNormally() && exitCode == 0; }
};

// Runs child programs. Both outputs are read while the child runs, so a child that writes more than a
// pipe holds never stalls, and each run is bounded by its timeout.
class ProcessRunner {
public:
    // Blocks the calling thread (any thread) until the child has exited or was killed.
    static ProcessResult run(const ProcessRequest& request);

    // Runs on `pool` (the program's worker pool when null) and hands the result to `done` on the main thread,
    // where `context` lives. Nothing is delivered when `context` is gone by then.
    static void runAsync(ProcessRequest request, QObject* context, std::function<void(const ProcessResult&)> done,
                         QThreadPool* pool = nullptr);
};

} // namespace tessarine::platform
