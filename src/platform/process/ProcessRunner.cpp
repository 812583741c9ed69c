#include "platform/process/ProcessRunner.h"

#include "platform/work/WorkerPool.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QPointer>
#include <QProcess>
#include <QThreadPool>

#include <csignal>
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

} // namespace

ProcessResult ProcessRunner::run(const ProcessRequest& request)
{
    ProcessResult result;
    QProcess process;
    process.setProgram(request.program);
    process.setArguments(request.arguments);
    if (!request.workingDirectory.isEmpty())
        process.setWorkingDirectory(request.workingDirectory);
    if (request.environment)
        process.setProcessEnvironment(*request.environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setChildProcessModifier([] { ::setpgid(0, 0); });

    process.start();
    if (!process.waitForStarted(-1)) {
        result.errorString = process.errorString();
        return result;
    }
    result.started = true;

    // waitForFinished reads both pipes while it waits; the deadline covers the whole run.
    const QDeadlineTimer deadline(request.timeout);
    while (process.state() != QProcess::NotRunning) {
        const qint64 left = deadline.remainingTime();
        if (left == 0) {
            result.timedOut = true;
            killGroup(process);
            process.waitForFinished(-1);
            break;
        }
        process.waitForFinished(left < 0 ? -1 : int(std::min<qint64>(left, 1000 * 60 * 60)));
    }
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    result.crashed = !result.timedOut && process.exitStatus() == QProcess::CrashExit;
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
