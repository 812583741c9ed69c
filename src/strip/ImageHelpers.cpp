#include "strip/ImageHelpers.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/files/BoundedFile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeDatabase>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace tessarine::strip {

namespace {

const QSet<QString> kImageExtensions{
    QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),  QStringLiteral("gif"),
    QStringLiteral("webp"), QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("tiff"),
    QStringLiteral("tif"),  QStringLiteral("bmp"),  QStringLiteral("ico"),  QStringLiteral("avif"),
    QStringLiteral("jfif"), QStringLiteral("psd"),  QStringLiteral("raw"),  QStringLiteral("cr2"),
    QStringLiteral("cr3"),  QStringLiteral("nef"),  QStringLiteral("arw"),  QStringLiteral("dng"),
    QStringLiteral("orf"),  QStringLiteral("rw2"),  QStringLiteral("srw"),  QStringLiteral("sr2"),
    QStringLiteral("3fr"),  QStringLiteral("pef"),  QStringLiteral("svg")};

// A picture file larger than this is not decoded for a preview: the desktop's cached thumbnail or the
// file's icon stands in for it.
constexpr qint64 kMaxImageFileBytes = 64LL * 1024 * 1024;
constexpr qint64 kMaxThumbnailFileBytes = 8LL * 1024 * 1024;

// Decoders read from memory, never from the path: a FIFO named like a picture would block the
// reading thread for good, and a link to a device or a growing file would never end.
class BoundedImageReader {
public:
    BoundedImageReader(const QString& path, qint64 maxBytes)
    {
        auto bytes = platform::readRegularFile(path, maxBytes);
        if (!bytes)
            return;
        m_bytes = std::move(*bytes);
        m_buffer.setBuffer(&m_bytes);
        m_buffer.open(QIODevice::ReadOnly);
        m_reader.setDevice(&m_buffer);
        // Formats without a signature of their own (TGA) are known by the file's extension only.
        m_reader.setFormat(QFileInfo(path).suffix().toLower().toLatin1());
        m_reader.setAutoTransform(true);
        m_open = true;
    }
    BoundedImageReader(const BoundedImageReader&) = delete;
    BoundedImageReader& operator=(const BoundedImageReader&) = delete;

    bool isOpen() const { return m_open; }
    QImageReader& reader() { return m_reader; }

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
    QImageReader m_reader;
    bool m_open = false;
};

// One-bit and palette images are drawn as bitmaps by parts of the painter, and the PNG reader's own
// scaling garbles their rows: every picture leaves here as 32-bit colour.
QImage normalized(QImage image)
{
    if (image.isNull() || image.depth() == 32)
        return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

bool decoderScalesCorrectly(const QImageReader& reader)
{
    switch (reader.imageFormat()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
        return false;
    default:
        return true;
    }
}

std::optional<QImage> readWhole(const QString& path)
{
    BoundedImageReader source(path, kMaxImageFileBytes);
    if (!source.isOpen())
        return std::nullopt;
    QImage image = normalized(source.reader().read());
    if (image.isNull())
        return std::nullopt;
    return image;
}

QString cacheHome()
{
    const QByteArray xdg = qgetenv("XDG_CACHE_HOME");
    if (!xdg.isEmpty() && QFileInfo(QString::fromLocal8Bit(xdg)).isAbsolute())
        return QString::fromLocal8Bit(xdg);
    return QStandardPaths::writableLocation(QStandardPaths::HomeLocation) + QStringLiteral("/.cache");
}

// A cached thumbnail counts only while it describes the file as it is now.
std::optional<QImage> cachedThumbnail(const QString& path, int pixelSize)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    const QByteArray uri = QUrl::fromLocalFile(info.absoluteFilePath()).toEncoded();
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) + QStringLiteral(".png");
    QStringList folders;
    if (pixelSize > 512)
        folders = {QStringLiteral("xx-large"), QStringLiteral("x-large"), QStringLiteral("large")};
    else if (pixelSize > 256)
        folders = {QStringLiteral("x-large"), QStringLiteral("xx-large"), QStringLiteral("large")};
    else
        folders = {QStringLiteral("large"), QStringLiteral("x-large"), QStringLiteral("xx-large"),
                   QStringLiteral("normal")};
    const qint64 mtime = info.lastModified().toSecsSinceEpoch();
    for (const QString& folder : folders) {
        const QString candidate = cacheHome() + QStringLiteral("/thumbnails/") + folder + QLatin1Char('/') + name;
        BoundedImageReader source(candidate, kMaxThumbnailFileBytes);
        if (!source.isOpen())
            continue;
        const QImage image = normalized(source.reader().read());
        if (image.isNull())
            continue;
        QString stamp = image.text(QStringLiteral("Thumb::MTime"));
        if (stamp.isEmpty())
            stamp = source.reader().text(QStringLiteral("Thumb::MTime"));
        if (!stamp.isEmpty() && stamp.toLongLong() != mtime)
            continue;
        // The cache is named by a hash; the entry still has to say it is this file's.
        const QString owner = image.text(QStringLiteral("Thumb::URI"));
        if (!owner.isEmpty() && owner.toUtf8() != uri)
            continue;
        return image;
    }
    return std::nullopt;
}

} // namespace

double currentMenuBarScale(const platform::UserDefaults& defaults)
{
    const QVariant stored = defaults.object(QStringLiteral("tessarine.menuBarScale"));
    switch (stored.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong: {
        const double value = stored.toDouble();
        if (std::isnan(value))
            return 1.0;
        return std::clamp(value, 1.0, 3.0);
    }
    default:
        return 1.0;
    }
}

bool isImageFile(const QString& path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension.isEmpty())
        return false;
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
    if (type.isValid() && !type.isDefault()
        && (type.name().startsWith(QLatin1String("image/")) || type.inherits(QStringLiteral("image/x-generic"))))
        return true;
    return kImageExtensions.contains(extension);
}

std::optional<QImage> downsampleImage(const QString& path, int maxPixelSize)
{
    BoundedImageReader source(path, kMaxImageFileBytes);
    if (!source.isOpen())
        return std::nullopt;
    QImageReader& reader = source.reader();
    if (!reader.canRead())
        return std::nullopt;
    QSize size = reader.size();
    if (size.isValid() && maxPixelSize > 0 && decoderScalesCorrectly(reader)) {
        // The reader reports the stored size; a quarter-turned image swaps its sides after transform.
        const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        QSize target = turned ? size.transposed() : size;
        if (std::max(target.width(), target.height()) > maxPixelSize)
            target.scale(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio);
        reader.setScaledSize(turned ? target.transposed() : target);
    }
    QImage image = normalized(reader.read());
    if (image.isNull())
        return std::nullopt;
    if (maxPixelSize > 0 && std::max(image.width(), image.height()) > maxPixelSize)
        image = image.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

double thumbnailScreenScale()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 2.0;
}

std::optional<QImage> thumbnailForFile(const QString& path, double screenScale)
{
    const int pixels = int(std::lround(256 * std::max(screenScale, 1.0)));
    if (auto cached = cachedThumbnail(path, pixels))
        return cached;
    if (auto small = downsampleImage(path, 512))
        return small;
    return readWhole(path);
}

std::optional<QImage> loadImageForFile(const QString& path, bool accessSecurityScoped)
{
    Q_UNUSED(accessSecurityScoped);
    if (!isImageFile(path))
        return std::nullopt;
    if (auto whole = readWhole(path))
        return whole;
    if (auto small = downsampleImage(path, 512))
        return small;
    return thumbnailForFile(path, thumbnailScreenScale());
}

} // namespace tessarine::strip
