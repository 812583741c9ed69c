/*
 * Checks what the controller does with user commands: which tab gets them, what happens when a tab
 * or browser fails, and when Picture in Picture and music ducking start and end. The browser, the
 * music player and time are the fixture's fakes, so a test sets their state, calls the controller
 * and reads the calls they logged. Commands act at once and plan a later probe, which a test
 * reaches with advance(). Where only elapsed time matters, the test moves the clock and calls
 * refresh() itself.
 */
#include "VideoFixture.h"
#include "widgets/media/VideoSettings.h"

#include <QSignalSpy>

namespace tessarine::widgets::media::testing {
namespace {

using Kind = VideoBrowserKind;

// Adds two starting points for the command tests: a controller that already knows the video's tab,
// and one with Picture in Picture open and armed.
class VideoCommandsTest : public VideoTest {
protected:
    // Chrome runs with the video in tab "v" of window 3, in front.
    std::unique_ptr<VideoBrowserController> startWithVideo(VideoProbePayload payload = playing("Film", 100))
    {
        automation.chrome.running = true;
        automation.chrome.tabs = {tab(3, "v", encodedPayload(payload)), tab(4, "news")};
        automation.chrome.frontId = "v";
        auto controller = makeController();
        // This pass makes the controller remember tab v. The log is cleared afterwards, so a test
        // sees just the calls its own command caused; the music player's record is kept.
        controller->refresh();
        automation.log.clear();
        return controller;
    }

    // The user turns Picture in Picture on, and the next probe sees it open at `position`.
    void openPictureInPicture(VideoBrowserController& controller, int position)
    {
        controller.togglePictureInPicture();
        // After 450 ms the manual toggle is over, so the next probe is handled as an ordinary one.
        advance(450);
        auto pip = playing("Show", position);
        pip.pip = true;
        automation.chrome.tab("v")->probe = encodedPayload(pip);
        controller.refresh();
    }
};

TEST_F(VideoCommandsTest, PlayPauseWithNoBrowserFlipsAtOnceShowsTheHintAndTheProbeClearsIt)
{
    // With no browser to take the command, the state flips on a guess and the hint appears. The
    // follow-up probe at 350 ms finds no browser and takes both back; 349 and then 1 ms pin that
    // moment.
    auto controller = makeController();
    QSignalSpy playing(controller.get(), &VideoBrowserController::isPlayingChanged);
    controller->togglePlayPause();
    EXPECT_TRUE(controller->isPlaying());
    EXPECT_EQ(playing.count(), 1);
    EXPECT_EQ(controller->automationHint(), VideoBrowserController::automationHintText());
    advance(349);
    EXPECT_TRUE(controller->automationHint());
    advance(1);
    EXPECT_FALSE(controller->automationHint());
    EXPECT_FALSE(controller->isPlaying());
}

TEST_F(VideoCommandsTest, CommandsGoToTheRememberedTabBeforeTheFrontTab)
{
    auto controller = startWithVideo();
    // The front tab is moved away from the video, so the exact log below shows that the remembered
    // tab is used without asking the front one.
    automation.chrome.frontId = "news";
    videoSettings::seekSeconds.set(store, 30);
    controller->seekBackward();
    EXPECT_EQ(automation.log, QStringList({"running chrome", "tab chrome v command"}));
    EXPECT_TRUE(automation.scripts.last().contains("var d=-30;"));
    // The follow-up probe comes 0.2 s later.
    automation.log.clear();
    advance(199);
    EXPECT_TRUE(automation.log.isEmpty());
    advance(1);
    EXPECT_FALSE(automation.calls("front chrome probe").isEmpty());
}

TEST_F(VideoCommandsTest, ActiveBrowserThatFailsFallsBackToTheOther)
{
    // Both Chrome tabs fail, so neither the remembered nor the front tab can take the command.
    // Safari has no remembered tab and is reached through its front tab, then becomes the active
    // browser.
    auto controller = startWithVideo();
    automation.chrome.tab("v")->command = QStringLiteral("error");
    automation.chrome.tab("news")->command = QStringLiteral("error");
    automation.safari.running = true;
    automation.safari.tabs = {tab(8, "s")};
    automation.safari.frontId = "s";
    controller->seekForward();
    EXPECT_EQ(controller->activeBrowser(), Kind::safari);
    EXPECT_EQ(automation.log.first(), QStringLiteral("running chrome"));
    EXPECT_TRUE(automation.log.contains("front safari command"));
}

TEST_F(VideoCommandsTest, ArmedCommandsGoToTheStickyTarget)
{
    auto controller = startWithVideo();
    controller->togglePictureInPicture();
    advance(450);
    ASSERT_EQ(controller->chromeStickyPipTargetRef(), (BrowserTabRef{3, "v"}));
    // The front tab now has a playing video as well, so it would be a fair choice if the sticky
    // target did not come first.
    automation.chrome.tab("news")->probe = encodedPayload(playing("News clip"));
    automation.chrome.frontId = "news";
    automation.log.clear();
    controller->togglePlayPause();
    EXPECT_EQ(automation.calls("tab chrome").first(), QStringLiteral("tab chrome v command"));
}

TEST_F(VideoCommandsTest, NextEpisodeClickedInPageTypesNothing)
{
    auto controller = startWithVideo();
    automation.chrome.tab("v")->command = QStringLiteral("clicked");
    controller->playNextEpisode();
    // Waits past the follow-up probe, so a key sent late would be caught too.
    advance(380);
    EXPECT_TRUE(automation.keys.isEmpty());
}

TEST_F(VideoCommandsTest, NextEpisodeKeystrokeGoesToTheVideoTabNotTheFrontTab)
{
    auto controller = startWithVideo();
    automation.chrome.frontId = "news";
    // "no" means that the page had no control to click, and this is what makes the controller fall
    // back to the keystroke. The key is sent at once, before the probe at 380 ms.
    automation.chrome.tab("v")->command = QStringLiteral("no");
    controller->playNextEpisode();
    ASSERT_EQ(automation.keys.size(), 1);
    EXPECT_EQ(automation.keys.first().second, (BrowserTabRef{3, "v"}));
    automation.log.clear();
    advance(380);
    EXPECT_FALSE(automation.calls("front chrome probe").isEmpty());

    // No browser took the command and no tab is remembered: nothing is typed, the probe still follows.
    auto fresh = makeController();
    automation.chrome.running = false;
    automation.keys.clear();
    automation.log.clear();
    fresh->playNextEpisode();
    EXPECT_TRUE(automation.keys.isEmpty());
    advance(380);
    EXPECT_EQ(automation.calls("running").size(), 4); // the command's two checks, then the probe's
}

TEST_F(VideoCommandsTest, TurningPictureInPictureOnArmsEvenWithoutABrowser)
{
    auto controller = makeController();
    // Arming records the user's wish and does not depend on a browser carrying it out. The
    // in-progress mark ends by itself after 450 ms.
    controller->togglePictureInPicture();
    EXPECT_TRUE(controller->stickyPictureInPictureEnabled());
    EXPECT_TRUE(controller->stickyPiPManualToggleInProgress());
    advance(450);
    EXPECT_FALSE(controller->stickyPiPManualToggleInProgress());
}

TEST_F(VideoCommandsTest, StickyPictureInPictureDisarmsOnlyWhenPlaybackWentOnInline)
{
    // Picture in Picture was last seen at 600 and 3 seconds pass. Only 603 fits the same video
    // having played on inline, which means the user closed it. 600 has not moved, 0 is a new start
    // and 700 is far more than 3 seconds on, so those three stay armed.
    struct Case {
        const char* name;
        int positionAfter; // the video was at 600 when PiP was last seen open
        bool staysArmed;
    };
    const Case cases[] = {
        {"user closed PiP, playback went on", 603, false},
        {"frozen at the PiP position", 600, true},
        {"new episode from 0", 0, true},
        {"jumped ahead past the elapsed time", 700, true},
    };
    for (const Case& c : cases) {
        auto controller = startWithVideo(playing("Show", 599));
        openPictureInPicture(*controller, 600);
        ASSERT_TRUE(controller->isPictureInPictureActive()) << c.name;
        clock.advanceSeconds(3);
        automation.chrome.tab("v")->probe = encodedPayload(playing("Show", c.positionAfter));
        controller->refresh();
        EXPECT_EQ(controller->stickyPictureInPictureEnabled(), c.staysArmed) << c.name;
        if (c.staysArmed) {
            // The first probe that sees PiP closed holds re-entry off for a second.
            ASSERT_TRUE(controller->stickyPiPAutoReentrySuspendedUntil()) << c.name;
            EXPECT_EQ(clock.now().msecsTo(*controller->stickyPiPAutoReentrySuspendedUntil()), 1000) << c.name;
        }
    }
}

TEST_F(VideoCommandsTest, ArmedReentryWaitsOutTheSuspensionThenReopens)
{
    auto controller = startWithVideo(playing("Show", 10));
    openPictureInPicture(*controller, 900);
    // Played on, the video would stand near 902; position 0 does not fit that, so the controller
    // stays armed.
    clock.advanceSeconds(2);
    automation.chrome.tab("v")->probe = encodedPayload(playing("Show", 0)); // next episode, PiP closed by the site
    // Drops the enter script that the user's own toggle sent, so the count starts at zero.
    automation.scripts.clear();
    controller->refresh();
    auto enters = [this] { return automation.scripts.filter("requestPictureInPicture").size(); };
    EXPECT_EQ(enters(), 0);
    // Exactly one second, the length of the hold: re-entry is allowed again at its very end.
    clock.advanceMs(1000);
    controller->refresh();
    EXPECT_EQ(enters(), 1);
    // Another probe right after does not start a second attempt within 0.45 s.
    clock.advanceMs(100);
    controller->refresh();
    EXPECT_EQ(enters(), 1);
}

TEST_F(VideoCommandsTest, DuckingLowersOnceRestoresOnPauseAndFollowsANewLevel)
{
    // Ducking is set up before startWithVideo, because the refresh inside it is what lowers the
    // music.
    videoSettings::musicDuckingEnabled.set(store, true);
    videoSettings::musicDuckingVolume.set(store, 25);
    auto controller = startWithVideo();
    EXPECT_EQ(music.sent, (QList<std::pair<int, bool>>{{25, false}}));
    EXPECT_EQ(controller->musicVolumeBeforeDuck(), 70);
    controller->refresh();
    EXPECT_EQ(music.sent.size(), 1); // nothing sent while the level holds

    // The new level is sent, but the remembered one stays 70. Were it read again now, it would be
    // 25 and the pause below would restore the wrong volume.
    videoSettings::musicDuckingVolume.set(store, 40);
    controller->refresh();
    EXPECT_EQ(music.sent.last(), std::make_pair(40, false));
    EXPECT_EQ(controller->musicVolumeBeforeDuck(), 70);

    auto paused = playing("Film", 100);
    paused.p = false;
    automation.chrome.tab("v")->probe = encodedPayload(paused);
    controller->refresh();
    EXPECT_EQ(music.sent.last(), std::make_pair(70, false));
    EXPECT_FALSE(controller->musicVolumeBeforeDuck());
    EXPECT_FALSE(controller->lastAppliedDuckingVolume());
}

TEST_F(VideoCommandsTest, DuckingLeavesAPlayerThatIsNotRunningAlone)
{
    videoSettings::musicDuckingEnabled.set(store, true);
    // A stopped player is sent nothing and no level is remembered, so there is nothing to restore
    // later.
    music.running = false;
    auto controller = startWithVideo();
    EXPECT_TRUE(music.sent.isEmpty());
    EXPECT_FALSE(controller->musicVolumeBeforeDuck());

    // Lowered, then the user quits the player: restoring sends nothing but forgets both levels.
    music.running = true;
    controller->refresh();
    ASSERT_EQ(controller->musicVolumeBeforeDuck(), 70);
    music.running = false;
    music.sent.clear();
    // Called directly in place of a probe that sees the video paused.
    controller->updateMusicDucking(false);
    EXPECT_TRUE(music.sent.isEmpty());
    EXPECT_FALSE(controller->musicVolumeBeforeDuck());
    EXPECT_FALSE(controller->lastAppliedDuckingVolume());
}

TEST_F(VideoCommandsTest, RestoreAtQuitWaitsForThePlayer)
{
    videoSettings::musicDuckingEnabled.set(store, true);
    auto controller = startWithVideo();
    music.sent.clear();
    // The flag reaches the player as the second value of the pair. It is false for the ducking in
    // the tests above and true here.
    controller->restoreMusicVolume(true);
    EXPECT_EQ(music.sent, (QList<std::pair<int, bool>>{{70, true}}));
}

} // namespace
} // namespace tessarine::widgets::media::testing
