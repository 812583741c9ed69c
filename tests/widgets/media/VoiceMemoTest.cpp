// The voice memo manager's rules with a fake recorder and player, and its views.
#include "MediaViewFixture.h"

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
#include <QFileInfo>
#include <QTest>

#include <limits>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>

using namespace tessarine::widgets::media;
using tessarine::testing::waitUntil;

namespace {

// Records by writing a file of a chosen size, or of a chosen content (a real recording); its clock is
// set by the test.
class FakeRecorder final : public VoiceMemoRecorder {
public:
    FakeRecorder(qint64 bytes, double* seconds, const QByteArray* content)
        : m_bytes(bytes), m_seconds(seconds), m_content(content)
    {
    }
    bool record(const QString& path, QString*) override
    {
        m_path = path;
        QFile file(path);
        return file.open(QIODevice::WriteOnly);
    }
    double currentTime() const override { return *m_seconds; }
    void stop() override
    {
        // The file is complete only after the stop, as with a real encoder.
        QFile file(m_path);
        if (file.open(QIODevice::WriteOnly))
            file.write(m_content->isEmpty() ? QByteArray(m_bytes, 'a') : *m_content);
        file.close();
        QMetaObject::invokeMethod(
            this, [this] { emit finished(); }, Qt::QueuedConnection);
    }

private:
    qint64 m_bytes;
    double* m_seconds;
    const QByteArray* m_content;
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
    // What the recorder writes, when not fileBytes of filler.
    QByteArray recording;
    bool microphone = true;
    // What the input device watch calls when a device comes or goes.
    std::function<void()> inputDevicesChanged;
    QStringList playerLog;
    QStringList revealed;
    FakePlayer* lastPlayer = nullptr;
    QString folder = home.dataHome() + QStringLiteral("/Tessarine/VoiceMemos");

    VoiceMemoBackends backends()
    {
        VoiceMemoBackends b;
        b.makeRecorder = [this] { return std::make_unique<FakeRecorder>(fileBytes, &seconds, &recording); };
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

} // namespace
