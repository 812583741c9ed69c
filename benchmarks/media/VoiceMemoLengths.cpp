// How much of a voice memo's sound is lost at its start and its end: memos recorded for a fixed time
// through the program's own recorder, on a PulseAudio server of this run's own, with two microphones in
// turn: a null source (real-time silence) and the monitor of a speaker playing a tone (the path the
// tests take).
//
//   voice-memo-lengths [--seconds S] [--count N] [--load N]
//
// For each memo: the time between the two presses (wall), what the file holds, and "lost", wall minus
// file: what the memo misses of the time between the presses (negative: it holds more). "start gap" and
// "end gap" are the recorder's own account: from the record press to the first sound kept, and from the
// last sound kept to the stop press (negative: a buffer that spans the press, kept whole). Each round runs
// pressed cold (the device opens at the press), made ready first (as while the pointer rests on the
// item), and made ready with both presses handled 0.3 s after they were made (as on a busy machine; the
// wall time is then the time between the presses as made). --load N keeps N busy loops running during
// the second round (default: one per core). "main held ms" is the longest the main thread was held over
// the memo, by one of the recorder's calls (open, record, stop, close) or one turn of the event loop
// that runs its timers. Prints one row per memo and a summary per round.

#include "widgets/media/VoiceMemoFile.h"
#include "widgets/media/VoiceMemoManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using namespace tessarine::widgets::media;
using namespace std::chrono_literals;

namespace {

// The longest the main thread was held by one call of the recorder or one turn of its event loop (where
// the recorder's timers run) since the last reset: a press or a bus reading that waits on the sound
// server shows here.
qint64 longestHoldNs = 0;

template <typename Call>
auto held(Call&& call)
{
    QElapsedTimer clock;
    clock.start();
    const auto record = qScopeGuard([&] { longestHoldNs = std::max(longestHoldNs, clock.nsecsElapsed()); });
    return call();
}

void turnLoop()
{
    held([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); });
}

void waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) {
        turnLoop();
        QThread::msleep(1);
    }
}

// The recorder's account of what it kept, from its debug line.
QString lastAccount;

void keepAccount(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("Kept the sound heard from"))) {
        lastAccount = message;
        return;
    }
    if (type != QtDebugMsg)
        std::fprintf(stderr, "%s: %s\n", context.category, qPrintable(message));
}

struct Row {
    double wall = 0;
    double file = 0;
    double startGap = NAN;
    double endGap = NAN;
    // The main thread's longest hold over the memo, from the microphone's opening to its closing.
    double heldMs = 0;
};

enum class Press { cold, ready, late };

Row recordOne(const QString& path, int lengthMs, Press press)
{
    Row row;
    static const VoiceMemoBackends backends = systemVoiceMemoBackends();
    longestHoldNs = 0;
    std::unique_ptr<VoiceMemoRecorder> recorder = backends.makeRecorder();
    bool finished = false;
    QObject::connect(recorder.get(), &VoiceMemoRecorder::finished, [&] { finished = true; });
    if (press != Press::cold) {
        held([&] { return recorder->prepare(); });
        waitFor([&] { return recorder->isPrepared(); }, 30000);
        if (press == Press::late)
            waitFor([] { return false; }, 1000);
    }
    const auto handledLate = press == Press::late ? 300ms : 0ms;
    const auto started = std::chrono::steady_clock::now() - handledLate;
    QString error;
    lastAccount.clear();
    if (!held([&] { return recorder->record(path, &error, started); })) {
        std::fprintf(stderr, "record failed: %s\n", qPrintable(error));
        return row;
    }
    while (std::chrono::steady_clock::now() - started < std::chrono::milliseconds(lengthMs) + handledLate) {
        turnLoop();
        QThread::msleep(2);
    }
    const auto stopped = std::chrono::steady_clock::now() - handledLate;
    held([&] { recorder->stop(stopped); });
    row.wall = std::chrono::duration<double>(stopped - started).count();
    waitFor([&] { return finished; }, 10000);
    held([&] { recorder.reset(); });
    row.heldMs = double(longestHoldNs) / 1e6;
    if (const auto facts = readVoiceMemoFile(path))
        row.file = facts->durationSeconds;
    static const QRegularExpression account(
        QStringLiteral("from ([-0-9.e]+) s to ([-0-9.e]+) s .* pressed at ([-0-9.e]+) s and ([-0-9.e]+) s"));
    const QRegularExpressionMatch match = account.match(lastAccount);
    if (match.hasMatch()) {
        row.startGap = match.captured(1).toDouble() - match.captured(3).toDouble();
        row.endGap = match.captured(4).toDouble() - match.captured(2).toDouble();
    }
    return row;
}

void printRound(const QByteArray& name, const std::vector<Row>& memo)
{
    std::printf("%s\n  %-4s %8s %10s %10s %11s %9s %13s\n", name.constData(), "#", "wall s", "file s", "lost s",
                "start gap", "end gap", "main held ms");
    double worst = 0, total = 0, worstStart = 0, worstEnd = 0, worstHeld = 0;
    for (size_t i = 0; i < memo.size(); ++i) {
        const double lost = memo[i].wall - memo[i].file;
        worst = std::max(worst, std::abs(lost));
        total += lost;
        worstStart = std::max(worstStart, memo[i].startGap);
        worstEnd = std::max(worstEnd, memo[i].endGap);
        worstHeld = std::max(worstHeld, memo[i].heldMs);
        std::printf("  %-4zu %8.3f %10.3f %10.3f %11.3f %9.3f %13.1f\n", i + 1, memo[i].wall, memo[i].file, lost,
                    memo[i].startGap, memo[i].endGap, memo[i].heldMs);
    }
    std::printf("  lost: mean %.3f s, worst %.3f s; widest gap at the start %.3f s, at the end %.3f s; main thread "
                "held at most %.1f ms\n\n",
                total / double(memo.size()), worst, worstStart, worstEnd, worstHeld);
}

// A PulseAudio server of this run's own whose default source is a null source or a tone's speaker monitor.
class Server {
public:
    Server(const QString& folder, bool tone) : m_socket(folder + QStringLiteral("/pulse-native"))
    {
        QStringList modules = {QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=")
                               + m_socket};
        if (tone)
            modules << QStringLiteral("--load=module-null-sink sink_name=speaker")
                    << QStringLiteral("--load=module-remap-source master=speaker.monitor source_name=mic");
        else
            modules << QStringLiteral("--load=module-null-source source_name=mic");
        m_pulse.start(QStringLiteral("pulseaudio"),
                      QStringList{QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                                  QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                                  QStringLiteral("--disable-shm=yes"), QStringLiteral("-F"),
                                  QStringLiteral("/dev/null")}
                          + modules);
        if (!m_pulse.waitForStarted(5000))
            return;
        qputenv("PULSE_SERVER", ("unix:" + m_socket).toUtf8());
        waitFor([] { return pactl({QStringLiteral("info")}); }, 60000);
        pactl({QStringLiteral("set-default-source"), QStringLiteral("mic")});
        if (tone) {
            const QString wav = folder + QStringLiteral("/tone.wav");
            writeTone(wav, 300);
            m_player.start(QStringLiteral("paplay"), {QStringLiteral("--device=speaker"), wav});
            m_player.waitForStarted(5000);
        }
        m_ok = true;
    }

    ~Server()
    {
        for (QProcess* process : {&m_player, &m_pulse}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    bool ok() const { return m_ok; }

private:
    static bool pactl(const QStringList& args)
    {
        QProcess process;
        process.start(QStringLiteral("pactl"), args);
        return process.waitForFinished(10000) && process.exitCode() == 0;
    }

    // A WAV file of a steady 440 Hz tone.
    static void writeTone(const QString& path, int seconds)
    {
        const qint64 samples = qint64(seconds) * 44100;
        QByteArray wav;
        const auto word = [&wav](quint32 value, int bytes) {
            for (int i = 0; i < bytes; ++i)
                wav.append(char((value >> (8 * i)) & 0xff));
        };
        wav.append("RIFF");
        word(quint32(36 + samples * 2), 4);
        wav.append("WAVEfmt ");
        word(16, 4), word(1, 2), word(1, 2), word(44100, 4), word(44100 * 2, 4), word(2, 2), word(16, 2);
        wav.append("data");
        word(quint32(samples * 2), 4);
        for (qint64 i = 0; i < samples; ++i)
            word(quint16(qint16(std::lround(12000 * std::sin(2 * M_PI * 440.0 * double(i) / 44100)))), 2);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(wav);
    }

    QString m_socket;
    QProcess m_pulse;
    QProcess m_player;
    bool m_ok = false;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "tessarine.voicememo.audio.debug=true");
    qInstallMessageHandler(keepAccount);
    QGuiApplication app(argc, argv);
    int seconds = 3;
    int count = 4;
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
    // The program makes the recorder's backends when the widget is on the strip, well before a first
    // press; so does this run, a few seconds ahead.
    const VoiceMemoBackends backends = systemVoiceMemoBackends();
    waitFor([] { return false; }, 3000);
    int made = 0;
    const auto round = [&](const QByteArray& name) {
        const std::pair<Press, const char*> presses[] = {{Press::cold, "pressed cold"},
                                                         {Press::ready, "microphone made ready first"},
                                                         {Press::late, "made ready, both presses handled 0.3 s late"}};
        for (const auto& [press, what] : presses) {
            std::vector<Row> memo;
            for (int i = 0; i < count; ++i)
                memo.push_back(
                    recordOne(dir.filePath(QStringLiteral("memo%1.m4a").arg(made++)), seconds * 1000, press));
            printRound(name + ", " + what, memo);
        }
    };
    std::printf("%d recordings of %d s each; machine load average at start: ", count, seconds);
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    if (loadavg.open(QIODevice::ReadOnly))
        std::printf("%s", loadavg.readLine().constData());
    for (const bool tone : {false, true}) {
        const QString folder = dir.filePath(tone ? QStringLiteral("tone") : QStringLiteral("silence"));
        QDir().mkpath(folder);
        Server server(folder, tone);
        if (!server.ok()) {
            std::fprintf(stderr, "pulseaudio is not installed\n");
            return 1;
        }
        const QByteArray input = tone ? "Tone through a speaker's monitor" : "Null source";
        std::printf("\n== %s ==\n", input.constData());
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
    }
    return 0;
}
