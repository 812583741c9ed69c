// Voice memos recorded for real, from a PulseAudio server of the test's own: a silent microphone, or a
// speaker playing a tone whose monitor is the microphone.
#include "MediaViewFixture.h"

#include "support/LogCapture.h"
#include "support/PrivateBus.h"
#include "support/PulseAudioServer.h"
#include "support/WaitUntil.h"
#include "widgets/media/VoiceMemoFile.h"
#include "widgets/media/VoiceMemoManager.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QtEndian>

#include <gst/gst.h>

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <signal.h>

using namespace tessarine::widgets::media;
using tessarine::testing::PulseAudioServer;
using tessarine::testing::runProcess;
using tessarine::testing::waitUntil;

namespace {

class VoiceMemoRecordingTest : public tessarine::widgets::media::testing::MediaViewTest {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(pulse.start(&error)) << error.toStdString();
    }

    VoiceMemoBackends memoBackends() const
    {
        VoiceMemoBackends backends = systemVoiceMemoBackends();
        backends.folder = folder;
        return backends;
    }

    QString folder = home.dataHome() + QStringLiteral("/Tessarine/VoiceMemos");
    PulseAudioServer pulse{home.runtimeDir()};
};

// Recordings of a few seconds one after the other, each stopped as a user stops one: every one becomes
// a memo whose duration is what its file plays, which is what was recorded, in one channel. (Qt
// Multimedia's recorder left some of them empty on a busy machine, and recorded two channels.)
TEST_F(VoiceMemoRecordingTest, EveryRecordingIsKeptWithTheDurationItsFileHolds)
{
    VoiceMemoBackends backends = memoBackends();
    ASSERT_FALSE(backends.recordingUnavailableReason().has_value())
        << backends.recordingUnavailableReason()->toStdString();
    VoiceMemoManager manager(*defaults, store, clock, backends);
    ASSERT_TRUE(waitUntil([&] { return manager.microphoneGranted(); })) << "no microphone seen";

    const std::vector<int> lengthsMs = {3000, 4000, 3000, 5000, 2000};
    for (const int lengthMs : lengthsMs) {
        SCOPED_TRACE(lengthMs);
        const qsizetype before = manager.memos().size();
        manager.requestPermissionAndRecord();
        ASSERT_TRUE(manager.isRecording()) << manager.recordingError().toStdString();
        // Pressed cold, the memo starts once the microphone has opened, away from the main thread; the
        // count it shows starts then too.
        ASSERT_TRUE(waitUntil([&] { return manager.recordingElapsed() > 0; })) << "the microphone never opened";
        QElapsedTimer recorded;
        recorded.start();
        QTest::qWait(lengthMs);
        manager.stopAndSave();
        const double wall = recorded.elapsed() / 1000.0;
        ASSERT_TRUE(waitUntil([&] { return manager.finishingCount() == 0; })) << "the recorder never finished";
        ASSERT_EQ(manager.memos().size(), before + 1) << "the recording left no memo";
        const VoiceMemoItem memo = manager.memos().first();
        const std::optional<VoiceMemoFileFacts> facts = readVoiceMemoFile(manager.fileForMemo(memo.id));
        ASSERT_TRUE(facts.has_value());
        EXPECT_NEAR(memo.durationSeconds, facts->durationSeconds, 0.05);
        EXPECT_EQ(facts->channels, 1);
        // The file holds the recording, give or take the start of the pipeline.
        EXPECT_GT(facts->durationSeconds, wall * 0.5);
        EXPECT_LT(facts->durationSeconds, wall + 1.0);
    }
}

// Opening and closing the microphone or the speaker waits on the sound server, most of a second on a
// busy machine and for ever when the server has stopped answering; the main thread never waits for it.
// With the server stopped, playing a memo and stopping it, the pointer resting on the item, a record
// press, a stop press and the pointer leaving all return at once and the main thread goes on answering
// its timers; once the server answers again the recorder finishes, and nothing that cannot play is left
// listed or on the disk.
TEST_F(VoiceMemoRecordingTest, TheMainThreadNeverWaitsOnAStalledSoundServer)
{
    VoiceMemoManager manager(*defaults, store, clock, memoBackends());
    ASSERT_TRUE(waitUntil([&] { return manager.microphoneGranted(); })) << "no microphone seen";
    // A memo to play, recorded while the server answers; the microphone is closed again after it.
    manager.holdMicrophoneReady();
    ASSERT_TRUE(waitUntil([&] { return manager.isMicrophoneReady(); })) << "the microphone never opened";
    manager.requestPermissionAndRecord();
    QTest::qWait(1000);
    manager.stopAndSave();
    manager.releaseMicrophoneReady();
    ASSERT_TRUE(waitUntil([&] { return manager.finishingCount() == 0; })) << "the recorder never finished";
    ASSERT_EQ(manager.memos().size(), 1) << manager.recordingError().toStdString();
    const QUuid played = manager.memos().first().id;
    ASSERT_TRUE(waitUntil([&] { return !manager.isMicrophoneReady(); })) << "the microphone was never closed";

    const auto server = pid_t(pulse.processId());
    ASSERT_EQ(::kill(server, SIGSTOP), 0);
    // Should the main thread wait on the server after all, the server answers again after the kit's
    // bound, and the test fails rather than hangs.
    std::mutex mutex;
    std::condition_variable wake;
    bool resumed = false;
    std::thread safetyNet([&] {
        std::unique_lock lock(mutex);
        wake.wait_for(lock, tessarine::testing::kEventBound, [&] { return resumed; });
        resumed = true;
        ::kill(server, SIGCONT);
    });
    const auto resume = qScopeGuard([&] {
        {
            std::lock_guard lock(mutex);
            resumed = true;
        }
        wake.notify_all();
        safetyNet.join();
    });
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start();
    const auto answers = [&](const char* after) {
        const int before = ticks;
        EXPECT_TRUE(waitUntil([&] { return ticks >= before + 10; })) << "the main thread stopped after " << after;
    };

    manager.togglePlayback(played);
    EXPECT_EQ(manager.playingMemoId(), played);
    answers("the play press");
    manager.togglePlayback(played);
    EXPECT_FALSE(manager.playingMemoId().has_value());
    answers("the stop of the playing");
    manager.togglePlayback(played);
    answers("the second play press");
    manager.holdMicrophoneReady();
    answers("the pointer came to rest");
    manager.requestPermissionAndRecord();
    EXPECT_TRUE(manager.isRecording()) << manager.recordingError().toStdString();
    answers("the record press");
    manager.stopAndSave();
    EXPECT_FALSE(manager.isRecording());
    answers("the stop press");
    manager.releaseMicrophoneReady();
    answers("the pointer left");
    {
        std::lock_guard lock(mutex);
        EXPECT_FALSE(resumed) << "the main thread waited for the stalled sound server";
    }

    ASSERT_EQ(::kill(server, SIGCONT), 0);
    ASSERT_TRUE(waitUntil([&] { return manager.finishingCount() == 0; })) << "the recorder never finished";
    ASSERT_TRUE(waitUntil([&] { return !manager.playingMemoId(); })) << "the playing never ended";
    QStringList listed;
    for (const VoiceMemoItem& memo : manager.memos()) {
        listed.append(QFileInfo(manager.fileForMemo(memo.id)).fileName());
        EXPECT_TRUE(readVoiceMemoFile(manager.fileForMemo(memo.id)).has_value()) << "a memo that cannot play is listed";
    }
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.m4a")}, QDir::Files), listed);
}

// How far the memo may be from the time between the presses: the sound is stamped to a few hundredths
// of a second, and the encoder adds a frame or two. Losing the edges cost 0.4 s and more.
constexpr double kEdgeTolerance = 0.2;

// A WAV file of a steady tone.
QByteArray toneWav(int seconds, int rate = 44100)
{
    QByteArray samples;
    samples.resize(qsizetype(seconds) * rate * 2);
    for (qsizetype i = 0; i < qsizetype(seconds) * rate; ++i) {
        const auto value = qint16(std::lround(12000 * std::sin(2 * M_PI * 440.0 * double(i) / rate)));
        qToLittleEndian<qint16>(value, samples.data() + i * 2);
    }
    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + samples.size());
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(samples.size());
    out.writeRawData(samples.constData(), int(samples.size()));
    return wav;
}

// The memo's sound decoded to 16-bit mono samples at 44,100 Hz.
std::vector<qint16> decodedSound(const QString& path)
{
    std::vector<qint16> sound;
    GstElement* pipeline = gst_parse_launch("filesrc name=in ! qtdemux ! avdec_aac ! audioconvert ! audioresample ! "
                                            "audio/x-raw,format=S16LE,channels=1,rate=44100 ! "
                                            "fakesink name=out signal-handoffs=true sync=false",
                                            nullptr);
    if (!pipeline)
        return sound;
    GstElement* in = gst_bin_get_by_name(GST_BIN(pipeline), "in");
    g_object_set(in, "location", QFile::encodeName(path).constData(), nullptr);
    gst_object_unref(in);
    GstElement* out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    g_signal_connect(out, "handoff", G_CALLBACK(+[](GstElement*, GstBuffer* buffer, GstPad*, gpointer data) {
                         GstMapInfo map;
                         if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
                             return;
                         auto* samples = static_cast<std::vector<qint16>*>(data);
                         const auto* first = reinterpret_cast<const qint16*>(map.data);
                         samples->insert(samples->end(), first, first + map.size / 2);
                         gst_buffer_unmap(buffer, &map);
                     }),
                     &sound);
    gst_object_unref(out);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    if (GstMessage* end =
            gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)))
        gst_message_unref(end);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return sound;
}

class VoiceMemoToneTest : public tessarine::widgets::media::testing::MediaViewTest {
protected:
    PulseAudioServer pulse{home.runtimeDir(), PulseAudioServer::Input::speakerMonitor};
    QProcess player;
    QString folder = home.dataHome() + QStringLiteral("/Tessarine/VoiceMemos");

    VoiceMemoBackends memoBackends() const
    {
        VoiceMemoBackends backends = systemVoiceMemoBackends();
        backends.folder = folder;
        return backends;
    }

    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(pulse.start(&error)) << error.toStdString();
        QFile tone(home.file(QStringLiteral("tone.wav")));
        ASSERT_TRUE(tone.open(QIODevice::WriteOnly));
        tone.write(toneWav(120));
        tone.close();
        player.start(QStringLiteral("paplay"),
                     {QStringLiteral("--device=") + QLatin1String(PulseAudioServer::kSpeakerName), tone.fileName()});
        ASSERT_TRUE(player.waitForStarted(tessarine::testing::kEventBoundMs)) << "paplay is not installed";
        ASSERT_TRUE(waitUntil(
            [] {
                return !runProcess(QStringLiteral("pactl"),
                                   {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")},
                                   QString(), std::chrono::seconds(30))
                            .standardOutput.trimmed()
                            .isEmpty();
            },
            60000))
            << "the tone never started playing";
    }

    void TearDown() override
    {
        player.kill();
        player.waitForFinished(5000);
        MediaViewTest::TearDown();
    }
};

// What is said between the two presses is what the memo holds, at both ends, however busy the machine:
// the microphone is open while the pointer rests on the item, sound heard before the press is dropped,
// and the file is closed only once what was heard up to the stop has reached it. (On a busy machine the
// device's start and the stop's haste cost 0.4-0.8 s at each end.) The microphone here is a real-time
// source, as a sound card is. The presses are dated as the display dates a click; the main thread then
// opens the microphone for the next memo, which takes its time on a busy machine.
TEST_F(VoiceMemoRecordingTest, TheMemoHoldsTheTimeBetweenThePresses)
{
    VoiceMemoManager manager(*defaults, store, clock, memoBackends());
    ASSERT_TRUE(waitUntil([&] { return manager.microphoneGranted(); }, tessarine::testing::kEventBoundMs))
        << "no microphone seen";
    // The pointer comes to rest on the item, as before any click.
    manager.holdMicrophoneReady();
    for (const int lengthMs : {2000, 3000}) {
        SCOPED_TRACE(lengthMs);
        ASSERT_TRUE(waitUntil([&] { return manager.isMicrophoneReady(); }, 30000)) << "the microphone never opened";
        const auto recordPressed = std::chrono::steady_clock::now();
        manager.requestPermissionAndRecord(recordPressed);
        ASSERT_TRUE(manager.isRecording()) << manager.recordingError().toStdString();
        QTest::qWait(lengthMs);
        const auto stopPressed = std::chrono::steady_clock::now();
        manager.stopAndSave(stopPressed);
        const double pressed = std::chrono::duration<double>(stopPressed - recordPressed).count();
        ASSERT_TRUE(waitUntil([&] { return manager.finishingCount() == 0; }, 30000)) << "the recorder never finished";
        ASSERT_FALSE(manager.memos().isEmpty()) << manager.recordingError().toStdString();
        EXPECT_NEAR(manager.memos().first().durationSeconds, pressed, kEdgeTolerance);
    }
    manager.releaseMicrophoneReady();
}

// Where the memo's sound falls silent for a hundredth of a second or more, in seconds from its start;
// none when the tone runs through it.
std::optional<double> firstSilence(const std::vector<qint16>& sound)
{
    const qsizetype window = 441;
    for (qsizetype at = 2 * window; at + 3 * window <= qsizetype(sound.size()); at += window) {
        double energy = 0;
        for (qsizetype i = at; i < at + window; ++i)
            energy += double(sound[size_t(i)]) * sound[size_t(i)];
        if (std::sqrt(energy / window) < 2000)
            return double(at) / 44100.0;
    }
    return std::nullopt;
}

// A tone played to the speaker whose monitor is the microphone: the memo holds the tone, from its first
// hundredth of a second to its last, with no gap of silence, and as long as it played between the
// presses. The press comes as soon as the microphone has opened, while the sound server's own clock is
// still settling, which cost the memo's first half second.
TEST_F(VoiceMemoToneTest, TheMemoHoldsWhatWasPlayedBetweenThePresses)
{
    VoiceMemoManager manager(*defaults, store, clock, memoBackends());
    ASSERT_TRUE(waitUntil([&] { return manager.microphoneGranted(); }, tessarine::testing::kEventBoundMs))
        << "no microphone seen";
    manager.holdMicrophoneReady();
    ASSERT_TRUE(waitUntil([&] { return manager.isMicrophoneReady(); }, 30000)) << "the microphone never opened";
    const auto recordPressed = std::chrono::steady_clock::now();
    manager.requestPermissionAndRecord(recordPressed);
    ASSERT_TRUE(manager.isRecording()) << manager.recordingError().toStdString();
    QTest::qWait(3000);
    const auto stopPressed = std::chrono::steady_clock::now();
    manager.stopAndSave(stopPressed);
    const double played = std::chrono::duration<double>(stopPressed - recordPressed).count();
    ASSERT_TRUE(waitUntil([&] { return manager.finishingCount() == 0; }, 30000)) << "the recorder never finished";
    ASSERT_FALSE(manager.memos().isEmpty()) << manager.recordingError().toStdString();
    const std::vector<qint16> sound = decodedSound(manager.fileForMemo(manager.memos().first().id));
    const double held = double(sound.size()) / 44100.0;
    EXPECT_NEAR(held, played, kEdgeTolerance) << "played " << played << " s, the memo holds " << held << " s";
    const std::optional<double> silence = firstSilence(sound);
    EXPECT_FALSE(silence.has_value()) << "silence at " << silence.value_or(0) << " s";
    manager.releaseMicrophoneReady();

    // The memo plays to its end through the speaker.
    tessarine::testing::LogCapture log("tessarine.voicememo.audio");
    const QUuid memo = manager.memos().first().id;
    manager.togglePlayback(memo);
    EXPECT_EQ(manager.playingMemoId(), memo);
    ASSERT_TRUE(waitUntil([&] { return !manager.playingMemoId(); })) << "the memo never ended playing";
    EXPECT_EQ(log.problems(), QStringList());
}

// Presses the main thread gets to late (a busy machine; a click is handled on its release) still bound
// the memo: the microphone, open since the pointer came to rest on the item, keeps the last seconds it
// heard, so the memo runs from the record press to the stop press as the display dated them, not from
// when they were handled.
TEST_F(VoiceMemoToneTest, PressesHandledLateStillBoundTheMemo)
{
    using namespace std::chrono_literals;
    VoiceMemoManager manager(*defaults, store, clock, memoBackends());
    ASSERT_TRUE(waitUntil([&] { return manager.microphoneGranted(); }, tessarine::testing::kEventBoundMs))
        << "no microphone seen";
    manager.holdMicrophoneReady();
    ASSERT_TRUE(waitUntil([&] { return manager.isMicrophoneReady(); }, 30000)) << "the microphone never opened";
    // The pointer rests on the item a moment before the press.
    QTest::qWait(1000);
    const auto recordPressed = std::chrono::steady_clock::now() - 500ms;
    manager.requestPermissionAndRecord(recordPressed);
    ASSERT_TRUE(manager.isRecording()) << manager.recordingError().toStdString();
    QTest::qWait(2500);
    const auto stopPressed = std::chrono::steady_clock::now() - 300ms;
    manager.stopAndSave(stopPressed);
    const double between = std::chrono::duration<double>(stopPressed - recordPressed).count();
    ASSERT_TRUE(waitUntil([&] { return manager.finishingCount() == 0; }, 30000)) << "the recorder never finished";
    ASSERT_FALSE(manager.memos().isEmpty()) << manager.recordingError().toStdString();
    const std::vector<qint16> sound = decodedSound(manager.fileForMemo(manager.memos().first().id));
    const double held = double(sound.size()) / 44100.0;
    EXPECT_NEAR(held, between, kEdgeTolerance) << "pressed " << between << " s apart, the memo holds " << held << " s";
    const std::optional<double> silence = firstSilence(sound);
    EXPECT_FALSE(silence.has_value()) << "silence at " << silence.value_or(0) << " s";
    manager.releaseMicrophoneReady();
}

// A memo folder on a real file system that fills up while recording a tone (a 64 KiB tmpfs; silence
// encodes to next to nothing): the recording stops by itself, the half-written file that could not play is gone rather than listed, and the reason
// is said.
TEST_F(VoiceMemoToneTest, ARecordingThatFillsTheDiskStopsAndIsSaidNotListed)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto mounted = runProcess(QStringLiteral("mount"),
                                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                     QStringLiteral("size=64k"), QStringLiteral("tmpfs"), folder},
                                    QString(), std::chrono::seconds(30));
    if (!mounted.ok())
        GTEST_SKIP() << "a tmpfs cannot be mounted here (mounting needs root)";
    const auto unmount = qScopeGuard([this] {
        runProcess(QStringLiteral("umount"), {QStringLiteral("-l"), folder}, QString(), std::chrono::seconds(30));
    });
    // All but 16 KiB taken, a second of sound.
    QFile filler(folder + QStringLiteral("/filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    filler.write(QByteArray(48 * 1024, 'f'));
    filler.close();

    VoiceMemoManager manager(*defaults, store, clock, memoBackends());
    ASSERT_TRUE(waitUntil([&] { return manager.microphoneGranted(); }, tessarine::testing::kEventBoundMs))
        << "no microphone seen";
    QStringList failures;
    QObject::connect(&manager, &VoiceMemoManager::recordingFailed,
                     [&](const QString& message) { failures.append(message); });
    manager.requestPermissionAndRecord();
    ASSERT_TRUE(manager.isRecording()) << manager.recordingError().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !manager.isRecording(); }, 60000))
        << "the recording counts on with the disk full";
    ASSERT_TRUE(waitUntil([&] { return manager.finishingCount() == 0; }, 30000));
    EXPECT_TRUE(manager.memos().isEmpty()) << "a memo that cannot play is listed";
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.m4a")}, QDir::Files), QStringList());
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures.first(), QStringLiteral("The memo could not be saved: there is no space left on the disk."));
    EXPECT_EQ(manager.recordingError(), failures.first());
}

} // namespace
