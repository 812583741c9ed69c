/*
 * Builds the strip item and the full widget view on a controller fed by the fake browsers, then
 * checks which controls they offer, their geometry and the text they show. Settings are changed
 * and the controller refreshed while a view exists, so the tests also cover views following their
 * sources. Along the way the views are painted to PNG files for a person to look at; nothing
 * compares those pictures.
 */
#include "VideoFixture.h"
#include "support/WaitUntil.h"

#include "widgets/media/VideoMenuBarView.h"
#include "widgets/media/VideoStreamingServiceBrand.h"
#include "widgets/media/VideoViewParts.h"
#include "widgets/media/VideoWidgetView.h"
#include "widgets/media/VideoSettings.h"

#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tessarine::widgets::media::testing {
namespace {

// Paints at twice the widget's size with a matching device pixel ratio, so the widget still draws
// in its own coordinates but comes out sharp. Passing DrawChildren alone leaves out the widget's
// window background, which lets the given colour show through.
void savePng(QWidget& widget, const QString& name, const QColor& background = QColor(236, 236, 236))
{
    QDir().mkpath(QStringLiteral(TESSARINE_BUILD_DIR "/screenshots"));
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(background);
    QPainter painter(&image);
    widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    image.save(QStringLiteral(TESSARINE_BUILD_DIR "/screenshots/") + name + QStringLiteral(".png"));
}

QList<VideoControl> controlsOf(const VideoMenuBarView& view)
{
    QList<VideoControl> out;
    for (const auto& part : view.parts())
        out.append(part.control);
    return out;
}

class VideoViewsTest : public VideoTest {};

TEST_F(VideoViewsTest, StripItemRowFollowsTheSettingsAndTheVideo)
{
    auto controller = makeController();
    VideoMenuBarView view(*controller, store, true);
    using C = VideoControl;
    // With no video there is nothing to skip or detach, so the next-episode and picture-in-picture
    // buttons are absent.
    EXPECT_EQ(controlsOf(view), (QList<C>{C::seekBack, C::playPause, C::seekForward}));
    EXPECT_EQ(view.height(), 26);
    // Inset 3, then a 16:9 tile 20 high and so 320/9 = 35.56 wide, then a gap of 6: the first
    // button starts at 44.56.
    EXPECT_NEAR(view.parts().first().rect.left(), 3 + 320.0 / 9 + 6, 0.01);
    // Each of the three buttons takes a gap of 6 and a width of 20, then 6 closes the row: 3 +
    // 35.56 + 78 + 6 = 122.56, rounded up to 123.
    EXPECT_EQ(view.width(), qCeil(3 + 320.0 / 9 + 3 * (6 + 20) + 6));
    savePng(view, "video-strip-no-video");

    store.setVideoHideSeekStepButtons(true);
    store.setVideoHidePlayButton(true);
    videoSettings::hideSkipNextEpisodeButton.set(store, true);
    // The tile becomes a control once the play button is hidden; in the other lists here, where
    // the play button is shown, it is not among the parts.
    EXPECT_EQ(controlsOf(view), QList<C>{C::thumbnail}); // the tile toggles play and pause
    // 38.56 rounds up to 39.
    EXPECT_EQ(view.width(), qCeil(3 + 320.0 / 9));       // no trailing inset
    store.setVideoShowThumbnail(false);
    EXPECT_TRUE(controlsOf(view).isEmpty());

    store.setVideoShowThumbnail(true);
    store.setVideoHideSeekStepButtons(false);
    store.setVideoHidePlayButton(false);
    videoSettings::hideSkipNextEpisodeButton.set(store, false);
    videoSettings::showTitle.set(store, true);
    // Setting a page title is enough to bring out the two buttons that need a video; no browser
    // has been probed.
    controller->setPageTitle(QStringLiteral("A rather long page title that will not fit"));
    EXPECT_EQ(controlsOf(view),
              (QList<C>{C::seekBack, C::playPause, C::seekForward, C::nextEpisode, C::pictureInPicture}));
    // The painted buttons are buttons of their own to the keyboard and screen readers: one each, named.
    QStringList names;
    for (const strip::PaintedControl& control : view.paintedControls()) {
        names << control.name;
        EXPECT_TRUE(QRect(QPoint(), view.size()).contains(control.rect)) << control.name.toStdString();
    }
    EXPECT_EQ(names,
              (QStringList{"Back 10 seconds", "Play", "Forward 10 seconds", "Next episode", "Picture in Picture"}));
    // The long title is cut to at most 80 wide, and the lower bound catches a title squeezed to
    // almost nothing.
    EXPECT_LE(view.titleRect().width(), 80);
    EXPECT_GT(view.titleRect().width(), 40);
}

TEST_F(VideoViewsTest, StripItemScalesExceptInThePreview)
{
    auto controller = makeController();
    // At scale 2 every length doubles, so the first button moves from 44.56 to 6 + 71.11 + 12 =
    // 89.11. The preview keeps its height of 26.
    store.setTessarineMenuBarScale(2);
    VideoMenuBarView strip(*controller, store, false);
    VideoMenuBarView preview(*controller, store, true);
    EXPECT_EQ(strip.height(), 52);
    EXPECT_NEAR(strip.parts().first().rect.left(), 6 + 2 * 320.0 / 9 + 12, 0.01);
    EXPECT_EQ(preview.height(), 26);
    // Only the real strip item starts polling when it comes on screen.
    preview.show();
    // The preview is shown first because both views share one controller: once the strip has
    // started polling, this check could no longer tell which view did it.
    EXPECT_FALSE(controller->isPolling());
    strip.show();
    EXPECT_TRUE(controller->isPolling());
}

TEST_F(VideoViewsTest, StripItemWithLiveFrameAndWithPoster)
{
    automation.chrome.running = true;
    QImage frame(160, 90, QImage::Format_RGB32);
    QPainter p(&frame);
    p.fillRect(frame.rect(), QColor(30, 110, 200));
    p.fillRect(QRect(0, 60, 160, 30), QColor(40, 160, 60));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    frame.save(&buffer, "JPEG");
    auto payload = playing("Mountain lake — live", 75);
    // The frame travels inside the payload as a data URL, so no network is needed to show it.
    payload.th = "data:image/jpeg;base64," + QString::fromLatin1(bytes.toBase64());
    automation.chrome.tabs = {tab(1, "t", encodedPayload(payload))};
    automation.chrome.frontId = "t";
    auto controller = makeController();
    videoSettings::showTitle.set(store, true);
    controller->refresh();
    VideoMenuBarView view(*controller, store, true);
    // Decoding finishes some time after refresh() returns, so unlike the fake browser's answers it
    // has to be waited for.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !controller->isDecodingThumbnail(); }, 30000));
    EXPECT_FALSE(controller->thumbnailImage().isNull());
    savePng(view, "video-strip-live-frame");

    // This payload carries a service but no frame, which makes the controller fall back to the
    // service's poster.
    auto netflix = playing("Stranger Series: Chapter One", 75);
    netflix.svc = "netflix";
    automation.chrome.tab("t")->probe = encodedPayload(netflix);
    controller->refresh();
    // Equal cache keys mean both are the same shared image, a stricter check than equal pixels. An
    // equal-looking poster drawn afresh would fail it.
    EXPECT_EQ(controller->thumbnailImage().cacheKey(),
              brandPosterImage(VideoStreamingServiceBrand::netflix).cacheKey());
    savePng(view, "video-strip-poster");
}

TEST_F(VideoViewsTest, FullViewShowsTheMessageOrTheVideo)
{
    auto controller = makeController();
    VideoWidgetView view(*controller, store);
    view.resize(320, 160);
    auto* message = view.findChild<QLabel*>("videoMessage");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), VideoBrowserController::noVideoText());
    // The view is not shown in this test, so isVisible() would be false for every child;
    // isVisibleTo() asks whether the child would appear if the view did.
    EXPECT_TRUE(view.findChild<QWidget*>("videoControls")->isVisibleTo(&view));
    EXPECT_FALSE(view.findChild<QWidget*>("videoNextEpisode")->isVisibleTo(&view));
    savePng(view, "video-full-no-video");

    // A failed command's hint stands in for the message; an empty hint does not.
    controller->togglePlayPause();
    // No browser is marked as running, so the command fails, and the label has changed by the time
    // the call returns.
    EXPECT_EQ(message->text(), VideoBrowserController::automationHintText());

    store.setVideoHideSeekStepButtons(true);
    store.setVideoHidePlayButton(true);
    // With the seek and play buttons switched off and no video to bring out the others, the row
    // has nothing left and is hidden as a whole.
    EXPECT_FALSE(view.findChild<QWidget*>("videoControls")->isVisibleTo(&view));
}

TEST_F(VideoViewsTest, FullViewShowsTitleBrowserAndTimeAndNeverReadsTheTitleAsMarkup)
{
    automation.chrome.running = true;
    // A page chooses its own title, so it may contain tags. A QLabel left to detect the format by
    // itself could render them as rich text and load the image, hence the check for plain text
    // below.
    auto payload = playing("<b>Bold</b> <img src=x> title", 75);
    payload.d = 3725;
    automation.chrome.tabs = {tab(1, "t", encodedPayload(payload))};
    automation.chrome.frontId = "t";
    auto controller = makeController();
    controller->refresh();
    VideoWidgetView view(*controller, store);
    view.resize(320, 160);
    auto* title = view.findChild<QLabel*>("videoTitle");
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_TRUE(title->text().startsWith("<b>Bold</b>"));
    EXPECT_EQ(view.findChild<QLabel*>("videoBrowser")->text(), QStringLiteral("Chrome"));
    // 75 seconds is 1:15, and 3725 is 62 minutes and 5 seconds.
    EXPECT_EQ(view.findChild<QLabel*>("videoTime")->text(), QStringLiteral("1:15 / 62:05"));
    EXPECT_TRUE(view.findChild<QWidget*>("videoPictureInPicture")->isVisibleTo(&view));
    savePng(view, "video-full-playing");
}

TEST(VideoPlaybackTime, MinutesAreNotFoldedIntoHours)
{
    EXPECT_EQ(playbackTimeText(75, 3725), QStringLiteral("1:15 / 62:05"));
    // A length of zero drops the slash and the total, leaving the position with its seconds padded
    // to two digits.
    EXPECT_EQ(playbackTimeText(5, 0), QStringLiteral("0:05"));
}

} // namespace
} // namespace tessarine::widgets::media::testing
