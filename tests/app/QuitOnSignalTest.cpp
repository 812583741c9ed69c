#include "platform/defaults/FilePreferencesStorage.h"
#include "support/OutsidePrograms.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// SIGTERM ends the program within 3 s whatever its main thread is doing: an orderly quit when the main
// loop runs, the watchdog when it is stuck or when leaving waits on a pool that never finishes. A job on
// the program's own pool ends before the application goes (it would crash using it), is told to stop
// when it can be, and is left behind, the process ending at once, when it is stuck.
TEST(QuitOnSignal, SigtermEndsTheProgramWithinThreeSecondsWhateverItIsDoing)
{
    struct Case {
        const char* mode;
        QProcess::ExitStatus status;
        int code;
        const char* jobSays = "";
    };
    const Case cases[] = {
        {"idle", QProcess::NormalExit, 0},
        {"slow-worker", QProcess::NormalExit, 0, "job ended before the application\n"},
        {"long-worker", QProcess::NormalExit, 0, "job stopped\n"},
        {"stuck-worker", QProcess::NormalExit, 0},
        {"busy-main-thread", QProcess::CrashExit, SIGTERM},
        {"stuck-global-pool", QProcess::CrashExit, SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        QProcess probe;
        probe.start(QStringLiteral(TESSARINE_QUIT_PROBE), {QString::fromLatin1(c.mode)});
        ASSERT_TRUE(probe.waitForStarted(tessarine::testing::kEventBoundMs));
        ASSERT_TRUE(probe.waitForReadyRead(tessarine::testing::kEventBoundMs));
        ASSERT_EQ(probe.readAllStandardOutput(), "ready\n");

        QElapsedTimer elapsed;
        elapsed.start();
        ::kill(static_cast<pid_t>(probe.processId()), SIGTERM);
        const bool ended = probe.waitForFinished(tessarine::testing::kEventBoundMs);
        const qint64 took = elapsed.elapsed();
        if (!ended)
            tessarine::testing::endProgram(probe);
        ASSERT_TRUE(ended) << "still running a minute after SIGTERM";
        EXPECT_LT(took, 3000);
        EXPECT_EQ(probe.exitStatus(), c.status);
        EXPECT_EQ(probe.exitCode(), c.code) << probe.readAllStandardError().toStdString();
        EXPECT_EQ(probe.readAllStandardOutput().toStdString(), c.jobSays);
    }
}

// A logout's SIGTERM while a large preferences file is still being written: the write ends and the
// change is on disk before the program does, however long past the quit's grace it takes.
TEST(QuitOnSignal, APreferencesWriteUnderWayAtSigtermEndsBeforeTheProgram)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("preferences.json"));
    QProcess probe;
    probe.start(QStringLiteral(TESSARINE_QUIT_PROBE), {QStringLiteral("slow-preferences-write"), file});
    ASSERT_TRUE(probe.waitForStarted(tessarine::testing::kEventBoundMs));
    ASSERT_TRUE(probe.waitForReadyRead(tessarine::testing::kEventBoundMs));
    ASSERT_EQ(probe.readAllStandardOutput(), "ready\n");

    ::kill(static_cast<pid_t>(probe.processId()), SIGTERM);
    const bool ended = probe.waitForFinished(60000);
    if (!ended)
        tessarine::testing::endProgram(probe);
    ASSERT_TRUE(ended) << "still running a minute after SIGTERM";
    // Past the quit's grace the watchdog may end it as soon as the write is done; only not before.
    const QVariantMap stored = tessarine::platform::FilePreferencesStorage(file).load();
    EXPECT_EQ(stored.value(QStringLiteral("quit.marker")).toString(), QStringLiteral("written"))
        << "ended before its write did: " << probe.readAllStandardError().toStdString();
}

} // namespace
