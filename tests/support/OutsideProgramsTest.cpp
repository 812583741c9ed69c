#include "support/OutsidePrograms.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tessarine::testing;

namespace {

// The helper below learns from these how to end and where to write what it started.
constexpr char kEndAs[] = "TESSARINE_KIT_TEST_END_AS";
constexpr char kPidFile[] = "TESSARINE_KIT_TEST_PID_FILE";

// Whether `pid` is still one of the `sleep 600` the helper started (a zombie or a reused id is not).
bool stillSleeping(const QByteArray& pid)
{
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(QString::fromLatin1(pid)));
    QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
    if (!commandLine.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray state = stat.readAll();
    const qsizetype close = state.lastIndexOf(')');
    const QList<QByteArray> arguments = commandLine.readAll().split('\0');
    return arguments.size() >= 2 && arguments.at(0).endsWith("sleep") && arguments.at(1) == "600" && close >= 0
           && state.mid(close + 2, 1) != "Z";
}

void endLeftovers(const QList<QByteArray>& pids)
{
    for (const QByteArray& pid : pids) {
        if (stillSleeping(pid))
            ::kill(static_cast<pid_t>(pid.toInt()), SIGKILL);
    }
}

// Run only as a child of the test below (and skipped otherwise): starts a program it keeps and one that
// left it at once, as a daemon does, leaves in the temporary folder what a test's own clean-up cannot
// remove, writes the programs' process ids, and ends as it is told.
TEST(OutsideProgramsHelper, DISABLED_StartsProgramsAndEndsAsTold)
{
    const QByteArray endAs = qgetenv(kEndAs);
    if (endAs.isEmpty())
        GTEST_SKIP()
            << "run by OutsidePrograms.WhatATestProgramStartedOrLeftInTheTemporaryFolderGoesWithItHoweverItEnds";
    auto* kept = new QProcess; // never destroyed: its destructor would end it
    kept->start(QStringLiteral("sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(kept->waitForStarted(kEventBoundMs));
    QProcess daemonizer;
    daemonizer.start(QStringLiteral("sh"),
                     {QStringLiteral("-c"), QStringLiteral("sleep 600 >/dev/null 2>&1 & echo $!")});
    ASSERT_TRUE(daemonizer.waitForFinished(kEventBoundMs));
    const QByteArray temporary = QFile::encodeName(QDir::tempPath());
    for (const QByteArray& name : {temporary + "/caf\xe9.txt", temporary + "/shut/inside"}) {
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(name.left(name.lastIndexOf('/')))));
        const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << name.constData();
        ::close(fd);
    }
    ASSERT_EQ(::chmod((temporary + "/shut").constData(), 0), 0);
    const QByteArray keptPid = QByteArray::number(kept->processId());
    const QByteArray daemonPid = daemonizer.readAllStandardOutput().trimmed();
    // Written only once both are seen running, so that their absence later means they were ended.
    ASSERT_TRUE(waitUntil([&] { return stillSleeping(keptPid) && stillSleeping(daemonPid); }));
    QFile pids(qEnvironmentVariable(kPidFile));
    ASSERT_TRUE(pids.open(QIODevice::WriteOnly));
    pids.write(keptPid + '\n' + daemonPid + '\n');
    pids.close();
    if (endAs == "abort")
        std::abort();
    if (endAs == "kill")
        ::raise(SIGKILL);
    // "return": the test passes, and the program finds at its end what it left running.
}

// However a test program ends (an abort, SIGKILL from a runner past its time, or a normal end with a
// program left running), what it started ends too, a daemon that left its tree included, and what it
// left in the temporary folder goes; at a normal end the test program fails and names what it left.
TEST(OutsidePrograms, WhatATestProgramStartedOrLeftInTheTemporaryFolderGoesWithItHoweverItEnds)
{
    struct Case {
        const char* endAs;
        bool failsNamingIt;
    };
    for (const Case& c : {Case{"abort", false}, Case{"kill", false}, Case{"return", true}}) {
        SCOPED_TRACE(c.endAs);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QProcess helper;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kEndAs), QString::fromLatin1(c.endAs));
        environment.insert(QString::fromLatin1(kPidFile), dir.filePath(QStringLiteral("pids")));
        const QString temporary = dir.filePath(QStringLiteral("tmp"));
        ASSERT_TRUE(QDir().mkpath(temporary));
        environment.insert(QStringLiteral("TMPDIR"), temporary);
        helper.setProcessEnvironment(environment);
        helper.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=OutsideProgramsHelper.*"),
                                                               QStringLiteral("--gtest_also_run_disabled_tests")});
        // A normal end gives what is left some seconds to end by itself before it counts as left.
        ASSERT_TRUE(helper.waitForFinished(2 * kEventBoundMs));
        QFile pidFile(dir.filePath(QStringLiteral("pids")));
        ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly)) << helper.readAllStandardError().toStdString();
        const QList<QByteArray> pids = pidFile.readAll().trimmed().split('\n');
        ASSERT_EQ(pids.size(), 2);

        EXPECT_TRUE(waitUntil([&] { return !stillSleeping(pids.at(0)) && !stillSleeping(pids.at(1)); }))
            << "left running: " << pids.join(' ').toStdString();
        EXPECT_TRUE(waitUntil([&] {
            return QDir(temporary).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        })) << "left in the temporary folder: "
            << QDir(temporary)
                   .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                   .join(u' ')
                   .toStdString();
        const QString errors = QString::fromLocal8Bit(helper.readAllStandardError());
        if (c.failsNamingIt) {
            EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
            EXPECT_NE(helper.exitCode(), 0) << "a test program that leaves a program running fails";
            EXPECT_TRUE(errors.contains(QStringLiteral("left these outside programs running"))) << errors.toStdString();
            EXPECT_TRUE(errors.contains(
                QRegularExpression(QStringLiteral("\\b%1 \\S*sleep 600").arg(QString::fromLatin1(pids.at(0))))))
                << errors.toStdString();
        } else {
            EXPECT_EQ(helper.exitStatus(), QProcess::CrashExit);
        }
        endLeftovers(pids);
    }
}

// The launchers CTest puts tests in: killed outright (a runner past its time), they take what they
// started with them, the bus daemon, the X server and the window manager included.
TEST(OutsidePrograms, WhatALauncherStartedEndsWhenItIsKilled)
{
    struct Case {
        const char* launcher;
        QStringList runs; // what it starts besides the command
    };
    const Case cases[] = {{"run-dbus", {QStringLiteral("dbus-daemon")}},
                          {"run-x11", {QStringLiteral("Xvfb"), QStringLiteral("openbox")}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.launcher);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString pidFile = dir.filePath(QStringLiteral("pid"));
        QProcess run;
        // What the launcher keeps in a folder of its own is left there when it is killed: inside this one.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), dir.path());
        run.setProcessEnvironment(environment);
        run.start(QStringLiteral(TESSARINE_TEST_SUPPORT_DIR "/") + QString::fromLatin1(c.launcher),
                  {QStringLiteral("sh"), QStringLiteral("-c"),
                   QStringLiteral("echo $$ >'%1.part' && mv '%1.part' '%1' && exec sleep 600").arg(pidFile)});
        ASSERT_TRUE(run.waitForStarted(kEventBoundMs));
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(pidFile); })) << run.readAllStandardError().toStdString();
        QFile file(pidFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray command = file.readAll().trimmed();
        ASSERT_TRUE(waitUntil([&] { return stillSleeping(command); }));
        const std::vector<OutsideProcess> started = descendantsOf(static_cast<pid_t>(run.processId()));
        for (const QString& program : c.runs) {
            EXPECT_TRUE(std::any_of(started.begin(), started.end(), [&](const OutsideProcess& p) {
                return QString::fromStdString(p.commandLine).contains(program);
            })) << program.toStdString();
        }

        run.kill();
        ASSERT_TRUE(run.waitForFinished(kEventBoundMs));
        EXPECT_TRUE(waitUntil([&] { return std::none_of(started.begin(), started.end(), isRunning); }));
        endLeftovers({command});
    }
}

} // namespace
