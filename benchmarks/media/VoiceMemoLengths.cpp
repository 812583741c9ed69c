// How much of a voice memo's sound is lost at its start and its end: memos recorded for a fixed time
// through the program's own recorder, on a PulseAudio server of this run's own whose microphone is a null
// source (real-time silence). No other recorder runs beside it: parecord on a null source writes more
// sound than the time it ran (about 4.9 s in 3 s), so it measures nothing here.
//
//   voice-memo-lengths [--seconds S] [--count N] [--load N]
//
// For each memo: the time between the two presses (wall), the recorder's clock when stopped (the sound
// that had reached it), and what the file holds. "kept after stop" is the sound heard before the stop
// press that reached the recorder only after it: what a recorder that closes the file at the press
// loses at the end. "lost" is wall minus file: what the memo misses of the time between the presses.
// Each round runs twice: pressed cold (the device opens at the press) and made ready first (as while
// the pointer rests on the item). --load N keeps N busy loops running during the second round (default:
// one per core). Prints one row per memo and a summary per round.

#include "widgets/media/VoiceMemoFile.h"
#include "widgets/media/VoiceMemoManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using namespace tessarine::widgets::media;

namespace {

void waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

struct Row {
    double wall = 0;
    double clockAtStop = 0;
    double file = 0;
};

Row recordOne(const QString& path, int lengthMs, bool ready)
{
    Row row;
    static const VoiceMemoBackends backends = systemVoiceMemoBackends();
    const std::unique_ptr<VoiceMemoRecorder> recorder = backends.makeRecorder();
    bool finished = false;
    QObject::connect(recorder.get(), &VoiceMemoRecorder::finished, [&] { finished = true; });
    if (ready) {
        recorder->prepare();
        waitFor([&] { return recorder->isPrepared(); }, 30000);
    }
    QElapsedTimer wall;
    wall.start();
    QString error;
    if (!recorder->record(path, &error)) {
        std::fprintf(stderr, "record failed: %s\n", qPrintable(error));
        return row;
    }
    while (wall.elapsed() < lengthMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    row.clockAtStop = recorder->currentTime();
    recorder->stop();
    row.wall = wall.elapsed() / 1000.0;
    waitFor([&] { return finished; }, 10000);
    if (const auto facts = readVoiceMemoFile(path))
        row.file = facts->durationSeconds;
    return row;
}

void printRound(const char* name, const std::vector<Row>& memo)
{
    std::printf("%s\n  %-4s %8s %14s %16s %10s %10s\n", name, "#", "wall s", "clock at stop", "kept after stop",
                "file s", "lost s");
    double worst = 0, total = 0, late = 0;
    for (size_t i = 0; i < memo.size(); ++i) {
        const double lost = memo[i].wall - memo[i].file;
        worst = std::max(worst, std::abs(lost));
        late = std::max(late, memo[i].file - memo[i].clockAtStop);
        total += lost;
        std::printf("  %-4zu %8.3f %14.3f %16.3f %10.3f %10.3f\n", i + 1, memo[i].wall, memo[i].clockAtStop,
                    memo[i].file - memo[i].clockAtStop, memo[i].file, lost);
    }
    std::printf("  lost: mean %.3f s, worst %.3f s; at most %.3f s heard before the stop came in after it\n\n",
                total / double(memo.size()), worst, late);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int seconds = 3;
    int count = 5;
    int load = QThread::idealThreadCount();
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--seconds"))
            seconds = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--count"))
            count = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--load"))
            load = args[i + 1].toInt();
    }

    QTemporaryDir dir;
    const QString socket = dir.filePath(QStringLiteral("pulse-native"));
    QProcess pulse;
    pulse.start(QStringLiteral("pulseaudio"),
                {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                 QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"), QStringLiteral("-F"),
                 QStringLiteral("/dev/null"),
                 QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + socket,
                 QStringLiteral("--load=module-null-source source_name=testmic")});
    if (!pulse.waitForStarted(5000)) {
        std::fprintf(stderr, "pulseaudio is not installed\n");
        return 1;
    }
    qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
    waitFor(
        [] {
            QProcess pactl;
            pactl.start(QStringLiteral("pactl"), {QStringLiteral("info")});
            return pactl.waitForFinished(10000) && pactl.exitCode() == 0;
        },
        60000);

    // The program makes the recorder's backends when the widget is on the strip, well before a first
    // press; so does this run, a few seconds ahead.
    const VoiceMemoBackends backends = systemVoiceMemoBackends();
    waitFor([] { return false; }, 3000);
    int made = 0;
    const auto round = [&](const QByteArray& name) {
        for (const bool ready : {false, true}) {
            std::vector<Row> memo;
            for (int i = 0; i < count; ++i)
                memo.push_back(
                    recordOne(dir.filePath(QStringLiteral("memo%1.m4a").arg(made++)), seconds * 1000, ready));
            printRound((name + (ready ? ", microphone made ready first" : ", pressed cold")).constData(), memo);
        }
    };
    std::printf("%d recordings of %d s each; machine load average at start: ", count, seconds);
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    if (loadavg.open(QIODevice::ReadOnly))
        std::printf("%s", loadavg.readLine().constData());
    round("As the machine is");

    std::vector<std::unique_ptr<QProcess>> loops;
    for (int i = 0; i < load; ++i) {
        loops.push_back(std::make_unique<QProcess>());
        loops.back()->start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
    }
    round(QByteArray("With ") + QByteArray::number(load) + " more busy loops");
    for (auto& loop : loops) {
        loop->kill();
        loop->waitForFinished(2000);
    }
    pulse.kill();
    pulse.waitForFinished(5000);
    return 0;
}
