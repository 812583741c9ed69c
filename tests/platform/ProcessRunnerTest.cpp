#include "platform/process/OutputText.h"
#include "platform/process/ProcessRunner.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QObject>
#include <QRegularExpression>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <csignal>
#include <tuple>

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
    ProcessRequest request = shell(
        QStringLiteral("head -c 2097152 /dev/zero | tr '\\0' o & head -c 2097152 /dev/zero | tr '\\0' e >&2; wait"));
    // Kept whole here, to see that nothing was lost on the way.
    request.keepStandardOutput = {4 * 1024 * 1024, 0};
    request.keepStandardError = {4 * 1024 * 1024, 0};
    const ProcessResult result = ProcessRunner::run(request);
    ASSERT_TRUE(result.succeeded()) << result.standardError.left(200).toStdString();
    EXPECT_EQ(result.standardOutput, QByteArray(2097152, 'o'));
    EXPECT_EQ(result.standardError, QByteArray(2097152, 'e'));
    EXPECT_EQ(result.standardOutputLeftOut, 0);
    EXPECT_EQ(result.standardErrorLeftOut, 0);
}

// A child that prints far more than anyone reads (a hook printing tens of megabytes): each output is
// kept as its start and its end, the bytes between are counted and named, and the run ends as soon as
// the child does.
TEST(ProcessRunner, AFloodOfOutputIsKeptAsItsStartAndEnd)
{
    constexpr qint64 kFlood = 60LL * 1024 * 1024;
    const ProcessResult result = ProcessRunner::run(
        shell(QStringLiteral("printf BEGIN-OUT; printf BEGIN-ERR >&2; "
                             "head -c %1 /dev/zero | tr '\\0' o & head -c %1 /dev/zero | tr '\\0' e >&2; wait; "
                             "printf END-OUT; printf END-ERR >&2")
                  .arg(kFlood),
              60s));
    ASSERT_TRUE(result.succeeded());
    const tessarine::platform::ProcessOutputKeep keep;
    for (const auto& [kept, leftOut, begin, end] : {std::tuple{result.standardOutput, result.standardOutputLeftOut,
                                                               QByteArray("BEGIN-OUT"), QByteArray("END-OUT")},
                                                    std::tuple{result.standardError, result.standardErrorLeftOut,
                                                               QByteArray("BEGIN-ERR"), QByteArray("END-ERR")}}) {
        EXPECT_TRUE(kept.startsWith(begin));
        EXPECT_TRUE(kept.endsWith(end));
        EXPECT_EQ(leftOut, kFlood + begin.size() + end.size() - keep.head - keep.tail);
        EXPECT_TRUE(kept.contains("\n[" + QByteArray::number(leftOut) + " bytes left out]\n"));
        EXPECT_LE(kept.size(), keep.head + keep.tail + 64);
    }
}

// What a keep holds of a stream given in pieces of any size.
TEST(BoundedOutput, KeepsTheHeadAndTheTailOfWhatCameInAnyPieces)
{
    using tessarine::platform::BoundedOutput;
    struct Case {
        const char* name;
        tessarine::platform::ProcessOutputKeep keep;
        QList<QByteArray> pieces;
        QByteArray kept;
        qint64 leftOut;
    };
    const QList<Case> cases{
        {"fits whole", {4, 4}, {"abc", "def"}, "abcdef", 0},
        {"exactly full", {2, 2}, {"ab", "cd"}, "abcd", 0},
        {"one byte over", {2, 2}, {"abcde"}, "ab\n[1 bytes left out]\nde", 1},
        {"many small pieces", {1, 3}, {"a", "b", "c", "d", "e", "f", "g", "h"}, "a\n[4 bytes left out]\nfgh", 4},
        {"a piece larger than the tail", {1, 2}, {"a", "bcdefg", "h"}, "a\n[5 bytes left out]\ngh", 5},
        {"head only", {3, 0}, {"abcdef"}, "abc\n[3 bytes left out]\n", 3},
        {"tail only", {0, 3}, {"abcdef"}, "\n[3 bytes left out]\ndef", 3},
        {"nothing", {3, 3}, {}, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoundedOutput output(c.keep);
        qint64 total = 0;
        for (const QByteArray& piece : c.pieces) {
            output.append(piece);
            total += piece.size();
        }
        EXPECT_EQ(output.kept(), c.kept);
        EXPECT_EQ(output.leftOut(), c.leftOut);
        EXPECT_EQ(output.total(), total);
    }
}

// Colours, cursor moves, titles and links of a terminal are not text: what is shown keeps the words.
TEST(OutputText, TerminalControlsAreTakenOutAndTheWordsKept)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString shown;
    };
    const QList<Case> cases{
        {"colours", "\x1b[31mDENIED\x1b[0m", "DENIED"},
        {"bold and 256 colours", "\x1b[1;38;5;196mfile\x1b[22;39m ok", "file ok"},
        {"cursor and erase", "50%\x1b[K\r\x1b[2A100%", "50%\r100%"},
        {"a title, ended by a bell", "\x1b]0;hook\x07text", "text"},
        {"a link, ended by ST", "\x1b]8;;https://x/\x1b\\link\x1b]8;;\x1b\\", "link"},
        {"a character-set choice", "\x1b(Bplain", "plain"},
        {"8-bit introducer",
         "\xc2\x9b"
         "31mred",
         "red"},
        {"other controls",
         QByteArray("a\x07"
                    "b\x08"
                    "c\x00"
                    "d",
                    7),
         "abcd"},
        {"tabs and lines stay", "a\tb\nc\r\n", "a\tb\nc\r\n"},
        {"cut off at the end", "text\x1b[3", "text"},
        {"not UTF-8", "caf\xe9", QStringLiteral("caf\ufffd")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tessarine::platform::outputText(c.bytes), c.shown);
    }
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
        // git obeys and goes at once; the hook it ran ignores the request and would run on, orphaned.
        {"stops when asked, what it started does not",
         QStringLiteral("sh -c \"trap '' TERM; echo \\$\\$ > '%1.part' && mv '%1.part' '%1'; "
                        "while :; do sleep 1; done\" & wait")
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
        // The shell makes the file before it writes the id into it: a cancel in between would leave
        // no id to follow.
        QDeadlineTimer started(20000);
        while (QFileInfo(pidFile).size() == 0 && !started.hasExpired())
            QThread::msleep(20);
        ASSERT_GT(QFileInfo(pidFile).size(), 0);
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

// The program leaving ends every run under way, and what the runs started, also a child that ignores
// the request to stop: nothing outlives the program.
TEST(ProcessRunner, LeavingEndsEveryRunAndWhatItStarted)
{
    tessarine::testing::TempHome home;
    const QString pidFile = home.file(QStringLiteral("stubborn.pid"));
    ProcessRequest request =
        shell(QStringLiteral(
                  "sh -c \"trap '' TERM; echo \\$\\$ > '%1.part' && mv '%1.part' '%1'; while :; do sleep 1; done\" "
                  "& wait")
                  .arg(pidFile),
              120s);
    std::optional<ProcessResult> result;
    QThread* runner = QThread::create([&] { result = ProcessRunner::run(request); });
    runner->start();
    QDeadlineTimer started(20000);
    while (!QFileInfo::exists(pidFile) && !started.hasExpired())
        QThread::msleep(20);
    ASSERT_TRUE(QFileInfo::exists(pidFile));
    ProcessRunner::endAll(500ms);
    EXPECT_TRUE(endsSoon(pidFile)) << "the child that ignored the request";
    ASSERT_TRUE(runner->wait(30000)) << "the run did not end";
    delete runner;
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->succeeded());

    // Runs started afterwards run as before.
    EXPECT_TRUE(ProcessRunner::run(shell(QStringLiteral("true"))).succeeded());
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

// A child is started through the runner, which ends its whole group when the run is stopped, or is a
// program the user launched, which is meant to outlive this one. This walk over the sources names any
// other place that starts a process, unless it is listed here with why nothing it starts is left
// behind.
TEST(ProcessStarts, EveryChildIsStartedThroughTheRunnerOrLaunchedOnPurpose)
{
    // A QProcess made on the stack or the heap, the C library's ways to start a child, and the
    // toolkit's one-call starts.
    const QList<QRegularExpression> starters{
        QRegularExpression(
            QStringLiteral(R"(\bQProcess\s+\w+\s*[;({]|new\s+QProcess\b|QProcess::(startDetached|execute)\b)")),
        QRegularExpression(
            QStringLiteral(R"((^|[^\w:])(::|std::)(v?fork|system|popen|exec[lv]p?e?)\s*\(|\bposix_spawnp?\s*\()")),
    };
    const QMap<QString, QString> allowed{
        {QStringLiteral("platform/process/ProcessRunner.cpp"),
         QStringLiteral("the runner: its child leads a group of its own, ended whole when the run is stopped")},
        {QStringLiteral("platform/workspace/DetachedProcess.cpp"),
         QStringLiteral("programs the user launches, in a session of their own, meant to outlive this one")},
        {QStringLiteral("platform/share/ShareTargets.cpp"),
         QStringLiteral("the desktop's mail composer, started for the user to write in")},
        {QStringLiteral("platform/process/KeptChild.cpp"),
         QStringLiteral("a watch (the settings monitor) that starts nothing itself; it is killed when its owner "
                        "lets it go, and signalled when the thread that started it ends with the program")},
    };
    const QDir src(QStringLiteral(TESSARINE_SOURCE_DIR));
    QStringList found;
    int walked = 0;
    QDirIterator files(src.path(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString relative = src.relativeFilePath(path);
        ++walked;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (const QRegularExpression& starter : starters) {
            const QRegularExpressionMatch match = starter.match(text);
            if (match.hasMatch() && !allowed.contains(relative))
                found.append(relative + QStringLiteral(": ") + match.captured(0).trimmed());
        }
    }
    EXPECT_GT(walked, 500) << "the walk found too few sources to be the program's";
    EXPECT_TRUE(found.isEmpty()) << "start these through platform::ProcessRunner, whose stop ends the child's "
                                    "whole group:\n"
                                 << found.join(u'\n').toStdString();
}

// What another program prints is read through the runner's bounded keeps. A direct read of a child's
// whole output elsewhere keeps all of it, on whichever thread asked: this walk over the sources names
// any such place, unless it is listed here with why it is bounded already.
TEST(ProcessOutputReaders, EveryChildsOutputIsReadThroughTheBoundedKeeps)
{
    const QStringList readers{QStringLiteral("readAllStandardOutput("), QStringLiteral("readAllStandardError("),
                              QStringLiteral("waitForReadyRead(")};
    const QMap<QString, QString> allowed{
        {QStringLiteral("platform/process/KeptChild.cpp"),
         QStringLiteral("a watch's lines are taken and dropped as each arrives, its errors go to /dev/null")},
    };
    const QDir src(QStringLiteral(TESSARINE_SOURCE_DIR));
    QStringList found;
    int walked = 0;
    QDirIterator files(src.path(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString relative = src.relativeFilePath(path);
        ++walked;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (const QString& reader : readers) {
            if (text.contains(reader) && !allowed.contains(relative))
                found.append(relative + QStringLiteral(": ") + reader);
        }
    }
    EXPECT_GT(walked, 500) << "the walk found too few sources to be the program's";
    EXPECT_TRUE(found.isEmpty()) << "run these through platform::ProcessRunner, which keeps a bounded head and "
                                    "tail of each output:\n"
                                 << found.join(u'\n').toStdString();
}

} // namespace
