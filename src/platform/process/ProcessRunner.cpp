#include "platform/process/ProcessRunner.h"

#include "platform/work/WorkerPool.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QPointer>
#include <QProcess>
#include <QThreadPool>

#include <csignal>
#include <optional>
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

// How long a cancelled child may take over its clean-up before it is killed.
constexpr qint64 kCancelGraceMs = 3000;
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

ProcessResult ProcessRunner::run(const ProcessRequest& request)
{
    ProcessResult result;
    if (request.cancel && request.cancel->isCancelled()) {
        result.cancelled = true;
        return result;
    }
    QProcess process;
    process.setProgram(request.program);
    process.setArguments(request.arguments);
    if (!request.workingDirectory.isEmpty())
        process.setWorkingDirectory(request.workingDirectory);
    if (request.environment)
        process.setProcessEnvironment(*request.environment);
    if (!request.standardInput)
        process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setChildProcessModifier([] { ::setpgid(0, 0); });

    process.start();
    if (!process.waitForStarted(-1)) {
        result.errorString = process.errorString();
        return result;
    }
    result.started = true;
    ProcessCancel* const cancel = request.cancel.get();
    if (cancel)
        cancel->attach(process.processId());
    if (request.standardInput) {
        process.write(*request.standardInput);
        process.closeWriteChannel();
    }

    // waitForFinished reads both pipes (and writes the input) while it waits; the deadline covers the
    // whole run. A run that can be cancelled wakes now and then to see whether it was.
    const QDeadlineTimer deadline(request.timeout);
    std::optional<QDeadlineTimer> killAfter;
    while (process.state() != QProcess::NotRunning) {
        if (cancel && cancel->isCancelled()) {
            result.cancelled = true;
            if (!killAfter)
                killAfter = QDeadlineTimer(kCancelGraceMs);
            if (killAfter->hasExpired()) {
                killGroup(process);
                process.waitForFinished(-1);
                break;
            }
        }
        const qint64 left = deadline.remainingTime();
        if (left == 0) {
            result.timedOut = !result.cancelled;
            killGroup(process);
            process.waitForFinished(-1);
            break;
        }
        qint64 slice = left < 0 ? qint64(1000) * 60 * 60 : std::min<qint64>(left, qint64(1000) * 60 * 60);
        if (cancel)
            slice = std::min<qint64>(slice, kCancelCheckMs);
        process.waitForFinished(int(slice));
    }
    if (cancel) {
        cancel->detach();
        // A cancel that came while the child was ending still counts when the child did not succeed.
        if (cancel->isCancelled() && !(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0))
            result.cancelled = true;
    }
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    result.crashed = !result.timedOut && !result.cancelled && process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    return result;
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
