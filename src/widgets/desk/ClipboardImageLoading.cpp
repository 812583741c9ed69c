#include "widgets/desk/ClipboardImageLoading.h"

#include "platform/files/BoundedFile.h"
#include "platform/work/WorkerPool.h"
#include "strip/ImageHelpers.h"
#include "widgets/desk/ClipboardManager.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tessarine::widgets::desk {

namespace {

// Larger picture files are kept in the history by name only.
constexpr qint64 kMaxClipboardImageFileBytes = 64LL * 1024 * 1024;

// Whether a decoder knows the picture, from its header: whether its pixels decode too is found when its
// thumbnail is made.
bool readable(const QByteArray& bytes)
{
    return strip::pictureSize(strip::PictureSource::data(bytes)).isValid();
}

} // namespace

void returnFreedMemory()
{
#if defined(__GLIBC__)
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        platform::workerPool().start([] { malloc_trim(0); });
    else
        malloc_trim(0);
#endif
}

const QStringList& clipboardImageExtensions()
{
    static const QStringList extensions = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                           QStringLiteral("gif"), QStringLiteral("heic"), QStringLiteral("heif"),
                                           QStringLiteral("bmp"), QStringLiteral("tiff"), QStringLiteral("tif"),
                                           QStringLiteral("webp")};
    return extensions;
}

std::optional<QByteArray> loadImageData(const QString& path, const QString& extension)
{
    if (!clipboardImageExtensions().contains(extension))
        return std::nullopt;
    // A FIFO or a device named like a picture would block the poll or never end, and a copied file of
    // gigabytes would be read whole into the history: none of them is opened.
    if (!platform::checkRegularFile(path, kMaxClipboardImageFileBytes))
        return std::nullopt;

    static const QStringList rawBytesExtensions = {QStringLiteral("png"), QStringLiteral("jpg"),
                                                   QStringLiteral("jpeg")};
    if (rawBytesExtensions.contains(extension)) {
        const auto bytes = platform::readRegularFile(path, kMaxClipboardImageFileBytes);
        if (bytes && !bytes->isEmpty() && readable(*bytes))
            return *bytes;
    }

    // Anything else becomes PNG of the decoded picture (the first frame of an animation), no larger
    // than the history keeps a picture.
    const std::optional<QImage> image =
        strip::decodePicture(strip::PictureSource::file(path), ClipboardManager::kMaxImageSide);
    if (!image)
        return std::nullopt;
    return pngDataForImage(*image);
}

std::optional<QByteArray> pngDataForImage(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

} // namespace tessarine::widgets::desk
