// What the clipboard history keeps of a copied image file.
#include "widgets/desk/ClipboardImageLoading.h"

#include "support/TempHome.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tessarine::widgets::desk {
namespace {

QString fixture(const QString& name)
{
    return QStringLiteral(TESSARINE_TEST_DATA_DIR "/clipboard/") + name;
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

TEST(ClipboardImageLoadingTest, PngAndJpegFilesGiveTheirOwnBytes)
{
    for (const QString& name : {QStringLiteral("pic.png"), QStringLiteral("pic.jpg")}) {
        const QString path = fixture(name);
        const std::optional<QByteArray> data = loadImageData(path, name.section(u'.', -1));
        ASSERT_TRUE(data) << name.toStdString();
        EXPECT_EQ(*data, bytesOf(path)) << name.toStdString();
    }
}

TEST(ClipboardImageLoadingTest, OtherFormatsBecomePngOfTheSamePixelSize)
{
    for (const QString& extension :
         {QStringLiteral("gif"), QStringLiteral("bmp"), QStringLiteral("webp"), QStringLiteral("tiff")}) {
        const std::optional<QByteArray> data = loadImageData(fixture(QStringLiteral("pic.") + extension), extension);
        ASSERT_TRUE(data) << extension.toStdString();
        EXPECT_TRUE(data->startsWith("\x89PNG")) << extension.toStdString();
        EXPECT_EQ(QImage::fromData(*data).size(), QSize(7, 5)) << extension.toStdString();
    }
}

TEST(ClipboardImageLoadingTest, FilesThatGiveNoPictureGiveNothing)
{
    testing::TempHome home;
    QFile text(home.file(QStringLiteral("fake.png")));
    text.open(QIODevice::WriteOnly);
    text.write("just some words");
    text.close();
    EXPECT_FALSE(loadImageData(text.fileName(), QStringLiteral("png")));
    EXPECT_FALSE(loadImageData(home.file(QStringLiteral("missing.gif")), QStringLiteral("gif")));
    // A JPEG under a .png name still decodes, so its bytes are kept as they are.
    QFile::copy(fixture(QStringLiteral("pic.jpg")), home.file(QStringLiteral("renamed.png")));
    EXPECT_EQ(loadImageData(home.file(QStringLiteral("renamed.png")), QStringLiteral("png")),
              bytesOf(fixture(QStringLiteral("pic.jpg"))));
}

TEST(ClipboardImageLoadingTest, NeverOpensAFifo)
{
    // Opening a FIFO for reading blocks until a writer comes; returning at all shows it was not opened.
    testing::TempHome home;
    for (const QString& name : {QStringLiteral("pipe.txt"), QStringLiteral("pipe.png"), QStringLiteral("pipe.webp")}) {
        const QString path = home.path() + u'/' + name;
        ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        EXPECT_FALSE(loadImageData(path, name.section(u'.', -1))) << name.toStdString();
    }
}

// A copied picture file of gigabytes (here a real PNG start followed by a hole) is kept by name only:
// reading it whole would take the memory and the time the strip needs.
TEST(ClipboardImageLoadingTest, AHugePictureFileIsNotRead)
{
    testing::TempHome home;
    for (const QString& name : {QStringLiteral("huge.png"), QStringLiteral("huge.webp")}) {
        const QString path = home.file(name);
        ASSERT_TRUE(QFile::copy(fixture(QStringLiteral("pic.png")), path));
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ASSERT_TRUE(QFile::resize(path, 3LL << 30));
        EXPECT_FALSE(loadImageData(path, name.section(u'.', -1))) << name.toStdString();
    }
}

TEST(ClipboardImageLoadingTest, ImageObjectsBecomePng)
{
    QImage image(3, 9, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const std::optional<QByteArray> data = pngDataForImage(image);
    ASSERT_TRUE(data);
    EXPECT_EQ(QImage::fromData(*data, "PNG").size(), QSize(3, 9));
    EXPECT_FALSE(pngDataForImage(QImage()));
}

} // namespace
} // namespace tessarine::widgets::desk
