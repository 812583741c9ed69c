// The music controller's choice of player, its artwork and its views.
#include "MediaViewFixture.h"

#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"
#include "support/WaitUntil.h"
#include "platform/net/HttpClient.h"
#include "strip/SymbolButton.h"
#include "widgets/media/MusicArtwork.h"
#include "widgets/media/MusicController.h"
#include "widgets/media/MusicMenuBarView.h"
#include "widgets/media/MusicVisualizerView.h"
#include "widgets/media/MusicWidgetView.h"
#include "widgets/media/MusicSettings.h"

#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QSignalSpy>

using namespace tessarine::widgets::media;
using tessarine::testing::LoopbackHttpServer;
using tessarine::testing::ScriptedResponse;
using tessarine::testing::waitUntil;

namespace {

// Title and artist are assigned only when given, so an omitted one keeps PollSnapshot's own
// default. That is how a test describes a player that has a queue but no current track.
PollSnapshot snapshot(bool playing, const QString& title, int upNext = 0, const QString& artist = {})
{
    PollSnapshot s;
    s.isPlaying = playing;
    if (!title.isEmpty())
        s.title = title;
    if (!artist.isEmpty())
        s.artist = artist;
    s.upNextCount = upNext;
    return s;
}

// PNG is lossless and the image is one flat colour, so a test can compare any decoded pixel with
// the exact colour it asked for.
QByteArray pngBytes(QColor color, QSize size = QSize(8, 8))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Each row passes the desktop player's snapshot first and Spotify's second. In "spotify's track
// beats a bare queue" the first has three queued tracks but no title and the second is paused on
// "b", so having a track outranks having a queue and the target is spotify.
TEST(MusicController, MergeChoosesPlayingThenTrackThenQueueAndTheDesktopPlayerWinsTies)
{
    using T = MusicWidgetPlaybackTarget;
    const auto playing = snapshot(true, QStringLiteral("a"));
    const auto paused = snapshot(false, QStringLiteral("b"));
    const auto queueOnly = snapshot(false, {}, 3);
    const auto empty = snapshot(false, {});
    struct Case {
        const char* name;
        // An unset optional is a player that gave no answer, which is a different input from a
        // player that answered with an empty snapshot. Both must end in the target none.
        std::optional<PollSnapshot> music, spotify;
        T target;
    };
    const Case cases[] = {
        {"both playing", playing, playing, T::appleMusic},
        {"spotify playing beats a paused track", paused, playing, T::spotify},
        {"both paused with a track", paused, paused, T::appleMusic},
        {"spotify's track beats a bare queue", queueOnly, paused, T::spotify},
        {"a bare queue still controls", queueOnly, std::nullopt, T::appleMusic},
        {"nothing to show", empty, empty, T::none},
        {"no answers", std::nullopt, std::nullopt, T::none},
    };
    for (const Case& c : cases) {
        const MergedPoll merged = MusicController::mergePollSnapshots(c.music, c.spotify);
        EXPECT_EQ(merged.target, c.target) << c.name;
        // The merged snapshot is present exactly when a target was chosen. Two empty answers
        // therefore give no snapshot at all, not an empty one.
        EXPECT_EQ(merged.snapshot.has_value(), c.target != T::none) << c.name;
    }
}

// The three results go to one controller in sequence, because the signal count at the end depends
// on each change from the state before.
TEST(MusicController, PublishingClearsOrFillsTheFieldsAndCountsContent)
{
    MusicController controller;
    QSignalSpy content(&controller, &MusicController::hasContentChanged);
    // No title was polled, so nowPlaying stays unset even though the queue gives the widget
    // something to keep it open.
    controller.applyPollResult(true, MusicWidgetPlaybackTarget::appleMusic, snapshot(false, {}, 3));
    EXPECT_FALSE(controller.nowPlaying().has_value());
    EXPECT_EQ(controller.upNextTrackCount(), 3);
    EXPECT_TRUE(controller.hasContent()) << "queued tracks alone keep the widget";

    // This snapshot has no artist, so the controller must fill in its placeholder name. It also
    // carries a queue of 4, which must be published as 0 because the target is spotify.
    controller.applyPollResult(true, MusicWidgetPlaybackTarget::spotify, snapshot(true, QStringLiteral("Song"), 4));
    EXPECT_EQ(controller.nowPlayingArtist(), MusicController::kUnknownArtist);
    EXPECT_EQ(controller.upNextTrackCount(), 0) << "only the desktop player's queue is counted";
    EXPECT_TRUE(controller.isPlaying());

    // The first argument is what isMusicAppRunning reports, and it holds even when no player was
    // chosen and the content is gone.
    controller.applyPollResult(true, MusicWidgetPlaybackTarget::none, std::nullopt);
    EXPECT_FALSE(controller.hasContent());
    EXPECT_TRUE(controller.isMusicAppRunning());
    // hasContent goes from false to true with the queue, stays true with the song and falls back
    // to false with none. Three results thus give two signals, since the second changes nothing
    // about it.
    EXPECT_EQ(content.count(), 2);
}

TEST(MusicController, WithoutABusEveryPollFindsNothing)
{
    MusicController controller;
    // Starting from true makes the later false meaningful: it can only come from the poll
    // overwriting the state.
    controller.setIsPlaying(true);
    bool done = false;
    controller.pollPlayersOnce([&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(controller.isPlaying());
    controller.togglePlayPause();
    EXPECT_TRUE(controller.isPlaying()) << "flipped at once";
    ASSERT_TRUE(waitUntil([&] { return !controller.isPlaying(); })) << "and set back by the poll 0.3 s later";
}

// The loopback server's address is given to MusicArtwork as its search base, so searches stay on
// this machine. Server and client are fixture members and so outlive the MusicArtwork objects that
// the test bodies hold.
class MusicArtworkTest : public ::testing::Test {
protected:
    LoopbackHttpServer server;
    tessarine::platform::HttpClient http;

    // Only the timeout can be varied; the body cap stays at the class default, which the test of
    // huge bodies relies on.
    std::unique_ptr<MusicArtwork> artwork(std::chrono::milliseconds timeout = MusicArtwork::kTransferTimeout)
    {
        return std::make_unique<MusicArtwork>(
            http, MusicArtwork::Options{server.baseUrl(), MusicArtwork::kMaxBodyBytes, timeout});
    }

    // Turns the callback into a plain return value by waiting for it. A null image is the answer
    // for "no artwork", so the wait has its own expectation: a callback that never came is
    // reported and not mistaken for that answer.
    static QImage fetch(MusicArtwork& art, const ArtworkRequest& request)
    {
        QImage result;
        bool done = false;
        art.artwork(request, [&](const QImage& image) {
            result = image;
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done; }));
        return result;
    }

    // The track is the same for each request, so two requests differ only by address and target.
    // Its ampersand, spaces and full stop also give the search term something to encode.
    ArtworkRequest playing(const QString& artUrl, MusicWidgetPlaybackTarget target = MusicWidgetPlaybackTarget::spotify)
    {
        return ArtworkRequest{target, QStringLiteral("org.mpris.MediaPlayer2.spotify"), artUrl,
                              NowPlaying{QStringLiteral("Mrs. Robinson"), QStringLiteral("Simon & Garfunkel")}};
    }

    // The link is built from the server's own address because it has to be absolute: a relative
    // one is refused, as FailuresGiveNoArtwork shows.
    QByteArray searchAnswer(const QByteArray& path)
    {
        return R"({"resultCount":1,"results":[{"artworkUrl100":")" + server.url(path).toString().toUtf8() + R"("}]})";
    }
};

TEST_F(MusicArtworkTest, PlayersArtOverHttpIsFetchedOnceForTheSameTrack)
{
    server.route("GET", "/art.png", ScriptedResponse{200, {{"Content-Type", "image/png"}}, pngBytes(Qt::red)});
    auto art = artwork();
    const QImage image = fetch(*art, playing(server.url("/art.png").toString()));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::red));
    // Asks the same MusicArtwork again, since the reuse under test belongs to repeated requests on
    // one object.
    fetch(*art, playing(server.url("/art.png").toString()));
    EXPECT_EQ(server.requests().size(), 1) << "same player, track and address: no second request";
}

TEST_F(MusicArtworkTest, LocalArtIsReadOnlyFromARegularFile)
{
    tessarine::testing::TempHome home;
    const QString path = home.path() + QStringLiteral("/cover.png");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pngBytes(Qt::blue));
    // Closing flushes the buffered bytes to disk, so the picture is complete before the artwork
    // code opens it.
    file.close();
    auto art = artwork();
    EXPECT_EQ(fetch(*art, playing(QUrl::fromLocalFile(path).toString())).pixelColor(0, 0), QColor(Qt::blue));

    // A link or a folder is not read; the search runs in its place (and finds nothing here).
    QFile::link(path, home.path() + QStringLiteral("/link.png"));
    auto other = artwork();
    // The link points at a picture that was just read successfully, so a null image here comes
    // from refusing the link and not from unreadable data.
    EXPECT_TRUE(fetch(*other, playing(QUrl::fromLocalFile(home.path() + "/link.png").toString())).isNull());
    EXPECT_TRUE(fetch(*other, playing(QUrl::fromLocalFile(home.path()).toString())).isNull());
}

TEST_F(MusicArtworkTest, SearchFallbackEncodesTheWholeTermAndFetchesTheFirstResult)
{
    // Two requests are needed: the search answers with a link, and that link is then fetched for
    // the picture.
    server.route("GET", "/search", ScriptedResponse::json(searchAnswer("/cover100.png")));
    server.route("GET", "/cover100.png", ScriptedResponse{200, {}, pngBytes(Qt::green)});
    auto art = artwork();
    // A player without art: the search runs.
    const QImage image = fetch(*art, playing(QString()));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::green));
    // Must stop the test when the list is empty, because first() needs at least one element.
    ASSERT_GE(server.requests().size(), 1);
    // The term is the artist, a space and the title. The ampersand in the artist becomes %26; left
    // bare it would end the term after "Simon ".
    EXPECT_EQ(server.requests().first().query(),
              "term=Simon%20%26%20Garfunkel%20Mrs.%20Robinson&media=music&entity=song&limit=1");

    // The title comes before the artist in the arguments but after it in the term. Unencoded, this
    // title would add a second limit parameter and the # would cut the rest off as a fragment.
    const std::optional<QUrl> url =
        MusicArtwork::searchUrl(server.baseUrl(), QStringLiteral("x&limit=200"), QStringLiteral("C++ #1"));
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->query(QUrl::FullyEncoded),
              QStringLiteral("term=C%2B%2B%20%231%20x%26limit%3D200&media=music&entity=song&limit=1"));
}

TEST_F(MusicArtworkTest, FailuresGiveNoArtwork)
{
    struct Case {
        const char* name;
        QByteArray searchBody;
        int status;
    };
    // Each row fails at a different step: status, parsing, an empty result list, the link's scheme
    // and the link's form. The first has a valid body, so the status alone must reject it.
    const Case cases[] = {
        {"HTTP 500", searchAnswer("/cover.png"), 500},
        {"bad JSON", "{results: [", 200},
        {"no results", R"({"resultCount":0,"results":[]})", 200},
        {"a link that is not http", R"({"results":[{"artworkUrl100":"file:///etc/passwd"}]})", 200},
        {"a relative link", R"({"results":[{"artworkUrl100":"/cover.png"}]})", 200},
    };
    // The picture really is served, so the rows that point to it fail because the answer was
    // refused and not because the image was missing.
    server.route("GET", "/cover.png", ScriptedResponse{200, {}, pngBytes(Qt::red)});
    for (const Case& c : cases) {
        server.route("GET", "/search",
                     ScriptedResponse{c.status, {{"Content-Type", "application/json"}}, c.searchBody});
        // The request is identical in every row, so a new MusicArtwork keeps one row's outcome
        // from answering for the next.
        auto art = artwork();
        EXPECT_TRUE(fetch(*art, playing(QString(), MusicWidgetPlaybackTarget::none)).isNull()) << c.name;
    }
    EXPECT_FALSE(MusicArtwork::isFetchableAddress(QUrl(QStringLiteral("ftp://example.com/a.png"))));
}

TEST_F(MusicArtworkTest, HugeBodiesAndSilentServersAreCutOff)
{
    // Streamed by the server as it is read: the art gives up at its cap, far from the end.
    constexpr qint64 hugeBytes = 200 * 1024 * 1024;
    server.route("GET", "/huge.png", ScriptedResponse{}.withGeneratedBody(hugeBytes));
    auto art = artwork();
    EXPECT_TRUE(fetch(*art, playing(server.url("/huge.png").toString())).isNull());
    // A null image alone could also mean the body was read in full and then dropped; the server's
    // byte count shows that the transfer ended early.
    EXPECT_LT(server.bytesSent(), hugeBytes) << "the whole body was read";

    // A server that takes the request and never answers: only the art's own timeout can end the wait,
    // and the log says that is what ended it.
    tessarine::testing::LogCapture log("tessarine.artwork");
    server.route("GET", "/silent.png", ScriptedResponse{}.stallingAfter(0));
    auto impatient = artwork(std::chrono::milliseconds(300));
    EXPECT_TRUE(fetch(*impatient, playing(server.url("/silent.png").toString())).isNull());
    EXPECT_TRUE(log.contains(QStringLiteral("timed out"))) << log.lines().join(u'\n').toStdString();
}

TEST(MusicVisualizer, IdleBarsAreFlatAndNeedNoTimer)
{
    // The largest time checks that the limits still hold after very long running.
    for (double t : {0.0, 1.3, 1e6}) {
        EXPECT_EQ(MusicVisualizerView::barHeights(t, false, 22), (std::array<double, 3>{2, 2, 2}));
        for (double fraction : MusicVisualizerView::barFractions(t, true)) {
            EXPECT_GE(fraction, 0.2);
            EXPECT_LE(fraction, 0.8);
        }
    }
    // The bar colour keeps the RGB values and takes 40% of full opacity: 255 * 0.4 = 102.
    EXPECT_EQ(visualizerBarColor(QColor(10, 20, 30, 255)), QColor(10, 20, 30, 102));
    MusicVisualizerView view(false, 22, Qt::white, 3, 3);
    view.show();
    EXPECT_FALSE(view.isAnimating());
    // Animation needs both playing and being visible. The view is already shown here, so playing
    // starts it; hiding it below stops it although playing is still set.
    view.setIsPlaying(true);
    EXPECT_TRUE(view.isAnimating());
    view.hide();
    EXPECT_FALSE(view.isAnimating());
}

class MusicViewsTest : public tessarine::widgets::media::testing::MediaViewTest {
protected:
    MusicController controller;
};

TEST_F(MusicViewsTest, StripItemLayoutFollowsSettingsAndScale)
{
    MusicMenuBarView view(controller, store, false);
    showInWindow(view);
    EXPECT_EQ(view.height(), 26);
    EXPECT_TRUE(view.artView()->isVisible());
    EXPECT_TRUE(view.artView()->showsPlaceholder());
    EXPECT_EQ(view.artView()->size(), QSize(26, 26));
    EXPECT_EQ(view.playPauseButton()->pixelSize(), 17);
    EXPECT_FALSE(view.titleLabel()->isVisible()) << "title off by default";

    // The settings change after the view is shown, so it has to follow the store live. Doubling
    // the scale takes the height from 26 to 52 and the symbol from 17 to 34.
    store.setTessarineMenuBarScale(2);
    musicSettings::showTitle.set(store, true);
    musicSettings::showAlbumArt.set(store, false);
    controller.setNowPlaying(QStringLiteral("A title far too long to fit the strip at all"), QStringLiteral("X"));
    EXPECT_EQ(view.height(), 52);
    EXPECT_EQ(view.playPauseButton()->pixelSize(), 34);
    EXPECT_FALSE(view.artView()->isVisible());
    EXPECT_TRUE(view.titleLabel()->isVisible());
    // The title's width limit scales too: 80 at scale 1, as the artwork test below uses, is 160 at
    // scale 2.
    EXPECT_LE(view.titleLabel()->maximumWidth(), 160);
    EXPECT_EQ(view.layout()->contentsMargins().left(), 16);

    // The last argument makes this a preview, which stays at scale 1 although the store now says
    // 2.
    MusicMenuBarView preview(controller, store, true);
    EXPECT_DOUBLE_EQ(preview.scale(), 1.0);
}

TEST_F(MusicViewsTest, OnlyTheRealStripItemRestartsPolling)
{
    // The preview has to be shown first. Both views share the controller, so once the real item
    // has started polling, the preview's lack of effect could not be seen.
    MusicMenuBarView preview(controller, store, true);
    showInWindow(preview);
    EXPECT_FALSE(controller.isPolling());
    MusicMenuBarView item(controller, store, false);
    showInWindow(item);
    EXPECT_TRUE(controller.isPolling());
    controller.stopPollLoop();
}

TEST_F(MusicViewsTest, PlayPauseSwapsItsSymbolAtOnce)
{
    controller.setIsPlaying(true);
    MusicMenuBarView view(controller, store, true);
    EXPECT_EQ(view.playPauseButton()->symbol(), QStringLiteral("pause.fill"));
    view.playPauseButton()->click();
    // Nothing waits between the click and this check, so the symbol must change during the click
    // and not with a later poll.
    EXPECT_EQ(view.playPauseButton()->symbol(), QStringLiteral("play.fill"));
}

TEST_F(MusicViewsTest, StripItemPlayingWithArtwork)
{
    controller.applyPollResult(true, MusicWidgetPlaybackTarget::appleMusic,
                               snapshot(true, QStringLiteral("Blue in Green"), 0, QStringLiteral("Miles Davis")));
    musicSettings::showTitle.set(store, true);
    // A preview does not start polling, so the result applied above cannot be replaced by a poll
    // that finds no player.
    MusicMenuBarView view(controller, store, true);
    QImage cover(40, 40, QImage::Format_RGB32);
    cover.fill(QColor(200, 60, 40));
    view.artView()->setImage(cover);
    showInWindow(view);
    EXPECT_FALSE(view.artView()->showsPlaceholder());
    // The expected text is worked out with the label's own font metrics, because where the title
    // is cut depends on the fonts installed.
    EXPECT_EQ(view.titleLabel()->text(),
              view.titleLabel()->fontMetrics().elidedText(QStringLiteral("Blue in Green"), Qt::ElideRight, 80));
    const QImage shot = saveScreenshot(view, QStringLiteral("music-strip-playing"));
    // The artwork's colour fills the middle of the circle.
    const QPoint artCentre = view.artView()->geometry().center() + QPoint(8, 8);
    EXPECT_EQ(shot.pixelColor(artCentre), QColor(200, 60, 40));
    saveScreenshot(view, QStringLiteral("music-strip-playing-dark"), true);
}

TEST_F(MusicViewsTest, MainViewShowsTheTrackOrNothingPlaying)
{
    MusicWidgetView view(controller, store);
    showInWindow(view);
    // Polling is stopped before the fields are set by hand, since a poll that finds no player
    // would publish over them.
    controller.stopPollLoop();
    EXPECT_TRUE(view.nothingPlayingLabel()->isVisible());
    EXPECT_EQ(view.nothingPlayingLabel()->text(), QStringLiteral("Nothing playing"));

    controller.setUpNextTrackCount(2);
    EXPECT_TRUE(view.nothingPlayingLabel()->isVisible()) << "a queue alone has no track to show";
    // An empty artist must appear as the placeholder name, while the title alone is enough to
    // replace the "Nothing playing" label.
    controller.setNowPlaying(QStringLiteral("So What"), QString());
    EXPECT_FALSE(view.nothingPlayingLabel()->isVisible());
    EXPECT_EQ(view.titleLabel()->text(), QStringLiteral("So What"));
    EXPECT_EQ(view.artistLabel()->text(), QStringLiteral("Unknown Artist"));
    EXPECT_TRUE(view.artView()->showsPlaceholder());
    saveScreenshot(view, QStringLiteral("music-main-view"));
}
