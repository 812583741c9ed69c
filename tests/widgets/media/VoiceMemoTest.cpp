// The voice memo manager's rules with a fake recorder and player, and its views.
#include "MediaViewFixture.h"

#include "support/ControlsInPlace.h"
#include "support/WaitUntil.h"
#include "strip/SymbolButton.h"
#include "widgets/media/VoiceMemoFile.h"
#include "widgets/media/VoiceMemoManager.h"
#include "widgets/media/VoiceMemoSettingsPage.h"
#include "widgets/media/VoiceMemoMenuBarView.h"
#include "widgets/media/VoiceMemoRow.h"
#include "widgets/media/VoiceMemoWidgetView.h"
#include "widgets/media/VoiceMemoSettings.h"

#include <QFile>
#include <QtEndian>
#include <QFileInfo>
#include <QKeySequence>
#include <QTest>

#include <limits>
#include <QJsonDocument>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>

using namespace tessarine::widgets::media;
using tessarine::testing::waitUntil;

namespace {

// The smallest file the memo reader takes for a recording of `seconds`: a movie box holding only its
// header (version 0, a time scale of 1000), padded with filler up to `bytes`.
QByteArray movieOf(double seconds, qint64 bytes)
{
    QByteArray header(20, '\0');
    qToBigEndian<quint32>(1000, header.data() + 12);
    qToBigEndian<quint32>(quint32(std::lround(seconds * 1000)), header.data() + 16);
    QByteArray movieHeader = QByteArray::fromHex("0000001c") + "mvhd" + header;
    QByteArray movie = QByteArray::fromHex("00000024") + "moov" + movieHeader;
    if (movie.size() < bytes)
        movie += QByteArray(bytes - movie.size(), 'a');
    return movie.left(bytes);
}

// Records by writing a movie of the clock's length padded to a chosen size, or a chosen content (a
// real recording); its clock is set by the test. `failure` makes it fail as a full disk does: at once,
// leaving a file without its index.
class FakeRecorder final : public VoiceMemoRecorder {
public:
    FakeRecorder(qint64 bytes, double* seconds, const QByteArray* content, const QString* failure,
                 std::vector<VoiceMemoPressTime>* presses)
        : m_bytes(bytes), m_seconds(seconds), m_content(content), m_failure(failure), m_presses(presses)
    {
    }
    bool record(const QString& path, QString*, VoiceMemoPressTime pressedAt) override
    {
        m_presses->push_back(pressedAt);
        m_path = path;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        if (!m_failure->isEmpty()) {
            file.write(QByteArray(4096, 'm'));
            QMetaObject::invokeMethod(
                this, [this] { emit failed(*m_failure); }, Qt::QueuedConnection);
        }
        return true;
    }
    double currentTime() const override { return *m_seconds; }
    void stop(VoiceMemoPressTime pressedAt) override
    {
        m_presses->push_back(pressedAt);
        // The file is complete only after the stop, as with a real encoder.
        if (m_failure->isEmpty()) {
            QFile file(m_path);
            if (file.open(QIODevice::WriteOnly))
                file.write(m_content->isEmpty() ? movieOf(*m_seconds, m_bytes) : *m_content);
        }
        QMetaObject::invokeMethod(
            this, [this] { emit finished(); }, Qt::QueuedConnection);
    }
    QString failure() const override { return *m_failure; }

private:
    qint64 m_bytes;
    double* m_seconds;
    const QByteArray* m_content;
    const QString* m_failure;
    std::vector<VoiceMemoPressTime>* m_presses;
    QString m_path;
};

class FakePlayer final : public VoiceMemoPlayer {
public:
    explicit FakePlayer(QStringList* log) : m_log(log) {}
    bool play(const QString& path) override
    {
        m_log->append(QStringLiteral("play ") + QFileInfo(path).fileName());
        return true;
    }
    void stop() override { m_log->append(QStringLiteral("stop")); }
    void end() { emit finished(); }

private:
    QStringList* m_log;
};

class VoiceMemoTest : public tessarine::widgets::media::testing::MediaViewTest {
protected:
    double seconds = 2.5;
    qint64 fileBytes = 4096;
    // What the recorder writes, when not a movie of `seconds` in fileBytes.
    QByteArray recording;
    // Why the recorder fails as soon as it starts; empty: it does not.
    QString recorderFailure;
    bool microphone = true;
    // What the input device watch calls when a device comes or goes.
    std::function<void()> inputDevicesChanged;
    QStringList playerLog;
    QStringList revealed;
    // When the recorder was told each press happened: the start, then the stop, of each recording.
    std::vector<VoiceMemoPressTime> presses;
    FakePlayer* lastPlayer = nullptr;
    QString folder = home.dataHome() + QStringLiteral("/Tessarine/VoiceMemos");

    VoiceMemoBackends backends()
    {
        VoiceMemoBackends b;
        b.makeRecorder = [this] {
            return std::make_unique<FakeRecorder>(fileBytes, &seconds, &recording, &recorderFailure, &presses);
        };
        b.makePlayer = [this] {
            auto player = std::make_unique<FakePlayer>(&playerLog);
            lastPlayer = player.get();
            return player;
        };
        b.microphoneGranted = [this] { return microphone; };
        b.watchInputDevices = [this](QObject*, std::function<void()> changed) {
            inputDevicesChanged = std::move(changed);
        };
        b.revealFile = [this](const QString& path) { revealed.append(path); };
        b.folder = folder;
        return b;
    }

    std::unique_ptr<VoiceMemoManager> manager()
    {
        return std::make_unique<VoiceMemoManager>(*defaults, store, clock, backends());
    }

    // One recording stopped and judged.
    void record(VoiceMemoManager& m, bool keep = true)
    {
        m.requestPermissionAndRecord();
        ASSERT_TRUE(m.isRecording());
        if (keep)
            m.stopAndSave();
        else
            m.cancelRecording();
        ASSERT_TRUE(waitUntil([&] { return m.finishingCount() == 0; }));
    }

    QStringList filesInFolder() const { return QDir(folder).entryList(QDir::Files); }

    QByteArray manifestOf(const QList<std::pair<QString, double>>& entries)
    {
        QJsonArray array;
        for (const auto& [id, createdAt] : entries)
            array.append(QJsonObject{{"id", id}, {"createdAt", createdAt}, {"durationSeconds", 3.0}});
        return QJsonDocument(array).toJson(QJsonDocument::Compact);
    }
};

TEST(VoiceMemoTexts, DurationsReadAsMinutesOrHours)
{
    const std::pair<double, const char*> duration[] = {
        {7, "0:07"},       {59.9, "0:59"},    {754, "12:34"}, {3599, "59:59"},
        {3600, "1:00:00"}, {3723, "1:02:03"}, {-3, "0:00"},   {std::numeric_limits<double>::quiet_NaN(), "0:00"},
        {1e300, "0:00"}};
    for (const auto& [seconds, text] : duration)
        EXPECT_EQ(formatVoiceMemoDuration(seconds), QString::fromLatin1(text)) << seconds;
    EXPECT_EQ(formatVoiceMemoElapsedCompact(3600), QStringLiteral("60:00"));
    EXPECT_EQ(formatVoiceMemoElapsedCompact(3725), QStringLiteral("62:05"));
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    EXPECT_EQ(voiceMemoRelativeDate(now.addSecs(-5), now), QStringLiteral("5 sec. ago"));
    EXPECT_EQ(voiceMemoRelativeDate(now.addSecs(-180), now), QStringLiteral("3 min. ago"));
    EXPECT_EQ(voiceMemoRelativeDate(now.addDays(-1), now), QStringLiteral("1 day ago"));
    EXPECT_EQ(voiceMemoRelativeDate(now.addDays(-21), now), QStringLiteral("3 wk. ago"));
}

qint64 monotonicMs(VoiceMemoPressTime at)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
}

// Event timestamps are the display's monotonic milliseconds, cut to 32 bits; one from elsewhere (a
// synthesized event's count, a remote display's clock) is not believed.
TEST(VoiceMemoPressTimes, AnEventIsDatedByItsTimestampOnlyWhenThatIsPlausiblyRecent)
{
    using std::chrono::milliseconds;
    // About 58 days of uptime; and just past a wrap of the 32-bit milliseconds.
    const qint64 uptime = 5'000'000'000;
    const qint64 pastWrap = (qint64(1) << 33) + 100;
    const struct {
        const char* what;
        qint64 nowMs;
        quint64 timestamp;
        qint64 agoMs;
    } cases[] = {
        {"stamped as it is handled", uptime, quint64(uptime), 0},
        {"handled 0.4 s late", uptime, quint64(uptime - 400), 400},
        {"cut to 32 bits", uptime, quint32(uptime - 400), 400},
        {"stamped before the 32-bit wrap", pastWrap, quint32(pastWrap - 300), 300},
        {"the display's coarser tick, a little ahead", uptime, quint64(uptime + 20), 0},
        {"as late as a press is honoured", uptime, quint64(uptime - 2000), 2000},
        {"older than that", uptime, quint64(uptime - 2500), 0},
        {"from the future", uptime, quint64(uptime + 5000), 0},
        {"a synthesized event's count", uptime, 7, 0},
        {"no timestamp", uptime, 0, 0},
    };
    for (const auto& c : cases) {
        const VoiceMemoPressTime now{milliseconds(c.nowMs)};
        EXPECT_EQ(monotonicMs(voiceMemoPressTime(c.timestamp, now)), c.nowMs - c.agoMs) << c.what;
    }
}

TEST_F(VoiceMemoTest, AKeptRecordingComesFirstWithTheStopTime)
{
    auto m = manager();
    clock.set(QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC));
    record(*m);
    ASSERT_EQ(m->memos().size(), 1);
    const VoiceMemoItem memo = m->memos().first();
    EXPECT_EQ(memo.createdAt, clock.now());
    EXPECT_DOUBLE_EQ(memo.durationSeconds, 2.5);
    EXPECT_TRUE(QFile::exists(m->fileForMemo(memo.id)));
    EXPECT_TRUE(m->fileForMemo(memo.id).startsWith(folder));
    // The manifest keeps the original field names, the id in upper case.
    const QJsonArray stored = QJsonDocument::fromJson(*defaults->data(VoiceMemoManager::kManifestKey)).array();
    EXPECT_EQ(stored.first().toObject().value("id").toString(), memo.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(stored.first().toObject().keys(), (QStringList{"createdAt", "durationSeconds", "id"}));
    // Written in the manifest's own field order, which other readers of the file may rely on.
    const QByteArray raw = *defaults->data(VoiceMemoManager::kManifestKey);
    const qsizetype idAt = raw.indexOf("\"id\":");
    const qsizetype createdAt = raw.indexOf("\"createdAt\":");
    const qsizetype durationAt = raw.indexOf("\"durationSeconds\":2.5");
    EXPECT_TRUE(idAt == 2 && idAt < createdAt && createdAt < durationAt) << raw.toStdString();

    clock.advanceSeconds(60);
    record(*m);
    EXPECT_EQ(m->memos().first().createdAt, clock.now());
}

TEST_F(VoiceMemoTest, TooShortTooSmallOrCancelledRecordingsLeaveNoFile)
{
    struct Case {
        const char* name;
        double seconds;
        qint64 bytes;
        bool keep;
        int memos;
    };
    const Case cases[] = {
        {"0.2 s", 0.2, 4096, true, 0},
        {"64 bytes", 3, 64, true, 0},
        {"65 bytes for 0.25 s", 0.25, 65, true, 1},
        {"cancelled", 3, 4096, false, 0},
    };
    for (const Case& c : cases) {
        QDir(folder).removeRecursively();
        defaults->remove(VoiceMemoManager::kManifestKey);
        seconds = c.seconds;
        fileBytes = c.bytes;
        auto m = manager();
        record(*m, c.keep);
        EXPECT_EQ(m->memos().size(), c.memos) << c.name;
        EXPECT_EQ(filesInFolder().size(), c.memos) << c.name;
    }
}

// A recorder's clock runs behind what it has written (most of a second at a start, more on a busy
// machine): the memo is decided by what the file holds, and shows that duration. Files as GStreamer
// writes them: three seconds of sound, and a recording that caught none.
TEST_F(VoiceMemoTest, WhatTheFileHoldsDecidesNotTheRecordersLaggingClock)
{
    const auto fixture = [](const char* name) {
        QFile file(QStringLiteral(TESSARINE_TEST_DATA_DIR "/voicememo/") + QLatin1String(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    struct Case {
        const char* name;
        const char* file;
        double clock;
        int memos;
        double duration;
    } cases[] = {
        {"clock still at zero", "three-seconds-mono.m4a", 0.0, 1, 3.04},
        {"clock behind", "three-seconds-mono.m4a", 0.86, 1, 3.04},
        {"no sound caught, clock ahead", "no-sound.m4a", 3.2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        defaults->remove(VoiceMemoManager::kManifestKey);
        recording = fixture(c.file);
        ASSERT_FALSE(recording.isEmpty());
        seconds = c.clock;
        auto m = manager();
        record(*m);
        ASSERT_EQ(m->memos().size(), c.memos);
        EXPECT_EQ(filesInFolder().size(), c.memos);
        if (c.memos > 0) {
            EXPECT_NEAR(m->memos().first().durationSeconds, c.duration, 0.01);
        }
    }
}

// The headers of a memo file are read bounded, whatever a damaged or foreign file holds.
TEST(VoiceMemoFile, HeadersAreReadOrRefusedWithoutTrust)
{
    QFile good(QStringLiteral(TESSARINE_TEST_DATA_DIR "/voicememo/three-seconds-mono.m4a"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray valid = good.readAll();
    QByteArray hugeBox = valid.left(32);
    // A box claiming 2^62 bytes (64-bit size) right after the file type.
    hugeBox += QByteArray::fromHex("00000001") + "moov" + QByteArray::fromHex("4000000000000000");
    QByteArray zeroSized = valid.left(32) + QByteArray::fromHex("00000000") + "moov";
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<double> duration;
        int channels;
    } cases[] = {
        {"three seconds, mono", valid, 3.04, 1},
        {"cut before its index", valid.left(valid.size() / 2), std::nullopt, 0},
        {"not a movie", QByteArray(4096, 'a'), std::nullopt, 0},
        {"empty", QByteArray(), std::nullopt, 0},
        {"a box larger than the file", hugeBox, std::nullopt, 0},
        {"an index box running to the end with nothing in it", zeroSized, std::nullopt, 0},
    };
    tessarine::testing::TempHome home;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = home.file(QStringLiteral("memo.m4a"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        const std::optional<VoiceMemoFileFacts> facts = readVoiceMemoFile(path);
        ASSERT_EQ(facts.has_value(), c.duration.has_value());
        if (facts) {
            EXPECT_NEAR(facts->durationSeconds, *c.duration, 0.01);
            EXPECT_EQ(facts->channels, c.channels);
        }
    }
}

TEST_F(VoiceMemoTest, TrimmingKeepsTheNewestAndRemovesTheirFiles)
{
    auto m = manager();
    for (int i = 0; i < 7; ++i) {
        clock.advanceSeconds(10);
        record(*m);
    }
    const QList<VoiceMemoItem> before = m->memos();
    voiceMemoSettings::maxCount.set(store, 5);
    m->trimToMaxCount();
    ASSERT_EQ(m->memos().size(), 5);
    EXPECT_EQ(m->memos(), before.mid(0, 5));
    EXPECT_EQ(filesInFolder().size(), 5);
    record(*m);
    EXPECT_EQ(m->memos().size(), 5);
    EXPECT_FALSE(QFile::exists(m->fileForMemo(before.at(4).id)));
}

TEST_F(VoiceMemoTest, PlaybackTogglesSwitchesAndEnds)
{
    auto m = manager();
    record(*m);
    record(*m);
    const QUuid a = m->memos().at(0).id;
    const QUuid b = m->memos().at(1).id;
    m->togglePlayback(a);
    EXPECT_EQ(m->playingMemoId(), a);
    m->togglePlayback(b);
    EXPECT_EQ(m->playingMemoId(), b);
    m->togglePlayback(b);
    EXPECT_EQ(m->playingMemoId(), std::nullopt);
    EXPECT_EQ(playerLog.count(QStringLiteral("stop")), 2);

    m->togglePlayback(a);
    lastPlayer->end();
    ASSERT_TRUE(waitUntil([&] { return !m->playingMemoId(); }));

    // Deleting another memo stops playback too.
    m->togglePlayback(a);
    m->deleteMemo(b);
    EXPECT_EQ(m->playingMemoId(), std::nullopt);
    EXPECT_EQ(m->memos().size(), 1);

    // A memo whose file went away is dropped when played, and revealing it does nothing.
    QFile::remove(m->fileForMemo(a));
    m->revealInFinder(a);
    EXPECT_TRUE(revealed.isEmpty());
    m->togglePlayback(a);
    EXPECT_TRUE(m->memos().isEmpty());
}

TEST_F(VoiceMemoTest, DeleteAllLeavesARunningRecordingAlone)
{
    auto m = manager();
    record(*m);
    m->revealInFinder(m->memos().first().id);
    EXPECT_EQ(revealed, QStringList{m->fileForMemo(m->memos().first().id)});
    m->requestPermissionAndRecord();
    m->deleteAllMemos();
    EXPECT_TRUE(m->memos().isEmpty());
    EXPECT_TRUE(m->isRecording());
    m->stopAndSave();
    ASSERT_TRUE(waitUntil([&] { return m->finishingCount() == 0; }));
    EXPECT_EQ(m->memos().size(), 1);
    EXPECT_EQ(filesInFolder().size(), 1);
}

// A memo kept, deleted or all deleted is so in the next start's list and folder: a deleted memo does
// not come back from a manifest written before it went, nor leave its file behind.
TEST_F(VoiceMemoTest, KeptAndDeletedMemosStaySoAfterARestart)
{
    struct Case {
        const char* operation;
        std::function<void(VoiceMemoManager&)> act;
    };
    const QList<Case> cases{
        {"kept over a restart: VoiceMemoManager::stopAndSave", [this](VoiceMemoManager& m) { record(m); }},
        {"kept over a restart: VoiceMemoManager::deleteMemo",
         [](VoiceMemoManager& m) { m.deleteMemo(m.memos().first().id); }},
        {"kept over a restart: VoiceMemoManager::deleteAllMemos", [](VoiceMemoManager& m) { m.deleteAllMemos(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        defaults->remove(VoiceMemoManager::kManifestKey);
        QDir(folder).removeRecursively();
        QList<QUuid> seen;
        {
            auto m = manager();
            record(*m);
            clock.advanceSeconds(60);
            record(*m);
            c.act(*m);
            for (const VoiceMemoItem& memo : m->memos())
                seen << memo.id;
        }
        auto restarted = manager();
        QList<QUuid> after;
        for (const VoiceMemoItem& memo : restarted->memos()) {
            after << memo.id;
            EXPECT_TRUE(QFile::exists(restarted->fileForMemo(memo.id)));
        }
        EXPECT_EQ(after, seen);
        EXPECT_EQ(filesInFolder().size(), seen.size()) << "a deleted memo's file is gone";
    }
}

TEST_F(VoiceMemoTest, NoMicrophoneOrNoEncoderStartsNothing)
{
    microphone = false;
    auto m = manager();
    m->requestPermissionAndRecord();
    EXPECT_FALSE(m->isRecording());

    microphone = true;
    VoiceMemoBackends b = backends();
    b.recordingUnavailableReason = [] { return std::optional<QString>(QStringLiteral("No AAC encoder.")); };
    VoiceMemoManager noEncoder(*defaults, store, clock, b);
    noEncoder.requestPermissionAndRecord();
    EXPECT_FALSE(noEncoder.isRecording());
    EXPECT_EQ(noEncoder.recordingError(), QStringLiteral("No AAC encoder."));
}

TEST_F(VoiceMemoTest, ARecordingRunningAtQuitIsFinishedAndKept)
{
    auto m = manager();
    m->requestPermissionAndRecord();
    m->finishForQuit();
    EXPECT_FALSE(m->isRecording());
    ASSERT_EQ(m->memos().size(), 1);
    // The manifest was written before the program went away.
    EXPECT_EQ(QJsonDocument::fromJson(*defaults->data(VoiceMemoManager::kManifestKey)).array().size(), 1);
}

TEST_F(VoiceMemoTest, ManifestLoadsNewestFirstAndRejectsIdsThatAreNotUuids)
{
    const QString older = QStringLiteral("6F1C2E3A-0000-4000-8000-000000000001");
    const QString newer = QStringLiteral("6f1c2e3a-0000-4000-8000-000000000002");
    defaults->setData(VoiceMemoManager::kManifestKey, manifestOf({{older, 100.0}, {newer, 200.0}}));
    auto m = manager();
    ASSERT_EQ(m->memos().size(), 2);
    EXPECT_EQ(tessarine::platform::uuidText(m->memos().first().id), newer.toUpper());
    const QJsonArray written = QJsonDocument::fromJson(*defaults->data(VoiceMemoManager::kManifestKey)).array();
    EXPECT_EQ(written.first().toObject().value("id").toString(), newer.toUpper()) << "written back newest first";

    // A hand-edited id that would lead out of the folder makes the list unreadable, so nothing is
    // ever deleted by it.
    const QByteArray traversal = manifestOf({{QStringLiteral("../../important"), 100.0}});
    defaults->setData(VoiceMemoManager::kManifestKey, traversal);
    auto hostile = manager();
    EXPECT_TRUE(hostile->memos().isEmpty());
    hostile->deleteAllMemos();
    EXPECT_EQ(*defaults->data(VoiceMemoManager::kManifestKey + QStringLiteral(".unreadable")), traversal)
        << "the unreadable list is kept aside before the first write over it";
}

TEST_F(VoiceMemoTest, AnUnreadableManifestIsNotOverwrittenUntilTheListChanges)
{
    defaults->setData(VoiceMemoManager::kManifestKey, "not json");
    auto m = manager();
    EXPECT_TRUE(m->memos().isEmpty());
    EXPECT_EQ(*defaults->data(VoiceMemoManager::kManifestKey), "not json");
    record(*m);
    EXPECT_EQ(m->memos().size(), 1);
    EXPECT_EQ(*defaults->data(VoiceMemoManager::kManifestKey + QStringLiteral(".unreadable")), "not json");
}

TEST(VoiceMemoFolder, LivesUnderTheDataFolder)
{
    tessarine::testing::TempHome home;
    EXPECT_EQ(defaultVoiceMemosFolder(), home.dataHome() + QStringLiteral("/Tessarine/VoiceMemos"));
}

TEST_F(VoiceMemoTest, StripItemRecordsStopsAndShowsTheTime)
{
    auto m = manager();
    VoiceMemoMenuBarView item(*m, store, false);
    showInWindow(item);
    EXPECT_FALSE(item.elapsedLabel()->isVisible());
    item.waveform()->click();
    ASSERT_TRUE(m->isRecording());
    seconds = 65.4;
    m->pollElapsed();
    EXPECT_TRUE(item.elapsedLabel()->isVisible());
    EXPECT_EQ(item.elapsedLabel()->text(), QStringLiteral("1:05"));
    EXPECT_EQ(item.waveform()->color(), QColor(255, 59, 48));
    EXPECT_EQ(item.waveform()->toolTip(), QStringLiteral("Stop and save"));
    saveScreenshot(item, QStringLiteral("voicememo-strip-recording"));
    saveScreenshot(item, QStringLiteral("voicememo-strip-recording-dark"), true);

    store.setTessarineMenuBarScale(2);
    EXPECT_EQ(item.waveform()->pixelSize(), 34);
    EXPECT_EQ(item.elapsedLabel()->font().pixelSize(), 26);

    QTest::mousePress(item.elapsedLabel(), Qt::RightButton, {}, item.elapsedLabel()->rect().center());
    ASSERT_TRUE(waitUntil([&] { return item.popover() != nullptr; }));
    item.toggleRightClickPopover();
    EXPECT_FALSE(item.showPopover());

    item.waveform()->click();
    ASSERT_TRUE(waitUntil([&] { return m->finishingCount() == 0; }));
    EXPECT_EQ(m->memos().size(), 1);
}

// The click that starts a memo and the click that stops it land on the same spot: on the strip, whose
// row is centred so that an item that grows moves, and in the popover, where Stop & save comes in place
// of Record. The second click stops and keeps the memo.
TEST_F(VoiceMemoTest, TheClickThatStopsAMemoLandsWhereTheOneThatStartedIt)
{
    const struct {
        const char* what;
        std::function<QWidget*(VoiceMemoManager&, QWidget*)> make;
    } cases[] = {
        {"the strip item",
         [this](VoiceMemoManager& m, QWidget* host) { return new VoiceMemoMenuBarView(m, store, false, host); }},
        {"the popover", [this](VoiceMemoManager& m, QWidget* host) { return new VoiceMemoWidgetView(m, store, host); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = manager();
        QWidget host;
        host.setAttribute(Qt::WA_DontShowOnScreen);
        auto* row = new QHBoxLayout(&host);
        row->addStretch(1);
        QWidget* view = c.make(*m, &host);
        row->addWidget(view);
        row->addStretch(1);
        host.resize(480, std::max(40, view->sizeHint().height()));
        host.show();
        QCoreApplication::processEvents();
        int clicked = 0;
        const QStringList faults = tessarine::testing::controlsMovedByTheirClicks(
            &host,
            [&] {
                for (int turn = 0; turn < 6; ++turn)
                    QCoreApplication::processEvents();
            },
            &clicked);
        EXPECT_EQ(clicked, 1) << "the waveform or Record";
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
        ASSERT_TRUE(waitUntil([&] { return m->finishingCount() == 0; }));
        EXPECT_FALSE(m->isRecording()) << "the second click stopped the memo";
        EXPECT_EQ(m->memos().size(), 1);
        m->deleteAllMemos();
    }
}

TEST_F(VoiceMemoTest, PopoverListsTrimmedMemosAndTheRecordingBar)
{
    auto m = manager();
    for (int i = 0; i < 7; ++i) {
        clock.advanceSeconds(90);
        record(*m);
    }
    voiceMemoSettings::maxCount.set(store, 5);
    VoiceMemoWidgetView view(*m, store);
    view.resize(300, 320);
    showInWindow(view);
    EXPECT_EQ(m->memos().size(), 5) << "opening the list trims it";
    EXPECT_EQ(view.rows().size(), 5);
    EXPECT_FALSE(view.emptyLabel()->isVisible());
    EXPECT_FALSE(view.microphonePanel()->isVisible());
    m->togglePlayback(m->memos().first().id);
    EXPECT_EQ(view.rows().first()->playButton()->symbol(), QStringLiteral("stop.fill"));
    EXPECT_EQ(view.rows().last()->playButton()->symbol(), QStringLiteral("play.fill"));
    saveScreenshot(view, QStringLiteral("voicememo-popover"));
    saveScreenshot(view, QStringLiteral("voicememo-popover-dark"), true);

    m->deleteAllMemos();
    EXPECT_TRUE(view.emptyLabel()->isVisible());
    view.recordButton()->click();
    EXPECT_TRUE(m->isRecording());
    EXPECT_FALSE(view.emptyLabel()->isVisible()) << "neither a list nor the empty text while recording";
    EXPECT_TRUE(view.stopButton()->isVisible());
    EXPECT_TRUE(QKeySequence::mnemonic(view.stopButton()->text()).isEmpty())
        << "the button shows its \"&\" rather than a shortcut: " << view.stopButton()->text().toStdString();
    QTest::keyClick(&view, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return m->memos().size() == 1; }));
}

TEST_F(VoiceMemoTest, PopoverWithoutAMicrophoneShowsItsPanelFirst)
{
    microphone = false;
    auto m = manager();
    VoiceMemoWidgetView view(*m, store);
    showInWindow(view);
    EXPECT_TRUE(view.microphonePanel()->isVisible());
    // No permission to ask for: the panel says what is missing, and Record cannot be pressed.
    const auto* text = view.microphonePanel()->findChild<QLabel*>(QStringLiteral("voiceMemoNoMicrophoneText"));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->text().startsWith(QStringLiteral("No microphone was found.")));
    EXPECT_FALSE(text->text().contains(QStringLiteral("Privacy")));
    EXPECT_FALSE(view.recordButton()->isEnabled());
    view.recordButton()->click();
    EXPECT_FALSE(m->isRecording());
    saveScreenshot(view, QStringLiteral("voicememo-no-microphone"));

    // A microphone plugged in while the popover is open enables Record at once.
    microphone = true;
    ASSERT_TRUE(inputDevicesChanged);
    inputDevicesChanged();
    EXPECT_FALSE(view.microphonePanel()->isVisible());
    EXPECT_TRUE(view.recordButton()->isEnabled());
    view.recordButton()->click();
    EXPECT_TRUE(m->isRecording());
    m->cancelRecording();

    // And unplugging it disables Record again.
    microphone = false;
    inputDevicesChanged();
    EXPECT_TRUE(view.microphonePanel()->isVisible());
    EXPECT_FALSE(view.recordButton()->isEnabled());

    // The strip's waveform opens the popover that says so, rather than doing nothing.
    VoiceMemoMenuBarView item(*m, store, false);
    showInWindow(item);
    EXPECT_EQ(item.waveform()->toolTip(), QStringLiteral("No microphone was found"));
    item.waveform()->click();
    EXPECT_FALSE(m->isRecording());
    EXPECT_TRUE(item.showPopover());
    item.toggleRightClickPopover();
}

TEST_F(VoiceMemoTest, SettingsPageOffersDeleteAllOnlyWithMemos)
{
    auto m = manager();
    VoiceMemoSettingsPage page(store, *m);
    page.show();
    EXPECT_FALSE(page.deleteAllButton()->isVisible());
    record(*m);
    EXPECT_TRUE(page.deleteAllButton()->isVisible());
    page.deleteAllButton()->click();
    EXPECT_TRUE(m->memos().isEmpty());
    EXPECT_FALSE(page.deleteAllButton()->isVisible());
}

// A recording that cannot go on (the disk filled) or left a file that does not play is never listed as a
// memo: the recording stops at once, the file goes, and the strip item and the list say why. So does a
// press when the memo folder cannot be made, which used to do nothing at all.
TEST_F(VoiceMemoTest, AFailedRecordingIsSaidOnTheStripAndInTheListAndNeverListed)
{
    struct Case {
        const char* name;
        QString failure;
        QByteArray written;
        bool folderInTheWay;
        const char* said;
    };
    const Case cases[] = {
        {"the disk fills while recording",
         QStringLiteral("there is no space left on the disk"),
         {},
         false,
         "The memo could not be saved: there is no space left on the disk."},
        {"a file left without its index",
         {},
         QByteArray(8192, 'm'),
         false,
         "The memo could not be saved: its file was left unfinished."},
        {"the memo folder cannot be made", {}, {}, true, "could not be made (Not a directory)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(home.dataHome() + QStringLiteral("/Tessarine")).removeRecursively();
        if (c.folderInTheWay) {
            // A file where the folder's parent should be.
            ASSERT_TRUE(QDir().mkpath(home.dataHome()));
            QFile blocker(home.dataHome() + QStringLiteral("/Tessarine"));
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        recorderFailure = c.failure;
        recording = c.written;
        seconds = 11;
        auto m = manager();
        QStringList failures;
        QObject::connect(m.get(), &VoiceMemoManager::recordingFailed,
                         [&](const QString& message) { failures.append(message); });
        VoiceMemoMenuBarView item(*m, store, false);
        showInWindow(item);
        VoiceMemoWidgetView list(*m, store);
        list.resize(300, 320);
        showInWindow(list);

        item.waveform()->click();
        if (!c.folderInTheWay && c.failure.isEmpty())
            m->stopAndSave();
        ASSERT_TRUE(waitUntil([&] { return !m->isRecording() && m->finishingCount() == 0; }))
            << "a failed recording keeps counting";
        EXPECT_TRUE(m->memos().isEmpty()) << "a memo that cannot play is listed";
        EXPECT_EQ(list.rows().size(), 0);
        EXPECT_TRUE(filesInFolder().isEmpty());
        ASSERT_EQ(failures.size(), 1);
        EXPECT_TRUE(failures.first().endsWith(QLatin1String(c.said))) << failures.first().toStdString();
        EXPECT_EQ(m->recordingError(), failures.first());
        if (c.folderInTheWay) {
            EXPECT_TRUE(failures.first().contains(folder)) << "the folder is named";
        }
        EXPECT_TRUE(item.warning()->isVisible()) << "the strip item says nothing";
        EXPECT_EQ(item.warning()->toolTip(), failures.first());
        EXPECT_FALSE(item.elapsedLabel()->isVisible());
        EXPECT_TRUE(list.errorLabel()->isVisible()) << "the list says nothing";
        EXPECT_EQ(list.errorLabel()->text(), failures.first());
        if (c.folderInTheWay) {
            saveScreenshot(item, QStringLiteral("voicememo-strip-failed"));
            saveScreenshot(item, QStringLiteral("voicememo-strip-failed-dark"), true);
            saveScreenshot(list, QStringLiteral("voicememo-popover-failed"));
        }

        // The next memo that starts clears the warning.
        QDir(home.dataHome() + QStringLiteral("/Tessarine")).removeRecursively();
        QFile::remove(home.dataHome() + QStringLiteral("/Tessarine"));
        recorderFailure.clear();
        recording.clear();
        item.waveform()->click();
        ASSERT_TRUE(m->isRecording());
        EXPECT_FALSE(item.warning()->isVisible());
        m->cancelRecording();
        ASSERT_TRUE(waitUntil([&] { return m->finishingCount() == 0; }));
    }
}

// The microphone is opened ahead of a press while it is likely (the pointer on the item, the list
// open), and closed a while after; the press then records through that same opened recorder.
TEST_F(VoiceMemoTest, TheMicrophoneIsReadyWhileAPressIsLikelyAndTheRecordingUsesIt)
{
    int made = 0;
    auto m = std::make_unique<VoiceMemoManager>(*defaults, store, clock, [&] {
        VoiceMemoBackends b = backends();
        b.makeRecorder = [this, &made] {
            ++made;
            return std::make_unique<FakeRecorder>(fileBytes, &seconds, &recording, &recorderFailure, &presses);
        };
        return b;
    }());
    VoiceMemoMenuBarView item(*m, store, false);
    showInWindow(item);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(&item, &enter);
    EXPECT_EQ(made, 1) << "the pointer on the item opens the microphone";
    item.waveform()->click();
    ASSERT_TRUE(m->isRecording());
    EXPECT_EQ(made, 1) << "the press records through the recorder made ready";
    m->stopAndSave();
    ASSERT_TRUE(waitUntil([&] { return m->finishingCount() == 0; }));
    EXPECT_EQ(m->memos().size(), 1);
    EXPECT_EQ(made, 2) << "still on the item: ready again for the next press";

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&item, &leave);
    // Closed a while after the pointer has gone.
    QTest::qWait(VoiceMemoManager::kReadyHoldAfterMs / 10);
    item.waveform()->click();
    EXPECT_EQ(made, 2) << "a click soon after leaving still finds it ready";
    m->cancelRecording();
    ASSERT_TRUE(waitUntil([&] { return m->finishingCount() == 0; }));
}

// The record and stop clicks, on the strip and in the list, and Return in the list, reach the recorder
// dated by the press as the display stamped it, not by when the main thread handled them.
TEST_F(VoiceMemoTest, EveryRecordAndStopPressIsDatedWhenItWasMade)
{
    auto m = manager();
    VoiceMemoMenuBarView item(*m, store, false);
    showInWindow(item);
    VoiceMemoWidgetView list(*m, store);
    list.resize(300, 320);
    showInWindow(list);
    using std::chrono::milliseconds;
    // Sends the press stamped `ago` before now, and its release; returns when the press was made.
    const auto press = [](QWidget* target, milliseconds ago, bool key) {
        const VoiceMemoPressTime madeAt = std::chrono::steady_clock::now() - ago;
        const auto stamp = quint64(monotonicMs(madeAt));
        if (key) {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            down.setTimestamp(stamp);
            QCoreApplication::sendEvent(target, &down);
            return madeAt;
        }
        const QPointF at = QRectF(target->rect()).center();
        QMouseEvent down(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        down.setTimestamp(stamp);
        QCoreApplication::sendEvent(target, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        up.setTimestamp(stamp + 90);
        QCoreApplication::sendEvent(target, &up);
        return madeAt;
    };
    const struct {
        const char* what;
        QWidget* start;
        QWidget* stop;
        bool stopByKey;
    } cases[] = {
        {"the strip's waveform", item.waveform(), item.waveform(), false},
        {"the list's Record and Stop & save", list.recordButton(), list.stopButton(), false},
        {"the list's Record, then Return", list.recordButton(), &list, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        presses.clear();
        const VoiceMemoPressTime started = press(c.start, milliseconds(400), false);
        ASSERT_TRUE(m->isRecording());
        const VoiceMemoPressTime stopped = press(c.stop, milliseconds(250), c.stopByKey);
        ASSERT_FALSE(m->isRecording());
        ASSERT_TRUE(waitUntil([&] { return m->finishingCount() == 0; }));
        ASSERT_EQ(presses.size(), 2u);
        // Milliseconds are what the display stamps.
        EXPECT_LE(std::chrono::abs(presses[0] - started), milliseconds(2));
        EXPECT_LE(std::chrono::abs(presses[1] - stopped), milliseconds(2));
    }
}

} // namespace
