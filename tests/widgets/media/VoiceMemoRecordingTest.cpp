// Voice memos recorded for real, from a PulseAudio server of the test's own whose microphone is a
// silent source.
#include "MediaViewFixture.h"

#include "support/PulseAudioServer.h"
#include "support/WaitUntil.h"
#include "widgets/media/VoiceMemoFile.h"
#include "widgets/media/VoiceMemoManager.h"

#include <QElapsedTimer>
#include <QTest>

using namespace tessarine::widgets::media;
using tessarine::testing::PulseAudioServer;
using tessarine::testing::waitUntil;

namespace {

class VoiceMemoRecordingTest : public tessarine::widgets::media::testing::MediaViewTest {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(pulse.start(&error)) << error.toStdString();
    }

    PulseAudioServer pulse{home.runtimeDir()};
};

// Recordings of a few seconds one after the other, each stopped as a user stops one: every one becomes
// a memo whose duration is what its file plays, which is what was recorded, in one channel. (Qt
// Multimedia's recorder left some of them empty on a busy machine, and recorded two channels.)
TEST_F(VoiceMemoRecordingTest, EveryRecordingIsKeptWithTheDurationItsFileHolds)
{
    VoiceMemoBackends backends = systemVoiceMemoBackends();
    backends.folder = home.dataHome() + QStringLiteral("/Tessarine/VoiceMemos");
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

} // namespace
