#include "platform/process/ProcessRunner.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <csignal>

using tessarine::platform::ProcessRequest;
using tessarine::platform::ProcessResult;
using tessarine::platform::ProcessRunner;
using namespace std::chrono_literals;

namespace {

ProcessRequest shell(const QString& script, std::chrono::milliseconds timeout = 10s)
{
    // The tests drive /bin/sh on purpose: the runner itself never involves a shell.
    ProcessRequest request;
    request.program = QStringLiteral("/bin/sh");
    request.arguments = {QStringLiteral("-c"), script};
    request.timeout = timeout;
    return request;
}

bool processAlive(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0;
}

// The process whose id a child wrote to `pidFile` has gone (or goes within seconds: the kill is
// delivered at once, the kernel may need a moment to reap).
::testing::AssertionResult endsSoon(const QString& pidFile)
{
    QFile file(pidFile);
    if (!file.open(QIODevice::ReadOnly))
        return ::testing::AssertionFailure() << "no process id was written";
    const qint64 pid = file.readAll().trimmed().toLongLong();
    if (pid <= 0)
        return ::testing::AssertionFailure() << "no process id was written";
    QDeadlineTimer deadline(5000);
    while (processAlive(pid) && !deadline.hasExpired())
        QThread::msleep(20);
    if (processAlive(pid))
        return ::testing::AssertionFailure() << "process " << pid << " still runs";
    return ::testing::AssertionSuccess();
}

TEST(ProcessRunner, ReadsBothOutputsAndTheExitStatus)
{
    const ProcessResult result = ProcessRunner::run(shell(QStringLiteral("printf out; printf err >&2; exit 3")));
    EXPECT_TRUE(result.started);
    EXPECT_FALSE(result.timedOut);
    EXPECT_TRUE(result.exitedNormally());
    EXPECT_FALSE(result.succeeded());
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.standardOutput, "out");
    EXPECT_EQ(result.standardError, "err");
}

TEST(ProcessRunner, OutputsBeyondAPipeBufferOnBothChannelsNeverStall)
{
    // Two megabytes on each channel, interleaved: a runner reading only one pipe, or only at the end,
    // would deadlock here.
    const ProcessResult result = ProcessRunner::run(shell(
        QStringLiteral("head -c 2097152 /dev/zero | tr '\\0' o & head -c 2097152 /dev/zero | tr '\\0' e >&2; wait")));
    ASSERT_TRUE(result.succeeded()) << result.standardError.left(200).toStdString();
    EXPECT_EQ(result.standardOutput.size(), 2097152);
    EXPECT_EQ(result.standardError.size(), 2097152);
}

TEST(ProcessRunner, StandardInputIsEmpty)
{
    // `cat` with no file reads standard input: it ends at once instead of waiting for a terminal.
    ProcessRequest request;
    request.program = QStringLiteral("cat");
    request.timeout = 5s;
    const ProcessResult result = ProcessRunner::run(request);
    EXPECT_TRUE(result.succeeded());
    EXPECT_TRUE(result.standardOutput.isEmpty());
}

TEST(ProcessRunner, RunsInTheFolderWithTheEnvironmentGiven)
{
    tessarine::testing::TempHome home;
    ProcessRequest request = shell(QStringLiteral("pwd; printf '%s' \"$RUNNER_PROBE\""));
    request.workingDirectory = home.path();
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("RUNNER_PROBE"), QStringLiteral("probe value"));
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    request.environment = environment;
    const ProcessResult result = ProcessRunner::run(request);
    ASSERT_TRUE(result.succeeded());
    EXPECT_EQ(result.standardOutput, home.path().toUtf8() + "\nprobe value");
}

TEST(ProcessRunner, AProgramThatCannotStartFailsWithAReason)
{
    ProcessRequest request;
    request.program = QStringLiteral("/nonexistent/tessarine-no-such-program");
    const ProcessResult result = ProcessRunner::run(request);
    EXPECT_FALSE(result.started);
    EXPECT_FALSE(result.succeeded());
    EXPECT_FALSE(result.errorString.isEmpty());
}

TEST(ProcessRunner, TimeoutKillsTheChildAndWhatItStarted)
{
    tessarine::testing::TempHome home;
    const QString pidFile = home.file(QStringLiteral("grandchild.pid"));
    // The grandchild writes its id and would live for a minute. The file appears only once it holds the
    // id; the time allowed is long enough for a loaded machine to get that far.
    ProcessRequest request =
        shell(QStringLiteral("sleep 60 & echo $! > '%1.part' && mv '%1.part' '%1'; wait").arg(pidFile), 3s);
    QElapsedTimer elapsed;
    elapsed.start();
    const ProcessResult result = ProcessRunner::run(request);
    EXPECT_LT(elapsed.elapsed(), 20000);
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.timedOut);
    EXPECT_FALSE(result.succeeded());
    EXPECT_TRUE(endsSoon(pidFile)) << "the grandchild";
}

TEST(ProcessRunner, BytesGivenForStandardInputReachTheChildExactly)
{
    // Not text in any encoding: a Latin-1 name and a NUL, as git reads paths with --pathspec-file-nul.
    const QByteArray bytes("caf\xe9.txt\0b\xff", 11);
    ProcessRequest request;
    request.program = QStringLiteral("cat");
    request.standardInput = bytes;
    request.timeout = 5s;
    const ProcessResult result = ProcessRunner::run(request);
    ASSERT_TRUE(result.succeeded());
    EXPECT_EQ(result.standardOutput, bytes);
}

// A cancel from another thread ends the child and what it started, whether the child stops when asked
// (git does) or ignores the request and is killed after a grace period; a handle cancelled before the
// run starts nothing.
TEST(ProcessRunner, ACancelEndsTheChildAndWhatItStarted)
{
    struct Case {
        const char* name;
        QString script;
    };
    tessarine::testing::TempHome home;
    const QString pidFile = home.file(QStringLiteral("grandchild.pid"));
    const std::vector<Case> cases{
        // The file appears only once it holds the id, so the cancel never comes between the two.
        {"stops when asked", QStringLiteral("sleep 60 & echo $! > '%1.part' && mv '%1.part' '%1'; wait").arg(pidFile)},
        {"ignores the request",
         QStringLiteral("trap '' TERM; sleep 60 & echo $! > '%1.part' && mv '%1.part' '%1'; while :; do sleep 1; done")
             .arg(pidFile)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(pidFile);
        ProcessRequest request = shell(c.script, 120s);
        request.cancel = tessarine::platform::ProcessCancel::make();
        std::optional<ProcessResult> result;
        QThread* runner = QThread::create([&] { result = ProcessRunner::run(request); });
        runner->start();
        QDeadlineTimer started(20000);
        while (!QFile::exists(pidFile) && !started.hasExpired())
            QThread::msleep(20);
        ASSERT_TRUE(QFile::exists(pidFile));
        QElapsedTimer elapsed;
        elapsed.start();
        request.cancel->cancel();
        ASSERT_TRUE(runner->wait(30000)) << "the run did not end";
        delete runner;
        EXPECT_LT(elapsed.elapsed(), 30000);
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->started);
        EXPECT_TRUE(result->cancelled);
        EXPECT_FALSE(result->timedOut);
        EXPECT_FALSE(result->succeeded());
        EXPECT_TRUE(endsSoon(pidFile)) << "the grandchild";
    }

    ProcessRequest early = shell(QStringLiteral("echo ran > '%1'").arg(pidFile));
    QFile::remove(pidFile);
    early.cancel = tessarine::platform::ProcessCancel::make();
    early.cancel->cancel();
    const ProcessResult result = ProcessRunner::run(early);
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.started);
    EXPECT_FALSE(QFile::exists(pidFile));
}

TEST(ProcessRunner, AsyncResultArrivesOnTheMainThreadAndNotAfterItsContextIsGone)
{
    QObject context;
    std::optional<ProcessResult> received;
    QThread* deliveredOn = nullptr;
    ProcessRunner::runAsync(shell(QStringLiteral("printf done")), &context, [&](const ProcessResult& result) {
        received = result;
        deliveredOn = QThread::currentThread();
    });
    QDeadlineTimer deadline(10000);
    while (!received && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->standardOutput, "done");
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());

    bool calledAfterDeletion = false;
    auto* gone = new QObject;
    QThreadPool pool;
    ProcessRunner::runAsync(
        shell(QStringLiteral("true")), gone, [&](const ProcessResult&) { calledAfterDeletion = true; }, &pool);
    delete gone;
    pool.waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(calledAfterDeletion);
}

} // namespace
