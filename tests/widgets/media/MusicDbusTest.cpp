// The music controller against fake MPRIS players on the test's private session bus.
#include "FakeMprisPlayer.h"

#include "support/FakeTimerQueue.h"
#include "support/MadePictures.h"
#include "support/MainThreadWatch.h"
#include "support/WaitUntil.h"
#include "platform/clock/Clock.h"
#include "platform/mpris/MprisPlayers.h"
#include "platform/net/HttpClient.h"
#include "widgets/media/MusicArtwork.h"
#include "widgets/media/MusicController.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QSignalSpy>

#include <gtest/gtest.h>

using tessarine::platform::MprisPlayers;
using tessarine::platform::MprisSlot;
using tessarine::testing::FakeMprisPlayer;
using tessarine::testing::waitUntil;
using tessarine::widgets::media::MusicArtwork;
using tessarine::widgets::media::MusicController;
using tessarine::widgets::media::MusicWidgetPlaybackTarget;

namespace {

struct Fixture {
    // Every player here answers; on a loaded machine an answer may take long, and one read as missing
    // would make the poll keep the last player's state.
    MprisPlayers players{[] { return QDBusConnection::sessionBus(); }, tessarine::testing::kEventBoundMs};
    MusicController controller{&players, nullptr, tessarine::platform::scheduleOnTimer};

    bool pollOnce()
    {
        bool done = false;
        controller.pollPlayersOnce([&] { done = true; });
        return waitUntil([&] { return done; });
    }
};

} // namespace

TEST(MusicPlayersOnBus, BrowserPlayersAndProxiesNeverFillTheMusicSlot)
{
    FakeMprisPlayer chromium(QStringLiteral("chromium.instance4242"));
    FakeMprisPlayer proxy(QStringLiteral("playerctld"));
    FakeMprisPlayer spotify(QStringLiteral("spotify"));
    FakeMprisPlayer rhythmbox(QStringLiteral("rhythmbox"));
    ASSERT_TRUE(chromium.isRegistered() && proxy.isRegistered() && spotify.isRegistered() && rhythmbox.isRegistered());
    MprisPlayers players([] { return QDBusConnection::sessionBus(); });
    QStringList names;
    bool listed = false;
    players.listPlayers([&](const QStringList& n) {
        names = n;
        listed = true;
    });
    ASSERT_TRUE(waitUntil([&] { return listed; }));
    EXPECT_EQ(MprisPlayers::serviceForSlot(MprisSlot::music, names), rhythmbox.busName());
    EXPECT_EQ(MprisPlayers::serviceForSlot(MprisSlot::spotify, names), spotify.busName());

    // With only a browser's and Spotify's player, the music slot stays empty.
    const QStringList withoutMusic{chromium.busName(), proxy.busName(), spotify.busName()};
    EXPECT_EQ(MprisPlayers::serviceForSlot(MprisSlot::music, withoutMusic), std::nullopt);
    EXPECT_EQ(MprisPlayers::serviceForSlot(MprisSlot::spotify, QStringList{rhythmbox.busName()}), std::nullopt);
}

// The bus is asked for its names once: players that come and go after that are followed from its
// notices, so a poll every two seconds costs the bus nothing while no player runs.
TEST(MusicPlayersOnBus, PlayersComingAndGoingAreFollowedWithoutAskingTheBusAgain)
{
    FakeMprisPlayer early(QStringLiteral("early"));
    ASSERT_TRUE(early.isRegistered());
    MprisPlayers players([] { return QDBusConnection::sessionBus(); });
    const auto list = [&players] {
        std::optional<QStringList> names;
        players.listPlayers([&](const QStringList& n) { names = n; });
        EXPECT_TRUE(waitUntil([&] { return names.has_value(); }));
        QStringList sorted = names.value_or(QStringList());
        sorted.sort();
        return sorted;
    };
    EXPECT_EQ(list(), QStringList{early.busName()});
    const qint64 asked = players.callCount();
    {
        FakeMprisPlayer late(QStringLiteral("late"));
        ASSERT_TRUE(late.isRegistered());
        EXPECT_TRUE(waitUntil([&] { return list() == QStringList({early.busName(), late.busName()}); }));
    }
    EXPECT_TRUE(waitUntil([&] { return list() == QStringList{early.busName()}; }));
    EXPECT_EQ(players.callCount(), asked) << "the bus was asked for its names again";
}

TEST(MusicPlayersOnBus, PollPublishesThePlayingPlayerAndCommandsReachOnlyIt)
{
    FakeMprisPlayer spotify(QStringLiteral("spotify"));
    spotify.playbackStatus = QStringLiteral("Playing");
    spotify.title = QStringLiteral("Blue in Green");
    spotify.artists = {QStringLiteral("Miles Davis"), QStringLiteral("Bill Evans")};
    FakeMprisPlayer music(QStringLiteral("vlc"));
    music.playbackStatus = QStringLiteral("Paused");
    music.title = QStringLiteral("Paused song");
    music.hasTrackList = true;
    music.trackId = QStringLiteral("/track/2");
    music.tracks = {QStringLiteral("/track/1"), QStringLiteral("/track/2"), QStringLiteral("/track/3"),
                    QStringLiteral("/track/4")};

    Fixture f;
    ASSERT_TRUE(f.pollOnce());
    EXPECT_EQ(f.controller.activePlaybackTarget(), MusicWidgetPlaybackTarget::spotify);
    EXPECT_TRUE(f.controller.isPlaying());
    EXPECT_EQ(f.controller.nowPlayingTitle(), QStringLiteral("Blue in Green"));
    EXPECT_EQ(f.controller.nowPlayingArtist(), QStringLiteral("Miles Davis, Bill Evans"));
    EXPECT_EQ(f.controller.upNextTrackCount(), 0) << "only the desktop player's queue counts";
    EXPECT_TRUE(f.controller.isMusicAppRunning());

    f.controller.nextTrack();
    f.controller.previousTrack();
    ASSERT_TRUE(waitUntil([&] { return spotify.methodsReceived.size() == 2; }));
    EXPECT_EQ(spotify.methodsReceived, (QStringList{"Next", "Previous"}));
    EXPECT_TRUE(music.methodsReceived.isEmpty());

    // Spotify pauses: the desktop player's track and its queue after the current track take over.
    spotify.playbackStatus = QStringLiteral("Paused");
    spotify.title.clear();
    ASSERT_TRUE(f.pollOnce());
    EXPECT_EQ(f.controller.activePlaybackTarget(), MusicWidgetPlaybackTarget::appleMusic);
    EXPECT_EQ(f.controller.nowPlayingTitle(), QStringLiteral("Paused song"));
    EXPECT_EQ(f.controller.nowPlayingArtist(), QStringLiteral("Unknown Artist"));
    EXPECT_EQ(f.controller.upNextTrackCount(), 2);
    f.controller.togglePlayPause();
    EXPECT_TRUE(f.controller.isPlaying()) << "flipped before the player answers";
    ASSERT_TRUE(waitUntil([&] { return music.methodsReceived.contains(QStringLiteral("PlayPause")); }));
    // The poll 0.3 s later reads what the player really does: it stayed paused.
    ASSERT_TRUE(waitUntil([&] { return !f.controller.isPlaying(); }));
    EXPECT_EQ(spotify.methodsReceived.count(QStringLiteral("PlayPause")), 0);
}

// A command polls at once while an earlier poll may still wait for a slow player: the earlier poll's
// late answer is older news than the newer poll's and must not put it back.
TEST(MusicPlayersOnBus, APollThatAnswersLateNeverOverwritesANewerOne)
{
    FakeMprisPlayer music(QStringLiteral("vlc"));
    music.playbackStatus = QStringLiteral("Playing");
    music.title = QStringLiteral("Older song");
    ASSERT_TRUE(music.isRegistered());
    Fixture f;
    ASSERT_TRUE(f.pollOnce());

    music.holdStatus = true;
    bool slowDone = false;
    f.controller.pollPlayersOnce([&] { slowDone = true; });
    ASSERT_TRUE(waitUntil([&] { return music.statusQueries == 2; }));
    music.holdStatus = false;
    music.title = QStringLiteral("Newer song");
    ASSERT_TRUE(f.pollOnce());
    EXPECT_EQ(f.controller.nowPlayingTitle(), QStringLiteral("Newer song"));

    music.answerHeld();
    ASSERT_TRUE(waitUntil([&] { return slowDone; })) << "the late poll still ends for whoever waits on it";
    EXPECT_EQ(f.controller.nowPlayingTitle(), QStringLiteral("Newer song"));
}

TEST(MusicPlayersOnBus, NoPlayersClearsEverythingAndSendsNothing)
{
    Fixture f;
    f.controller.setNowPlaying(QStringLiteral("Old"), QStringLiteral("Band"));
    f.controller.setIsPlaying(true);
    ASSERT_TRUE(f.pollOnce());
    EXPECT_FALSE(f.controller.hasContent());
    EXPECT_EQ(f.controller.activePlaybackTarget(), MusicWidgetPlaybackTarget::none);
    EXPECT_FALSE(f.controller.isMusicAppRunning());
}

TEST(MusicPlayersOnBus, APlayerThatNeverAnswersCostsOneTimeoutAndTheOtherStillCounts)
{
    FakeMprisPlayer stuck(QStringLiteral("stuckplayer"));
    stuck.hang = true;
    FakeMprisPlayer spotify(QStringLiteral("spotify"));
    spotify.playbackStatus = QStringLiteral("Playing");
    spotify.title = QStringLiteral("Still here");

    // A call timeout long beside what a loaded machine adds, so waiting for it and not waiting tell
    // apart by seconds.
    constexpr int kCallTimeoutMs = 3000;
    MprisPlayers players([] { return QDBusConnection::sessionBus(); }, kCallTimeoutMs);
    MusicController controller(&players, nullptr, tessarine::platform::scheduleOnTimer);
    QElapsedTimer clock;
    clock.start();
    bool done = false;
    controller.pollPlayersOnce([&] { done = true; });
    // The interface keeps running meanwhile: the call returned without waiting for the timeout.
    EXPECT_FALSE(done);
    EXPECT_LT(clock.elapsed(), kCallTimeoutMs / 2);
    ASSERT_TRUE(waitUntil([&] { return done; }, 5 * kCallTimeoutMs));
    EXPECT_LT(clock.elapsed(), 2 * kCallTimeoutMs) << "both players are asked at once, so one timeout in all";
    EXPECT_EQ(controller.activePlaybackTarget(), MusicWidgetPlaybackTarget::spotify);
    EXPECT_EQ(controller.nowPlayingTitle(), QStringLiteral("Still here"));
    EXPECT_TRUE(controller.isMusicAppRunning()) << "a running player that does not answer still runs";
}

// A poll loop whose waits are the test's to advance.
struct LoopOnFakeTimers {
    tessarine::platform::FakeClock clock;
    tessarine::testing::FakeTimerQueue timers{clock};
    MprisPlayers players{[] { return QDBusConnection::sessionBus(); }};
    MusicController controller{&players, nullptr, timers.scheduler()};
    QSignalSpy polls{&controller, &MusicController::pollFinished};
};

TEST(MusicPlayersOnBus, RepeatedStartsLeaveOneLoop)
{
    FakeMprisPlayer music(QStringLiteral("rhythmbox"));
    music.playbackStatus = QStringLiteral("Playing");
    music.title = QStringLiteral("Loop");
    LoopOnFakeTimers loop;
    auto& [clock, timers, players, controller, polls] = loop;

    controller.restartPollLoop();
    controller.restartPollLoop();
    controller.restartPollLoop();
    timers.advance(std::chrono::milliseconds(0));
    ASSERT_TRUE(waitUntil([&] { return polls.count() >= 1; }));
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(polls.count(), 1) << "only the latest start's loop polls";
    EXPECT_EQ(timers.pendingCount(), 1) << "one loop waits for its next poll";

    for (int round = 2; round <= 4; ++round) {
        timers.advance(std::chrono::milliseconds(MusicController::kPollIntervalMs));
        ASSERT_TRUE(waitUntil([&] { return polls.count() == round; }));
        EXPECT_EQ(timers.pendingCount(), 1);
    }
    controller.stopPollLoop();
    timers.advance(std::chrono::milliseconds(MusicController::kPollIntervalMs));
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(polls.count(), 4);
    EXPECT_EQ(timers.pendingCount(), 0);
}

// With no player on the bus the loop sleeps until one comes, rather than asking every interval.
TEST(MusicPlayersOnBus, WithNoPlayerTheLoopWaitsForOneToComeRatherThanPolling)
{
    LoopOnFakeTimers loop;
    auto& [clock, timers, players, controller, polls] = loop;

    controller.restartPollLoop();
    timers.advance(std::chrono::milliseconds(0));
    ASSERT_TRUE(waitUntil([&] { return polls.count() >= 1; }));
    EXPECT_EQ(timers.pendingCount(), 0) << "no timer while no player can be found";
    timers.advance(std::chrono::milliseconds(10 * MusicController::kPollIntervalMs));
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(polls.count(), 1);

    {
        FakeMprisPlayer music(QStringLiteral("rhythmbox"));
        music.playbackStatus = QStringLiteral("Playing");
        music.title = QStringLiteral("Arrived");
        ASSERT_TRUE(music.isRegistered());
        ASSERT_TRUE(waitUntil([&] { return controller.nowPlayingTitle() == QStringLiteral("Arrived"); }))
            << "a player that comes is polled without waiting for a timer";
        EXPECT_EQ(timers.pendingCount(), 1) << "a player found is polled at the interval";
    }
    // The bus tells of the name given up a little later; a poll before that still finds the player.
    ASSERT_TRUE(waitUntil([&] {
        timers.advance(std::chrono::milliseconds(MusicController::kPollIntervalMs));
        return !controller.isMusicAppRunning() && timers.pendingCount() == 0;
    })) << "the player that left is missed at a later poll, and the loop waits again";

    controller.stopPollLoop();
    const qsizetype stopped = polls.count();
    FakeMprisPlayer late(QStringLiteral("rhythmbox"));
    ASSERT_TRUE(late.isRegistered());
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(polls.count(), stopped) << "a stopped loop is not woken by a player that comes";
}

TEST(MusicPlayersOnBus, VolumeIsReadAndSetWithoutStartingAbsentPlayers)
{
    FakeMprisPlayer music(QStringLiteral("rhythmbox"));
    music.volume = 0.8;
    MprisPlayers players([] { return QDBusConnection::sessionBus(); });
    std::optional<double> volume;
    bool answered = false;
    players.readVolume(music.busName(), [&](std::optional<double> v) {
        volume = v;
        answered = true;
    });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    EXPECT_EQ(volume, 0.8);
    // The blocking set is for quit, from the main thread, to a player in another process: here the
    // player answers from this thread, so the call is made from a worker.
    QFuture<bool> set = QtConcurrent::run([&] { return players.setVolumeBlocking(music.busName(), 0.25); });
    ASSERT_TRUE(waitUntil([&] { return set.isFinished(); }));
    EXPECT_TRUE(set.result());
    EXPECT_DOUBLE_EQ(music.volume, 0.25);

    answered = false;
    players.readVolume(QStringLiteral("org.mpris.MediaPlayer2.notrunning"), [&](std::optional<double> v) {
        volume = v;
        answered = true;
    });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    EXPECT_EQ(volume, std::nullopt);
    EXPECT_FALSE(players.setVolumeBlocking(QStringLiteral("org.mpris.MediaPlayer2.notrunning"), 0.5));
}

// The video remote's ducking reads and sets the "music" player's volume through the controller.
TEST(MusicPlayersOnBus, TheMusicPlayersVolumeIsReadAtThePollAndSetThroughTheController)
{
    Fixture f;
    EXPECT_EQ(f.controller.readMusicVolume(), std::nullopt);
    EXPECT_FALSE(f.controller.setMusicVolume(10));

    FakeMprisPlayer music(QStringLiteral("rhythmbox"));
    music.volume = 0.8;
    ASSERT_TRUE(f.pollOnce());
    ASSERT_TRUE(waitUntil([&] { return f.controller.readMusicVolume() == 80; }));
    EXPECT_TRUE(f.controller.setMusicVolume(30));
    ASSERT_TRUE(waitUntil([&] { return qFuzzyCompare(music.volume, 0.3); }));
    EXPECT_EQ(f.controller.readMusicVolume(), 30);
}

// A music player playing an album whose folder holds a 7000 x 7000 cover.jpg passes it as its art
// address. The main thread keeps answering while the cover is read and decoded, and what the strip
// keeps is the cover at the size it shows, not 190 MB of pixels.
TEST(MusicPlayersOnBus, AHugeLocalCoverIsDecodedAwayFromTheMainThreadAtTheSizeShown)
{
    const QString cover = tessarine::testing::imageMagickPicture(QStringLiteral("album-cover-7000x7000.jpg"),
                                                                 {QStringLiteral("-size"), QStringLiteral("7000x7000"),
                                                                  QStringLiteral("gradient:#d2691e-#6a3d9a"),
                                                                  QStringLiteral("-quality"), QStringLiteral("90")});
    ASSERT_FALSE(cover.isEmpty()) << "ImageMagick made no cover";
    FakeMprisPlayer player(QStringLiteral("rhythmbox"));
    player.playbackStatus = QStringLiteral("Playing");
    player.title = QStringLiteral("Opening");
    player.artists = {QStringLiteral("A Band")};
    player.artUrl = QUrl::fromLocalFile(cover).toString();
    ASSERT_TRUE(player.isRegistered());

    tessarine::platform::HttpClient http;
    // The search service is never reached: the player's own art answers.
    MusicArtwork artwork(http, MusicArtwork::Options{QUrl(QStringLiteral("http://127.0.0.1:9")),
                                                     MusicArtwork::kMaxBodyBytes, std::chrono::seconds(2)});
    MprisPlayers players{[] { return QDBusConnection::sessionBus(); }, tessarine::testing::kEventBoundMs};
    MusicController controller{&players, &artwork, tessarine::platform::scheduleOnTimer};
    tessarine::testing::MainThreadWatch watch;
    bool polled = false;
    controller.pollPlayersOnce([&] { polled = true; });
    ASSERT_TRUE(waitUntil([&] { return polled && !controller.artworkImage().isNull(); }));
    EXPECT_LT(watch.longestGapMs(), 3000) << "the main thread stopped answering";
    EXPECT_EQ(artwork.fetchesStarted(), 0);

    const QImage art = controller.artworkImage();
    EXPECT_EQ(art.size(), QSize(MusicArtwork::kArtworkSide, MusicArtwork::kArtworkSide));
    const QColor top = art.pixelColor(art.width() / 2, 1);
    EXPECT_NEAR(top.red(), 0xd2, 12);
    EXPECT_NEAR(top.green(), 0x69, 12);
    EXPECT_NEAR(top.blue(), 0x1e, 12);
}
