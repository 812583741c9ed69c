#include "platform/files/PngEncoding.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

using tessarine::platform::encodePng;

namespace {

// A picture whose every pixel differs from its neighbours, so a swapped channel, a lost row or a
// shifted column shows.
QImage gradient(QSize size, QImage::Format format, int alpha)
{
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, QColor((x * 37) % 256, (y * 53) % 256, (x + y) % 256, alpha));
    }
    return image.convertToFormat(format);
}

} // namespace

// What a PNG reader makes of the bytes is the picture given, in every layout the program hands over:
// its own icon (premultiplied, translucent), photos (no alpha), palette and one-bit pictures.
TEST(PngEncodingTest, ThePictureReadsBackAsItWas)
{
    const struct {
        const char* what;
        std::function<QImage()> make;
    } cases[] = {
        {"opaque 32-bit",
         [] {
             return gradient({23, 17}, QImage::Format_RGB32, 255);
         }},
        {"translucent premultiplied",
         [] {
             return gradient({64, 64}, QImage::Format_ARGB32_Premultiplied, 128);
         }},
        {"clear",
         [] {
             return gradient({5, 3}, QImage::Format_ARGB32, 0);
         }},
        {"24-bit rows with padding",
         [] {
             return gradient({7, 5}, QImage::Format_RGB888, 255);
         }},
        {"palette",
         [] {
             return gradient({16, 9}, QImage::Format_Indexed8, 255);
         }},
        {"one bit",
         [] {
             return gradient({13, 4}, QImage::Format_Mono, 255);
         }},
        {"one pixel",
         [] {
             return gradient({1, 1}, QImage::Format_ARGB32, 200);
         }},
        {"one long row",
         [] {
             return gradient({2000, 1}, QImage::Format_ARGB32, 255);
         }},
        {"one tall column",
         [] {
             return gradient({1, 2000}, QImage::Format_ARGB32, 255);
         }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        const QImage image = row.make();
        const std::optional<QByteArray> png = encodePng(image);
        ASSERT_TRUE(png.has_value());
        ASSERT_TRUE(png->startsWith("\x89PNG\r\n\x1a\n"));
        const QImage read = QImage::fromData(*png, "PNG");
        ASSERT_FALSE(read.isNull());
        ASSERT_EQ(read.size(), image.size());
        EXPECT_EQ(read.convertToFormat(QImage::Format_RGBA8888), image.convertToFormat(QImage::Format_RGBA8888));
    }
}

TEST(PngEncodingTest, NoPictureGivesNoBytes)
{
    EXPECT_FALSE(encodePng(QImage()).has_value());
}
