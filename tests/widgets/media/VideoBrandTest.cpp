/*
 * Checks how streaming brands map to and from their raw strings, and which poster each one gets.
 * Posters drawn in code are tested first, then a picture saved in the asset folder is shown to
 * replace hulu's drawn one. That file is not removed afterwards, so a later run may find it
 * already there, and the drawn-poster test has to leave hulu out.
 */
#include "widgets/media/VideoStreamingServiceBrand.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

namespace tessarine::widgets::media {
namespace {

TEST(VideoBrands, RawValuesMatchExactly)
{
    EXPECT_EQ(allStreamingBrands().size(), 10);
    EXPECT_EQ(streamingBrandFromRawValue("netflix"), VideoStreamingServiceBrand::netflix);
    // Near misses: the lookup neither ignores case nor trims spaces.
    for (const char* notBrand : {"YouTube", "Youtube", "disneyplus", " netflix", ""})
        EXPECT_FALSE(streamingBrandFromRawValue(QString::fromLatin1(notBrand))) << notBrand;
    EXPECT_EQ(displayName(VideoStreamingServiceBrand::prime), QStringLiteral("Prime Video"));
    EXPECT_EQ(assetImageName(VideoStreamingServiceBrand::crunchyroll), QStringLiteral("VideoThumbCrunchyroll"));
    // The round trip covers each listed brand, so one whose raw value cannot be read back fails
    // here.
    for (auto brand : allStreamingBrands())
        EXPECT_EQ(streamingBrandFromRawValue(rawValue(brand)), brand);
}

TEST(VideoBrands, PostersAreMadeOnceAtTwiceThePixels)
{
    QDir().mkpath(QStringLiteral(TESSARINE_BUILD_DIR "/screenshots"));
    QImage sheet(2 * 170, 5 * 100, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    int i = 0;
    for (auto brand : allStreamingBrands()) {
        if (brand == VideoStreamingServiceBrand::hulu)
            continue; // its asset replaces the mark in the next test
        const QImage poster = brandPosterImage(brand);
        EXPECT_EQ(poster.size(), QSize(320, 180)) << rawValue(brand).toStdString();
        EXPECT_EQ(poster.deviceIndependentSize(), QSizeF(160, 90));
        // Copies of a QImage that share pixels have the same cache key, so equal keys mean the
        // poster was not drawn again.
        EXPECT_EQ(brandPosterImage(brand).cacheKey(), poster.cacheKey());
        // The index counts drawn posters, so a skipped brand leaves no gap: i = 3 lands in column
        // 1, row 1, at (170, 100).
        painter.drawImage(QRectF((i % 2) * 170, (i / 2) * 100, 160, 90), poster);
        ++i;
    }
    painter.end();
    sheet.save(QStringLiteral(TESSARINE_BUILD_DIR "/screenshots/video-brand-marks.png"));

    // The peacock's dots alternate above and below the centre line; only Netflix's middle bar tilts.
    QImage peacock = brandPosterImage(VideoStreamingServiceBrand::peacock);
    const QColor background = QColor::fromRgbF(0.06f, 0.06f, 0.06f);
    auto isBackground = [&](int x, int y) {
        const QColor c = peacock.pixelColor(x, y);
        return std::abs(c.red() - background.red()) < 8 && std::abs(c.green() - background.green()) < 8;
    };
    // The first dot spans x 41..59 and y 32..50 in points, the second x 53..71 and y 40..58.
    EXPECT_FALSE(isBackground(2 * 50, 2 * 41));
    EXPECT_TRUE(isBackground(2 * 50, 2 * 54));
    EXPECT_FALSE(isBackground(2 * 62, 2 * 49));
    EXPECT_TRUE(isBackground(2 * 62, 2 * 36));
}

TEST(VideoBrands, AssetPictureReplacesTheMark)
{
    QDir().mkpath(brandAssetFolder());
    // The size differs from the drawn 320 x 180, so size alone tells the wait below which image it
    // got.
    QImage asset(40, 30, QImage::Format_RGB32);
    asset.fill(Qt::magenta);
    ASSERT_TRUE(asset.save(QDir(brandAssetFolder()).filePath("VideoThumbHulu.png")));
    // Decoded on a worker: the mark stands in until it is in.
    ASSERT_TRUE(tessarine::testing::waitUntil(
        [] { return brandPosterImage(VideoStreamingServiceBrand::hulu).size() == QSize(40, 30); }, 30000))
        << "as stored, not resized";
    const QImage poster = brandPosterImage(VideoStreamingServiceBrand::hulu);
    EXPECT_EQ(poster.pixelColor(5, 5), QColor(Qt::magenta));
    EXPECT_FALSE(loadBrandAssetImage(VideoStreamingServiceBrand::max)); // none there
}

} // namespace
} // namespace tessarine::widgets::media
