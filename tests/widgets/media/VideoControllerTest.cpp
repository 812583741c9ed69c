/*
 * Checks the refresh pass of the controller: in which order browsers and tabs are asked, what is
 * published, which tab is remembered or forgotten, and how passes are spaced and queued. The fake
 * automation answers from tabs that a test sets up and logs each call, so the order can be
 * compared as a list. A pass tries a browser's front tab, then the remembered tab, then a full
 * scan; while Picture in Picture is armed, its tab comes first. Thumbnails are decoded outside the
 * pass, so those tests wait for the decoder in real time.
 */
#include "VideoFixture.h"
#include "support/WaitUntil.h"

#include "widgets/media/VideoStreamingServiceBrand.h"
#include "widgets/media/VideoSettings.h"

#include <QBuffer>
#include <QSignalSpy>

namespace tessarine::widgets::media::testing {
namespace {

using ControllerKind = VideoBrowserKind;

// Makes a real JPEG frame of 16x9 pixels. The odd size is what later tells a decoded frame from a
// brand poster.
QString frameDataUrl(const QColor& color)
{
    QImage image(16, 9, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(bytes.toBase64());
}

TEST_F(VideoTest, NoBrowserRunningResetsWithoutSendingAnything)
{
    auto controller = makeController();
    // A leftover title makes the reset visible; without it the title would be empty before and
    // after.
    controller->setPageTitle(QStringLiteral("Old"));
    controller->refresh();
    EXPECT_EQ(automation.log, QStringList({"running safari", "running chrome"}));
    EXPECT_FALSE(controller->pageTitle());
    EXPECT_FALSE(controller->activeBrowser());
    // No scan was made, so no scan time may be noted. Otherwise the first scan after the browser
    // starts could be held back.
    EXPECT_FALSE(controller->lastChromeFullTabScan().isValid());
}

TEST_F(VideoTest, FrontTabPayloadIsPublishedAndItsTabRemembered)
{
    automation.chrome.running = true;
    // The title is empty on purpose, to show the fallback to "Video". The duration of 3725 seconds
    // must come through as a plain number.
    auto p = playing(QString(), 75);
    p.d = 3725;
    automation.chrome.tabs = {tab(7, "t1", encodedPayload(p))};
    automation.chrome.frontId = "t1";
    auto controller = makeController();
    QSignalSpy title(controller.get(), &VideoBrowserController::pageTitleChanged);
    controller->refresh();
    EXPECT_EQ(controller->pageTitle(), QStringLiteral("Video")); // an empty title
    EXPECT_TRUE(controller->isPlaying());
    EXPECT_EQ(controller->currentTimeSeconds(), 75);
    EXPECT_EQ(controller->durationSeconds(), 3725);
    EXPECT_EQ(controller->activeBrowser(), ControllerKind::chrome);
    EXPECT_EQ(controller->chromeVideoTabRef(), (BrowserTabRef{7, "t1"}));
    // Equal values notify nobody the second time.
    controller->refresh();
    EXPECT_EQ(title.count(), 1);
}

TEST_F(VideoTest, FrontBrowserIsAskedFirstAndTheOtherNotAtAll)
{
    automation.order = {ControllerKind::chrome, ControllerKind::safari};
    // Safari runs as well, so leaving it out is due to Chrome having answered and not to Safari
    // being closed.
    automation.chrome.running = automation.safari.running = true;
    automation.chrome.tabs = {tab(1, "c1", encodedPayload(playing("C")))};
    automation.chrome.frontId = "c1";
    auto controller = makeController();
    controller->refresh();
    EXPECT_TRUE(automation.calls("running safari").isEmpty());
    EXPECT_EQ(controller->pageTitle(), QStringLiteral("C"));
}

TEST_F(VideoTest, ClosedRememberedTabIsForgottenInThePassThatFindsIt)
{
    automation.chrome.running = true;
    automation.chrome.tabs = {tab(1, "front"), tab(2, "video", encodedPayload(playing("Film")))};
    // The video starts in the front tab, which is how the controller comes to remember it without
    // a scan.
    automation.chrome.frontId = "video";
    auto controller = makeController();
    controller->refresh();
    ASSERT_EQ(controller->chromeVideoTabRef(), (BrowserTabRef{2, "video"}));

    // The user moves to another tab, then closes the video's tab.
    automation.chrome.frontId = "front";
    automation.chrome.tab("video")->closed = true;
    automation.log.clear();
    clock.advanceSeconds(1);
    controller->refresh();
    // The whole pass in order. The front tab has no video, the remembered tab turns out to be
    // closed and is dropped, and the scan still runs in the same pass. It is not held back,
    // because the first pass found the video without scanning.
    EXPECT_EQ(automation.log, QStringList({"running safari", "running chrome", "front chrome probe",
                                           "tab chrome video probe", "scan chrome"}));
    EXPECT_FALSE(controller->chromeVideoTabRef());
    EXPECT_FALSE(controller->pageTitle());
}

TEST_F(VideoTest, BackgroundTabIsFoundThroughTheRememberedTabWithoutAScan)
{
    automation.chrome.running = true;
    automation.chrome.tabs = {tab(1, "front"), tab(2, "video", encodedPayload(playing("Film")))};
    automation.chrome.frontId = "video";
    auto controller = makeController();
    controller->refresh();
    // The video's tab stays open but is no longer in front, so the remembered tab must answer
    // before a scan is considered.
    automation.chrome.frontId = "front";
    automation.log.clear();
    controller->refresh();
    EXPECT_EQ(automation.calls("scan").size(), 0);
    EXPECT_EQ(controller->pageTitle(), QStringLiteral("Film"));
}

TEST_F(VideoTest, FullScansAreSpacedTwoSecondsPerBrowser)
{
    automation.chrome.running = true;
    automation.chrome.tabs = {tab(1, "front")};
    automation.chrome.frontId = "front";
    auto controller = makeController();
    controller->refresh();
    // The first pass scans at 0 ms. At 500 ms the next one may not, and at 500 + 1500 = 2000 ms it
    // may again, so the limit itself counts as late enough.
    clock.advanceMs(500);
    controller->refresh();
    EXPECT_EQ(automation.calls("scan chrome").size(), 1);
    clock.advanceMs(1500);
    controller->refresh();
    EXPECT_EQ(automation.calls("scan chrome").size(), 2);

    // A scan that finds the video remembers that tab and forgets the other browser's.
    automation.safari.running = true;
    automation.safari.tabs = {tab(5, "s", encodedPayload(playing("Safari film")))};
    automation.safari.frontId = "s";
    controller->refresh();
    EXPECT_TRUE(controller->safariVideoTabRef());
    automation.safari.running = false;
    // This tab is neither in front nor remembered, so only a scan can find it; the 2000 ms below
    // make one due.
    automation.chrome.tabs.append(tab(9, "hidden", encodedPayload(playing("Hidden"))));
    clock.advanceMs(2000);
    controller->refresh();
    EXPECT_EQ(controller->chromeVideoTabRef(), (BrowserTabRef{9, "hidden"}));
    EXPECT_FALSE(controller->safariVideoTabRef());
}

TEST_F(VideoTest, ThumbnailFollowsTheServiceAndTheLivePreviewSetting)
{
    automation.chrome.running = true;
    automation.chrome.tabs = {tab(1, "t")};
    automation.chrome.frontId = "t";
    auto controller = makeController();
    const QString frame = frameDataUrl(Qt::green);
    // The posters are recognised by cacheKey, which works only while brandPosterImage hands out
    // the same shared image on each call.
    const QImage netflix = brandPosterImage(VideoStreamingServiceBrand::netflix);
    const QImage youtube = brandPosterImage(VideoStreamingServiceBrand::youtube);

    enum Shows { liveFrame, netflixPoster, youtubePoster, nothing };
    // Netflix gets its poster even when a frame came along. YouTube shows the frame only with live
    // preview on, and its poster otherwise or when there is no frame; the spaces in one row show
    // that the name is trimmed. Any other service shows its frame whatever the setting, and
    // nothing without one.
    const struct {
        const char* svc;
        bool withFrame;
        bool preferLive;
        Shows shows;
    } cases[] = {
        {"netflix", true, true, netflixPoster},    {"netflix", true, false, netflixPoster},
        {"youtube", true, true, liveFrame},        {"youtube", true, false, youtubePoster},
        {" youtube ", false, true, youtubePoster}, {"other", true, false, liveFrame},
        {"other", false, true, nothing},           {"", true, true, liveFrame},
    };
    for (const auto& c : cases) {
        // The one controller goes through all rows, so each row also checks that the image of the
        // row before it is replaced.
        videoSettings::showLivePreviewWhenAvailable.set(store, c.preferLive);
        auto p = playing("Film");
        p.svc = QString::fromLatin1(c.svc);
        if (c.withFrame)
            p.th = frame;
        automation.chrome.tab("t")->probe = encodedPayload(p);
        controller->refresh();
        // Decoding finishes on its own time and not on the fake timers, so this waits in real time
        // with a wide limit.
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !controller->isDecodingThumbnail(); }, 30000));
        const QImage shown = controller->thumbnailImage();
        switch (c.shows) {
        case liveFrame:
            EXPECT_EQ(shown.size(), QSize(16, 9)) << c.svc;
            break;
        case netflixPoster:
            EXPECT_EQ(shown.cacheKey(), netflix.cacheKey()) << c.svc;
            break;
        case youtubePoster:
            EXPECT_EQ(shown.cacheKey(), youtube.cacheKey()) << c.svc;
            break;
        case nothing:
            EXPECT_TRUE(shown.isNull()) << c.svc;
            break;
        }
    }

    // A frame without the data prefix or without a comma is no frame; thumbnails off show nothing.
    for (const QString& bad : {frame.mid(5), QStringLiteral("data:image/jpeg;base64")}) {
        // The first bad value has lost the 5 characters "data:", the second ends before the comma.
        // The last row of the table left a frame showing, so an empty image here also means that
        // the old one was cleared.
        auto p = playing("Film");
        p.th = bad;
        automation.chrome.tab("t")->probe = encodedPayload(p);
        controller->refresh();
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !controller->isDecodingThumbnail(); }, 30000));
        EXPECT_TRUE(controller->thumbnailImage().isNull());
    }
    store.setVideoShowThumbnail(false);
    auto p = playing("Film");
    p.th = frame;
    automation.chrome.tab("t")->probe = encodedPayload(p);
    controller->refresh();
    EXPECT_TRUE(controller->thumbnailImage().isNull());
    // The setting reaches the page as well: the probe script is told not to draw a frame, so the
    // work is saved and not just its result dropped.
    EXPECT_TRUE(automation.scripts.last().contains("var SHOW=false"));
}

TEST_F(VideoTest, OversizedFrameIsRefused)
{
    automation.chrome.running = true;
    // One plain colour compresses to a small PNG, so it is the picture's measurements that are
    // refused and not the length of the data.
    QImage huge(4000, 10, QImage::Format_RGB32);
    huge.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    huge.save(&buffer, "PNG");
    auto p = playing("Film");
    p.th = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
    automation.chrome.tabs = {tab(1, "t", encodedPayload(p))};
    automation.chrome.frontId = "t";
    auto controller = makeController();
    controller->refresh();
    // Only the frame is refused. The rest of the same payload is still published.
    EXPECT_EQ(controller->pageTitle(), QStringLiteral("Film"));
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !controller->isDecodingThumbnail(); }, 30000));
    EXPECT_TRUE(controller->thumbnailImage().isNull());
}

TEST_F(VideoTest, PollLoopWaitsByTheThumbnailSettingAndRestartsOnEveryStart)
{
    // No browser runs here, so each pass makes exactly one Safari check and the number of checks
    // is the number of passes.
    auto controller = makeController();
    controller->startPolling();
    EXPECT_EQ(automation.calls("running safari").size(), 1);
    advance(330);
    EXPECT_EQ(automation.calls("running safari").size(), 2);
    // The wait in progress was set with thumbnails on, so one more pass comes after 330 ms. The
    // wait after that follows the new setting and lasts 2000 ms: nothing at 1000, a pass at 2000.
    store.setVideoShowThumbnail(false);
    advance(330);
    EXPECT_EQ(automation.calls("running safari").size(), 3);
    advance(1000);
    EXPECT_EQ(automation.calls("running safari").size(), 3);
    advance(1000);
    EXPECT_EQ(automation.calls("running safari").size(), 4);
    // A restart runs a pass at once and leaves one loop.
    controller->startPolling();
    // Two starts give two immediate passes, 4 + 2 = 6. After 2000 ms there is one more; a loop
    // left over from the first start would make it 8.
    controller->startPolling();
    EXPECT_EQ(automation.calls("running safari").size(), 6);
    advance(2000);
    EXPECT_EQ(automation.calls("running safari").size(), 7);
}

TEST_F(VideoTest, PassesQueueBehindAPassThatIsStillWaitingForTheBrowser)
{
    // A browser that answers the running check only when told.
    class SlowAutomation final : public platform::BrowserAutomation {
    public:
        // Holds the unanswered callbacks, so the test decides when a pass may go on. The other
        // calls answer at once with nothing.
        QList<std::function<void(bool)>> waiting;
        int checks = 0;
        QList<VideoBrowserKind> browserProbeOrder() const override { return {VideoBrowserKind::chrome}; }
        void isAppRunning(VideoBrowserKind, std::function<void(bool)> done) override
        {
            ++checks;
            waiting.append(done);
        }
        void runInFrontDocument(VideoBrowserKind, const QString&, TextCallback done) override { done(std::nullopt); }
        void runInBrowserTab(VideoBrowserKind, const QString&, const BrowserTabRef&, TextCallback done) override
        {
            done(std::nullopt);
        }
        void locateFrontTab(VideoBrowserKind, std::function<void(std::optional<BrowserTabRef>)> done) override
        {
            done(std::nullopt);
        }
        void scanTabsForVideo(VideoBrowserKind, const QString&, std::function<bool(const QString&)>,
                              std::function<void(std::optional<platform::BrowserScanHit>)> done) override
        {
            done(std::nullopt);
        }
        void sendNextEpisodeKeystroke(VideoBrowserKind, const BrowserTabRef&, std::function<void(bool)> done) override
        {
            done(false);
        }
    } slow;
    // The automation object is declared before the controller and so outlives it, as the
    // controller holds just a pointer to it.
    VideoBrowserController::Services services;
    services.automation = &slow;
    services.store = &store;
    services.clock = &clock;
    services.schedule = timers.scheduler();
    VideoBrowserController controller(std::move(services));
    int done = 0;
    controller.refresh([&] { ++done; });
    controller.refresh([&] { ++done; });
    // The second refresh has been accepted but has not asked the browser yet; one check means one
    // pass under way.
    EXPECT_EQ(slow.checks, 1);
    // The callback is taken off the list before it is called, because the call ends the first pass
    // and starts the second, which adds its own callback to the same list.
    slow.waiting.takeFirst()(false);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(slow.checks, 2);
    slow.waiting.takeFirst()(false);
    EXPECT_EQ(done, 2);
}

TEST_F(VideoTest, StickyTargetIsProbedBeforeTheFrontTabWhileArmed)
{
    automation.chrome.running = true;
    automation.chrome.tabs = {tab(1, "pip", encodedPayload(playing("In PiP"))),
                              tab(2, "other", encodedPayload(playing("Other")))};
    automation.chrome.frontId = "pip";
    auto controller = makeController();
    controller->refresh();
    controller->togglePictureInPicture(); // arms, then remembers the tab once its probe ran
    // The tab becomes the sticky target in the probe that follows the toggle, so the test waits
    // 450 ms before it checks.
    advance(450);
    ASSERT_TRUE(controller->stickyPictureInPictureEnabled());
    ASSERT_EQ(controller->chromeStickyPipTargetRef(), (BrowserTabRef{1, "pip"}));

    // Both tabs have a playing video and the other one is now in front, so only the sticky
    // target's priority explains the result.
    automation.chrome.frontId = "other";
    automation.log.clear();
    controller->refresh();
    EXPECT_EQ(automation.log.mid(0, 3), QStringList({"running safari", "running chrome", "tab chrome pip probe"}));
    EXPECT_EQ(controller->pageTitle(), QStringLiteral("In PiP"));

    // No video anywhere: the sticky target survives while armed.
    for (auto& t : automation.chrome.tabs)
        t.probe.reset();
    // Three seconds is more than the two second spacing, so a full scan is allowed as well and
    // still finds nothing.
    clock.advanceSeconds(3);
    controller->refresh();
    EXPECT_FALSE(controller->pageTitle());
    // The tab is still open and merely has no video at the moment, unlike the closed tab in the
    // earlier test, so it stays the target for when a video returns.
    EXPECT_EQ(controller->chromeStickyPipTargetRef(), (BrowserTabRef{1, "pip"}));
}

} // namespace
} // namespace tessarine::widgets::media::testing
