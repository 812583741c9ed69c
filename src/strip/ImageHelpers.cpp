#include "strip/ImageHelpers.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/files/BoundedFile.h"
#include "platform/work/WorkerPool.h"
#include "strip/PngRows.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QHash>
#include <QMimeDatabase>
#include <QMutex>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <expected>
#include <functional>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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
constexpr qint64 kMaxImageFileBytes = kMaxPictureBytes;
constexpr qint64 kMaxThumbnailFileBytes = 8LL * 1024 * 1024;
// After a decode that took this much memory, what it freed goes back to the system at once: the
// allocator would otherwise keep the program at its largest picture for good.
constexpr qint64 kTrimAfterBytes = 32LL * 1024 * 1024;

// A picture file as a decoder reads it, never past the size it had when it was opened: a file that
// grows while a decoder walks it (a GIF's frames, an SVG read whole) ends where it ended then.
class OpenedPictureFile : public QIODevice {
public:
    OpenedPictureFile() = default;

    std::expected<qint64, platform::FileReadError> open(const QString& path, qint64 maxBytes)
    {
        // The file buffers its reads; this device only bounds them, so it keeps no buffer of its own.
        const std::expected<qint64, platform::FileReadError> opened =
            platform::openRegularFile(path, maxBytes, m_file, QIODevice::ReadOnly);
        if (!opened)
            return opened;
        m_size = *opened;
        QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        return opened;
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }
    bool seek(qint64 position) override
    {
        return position >= 0 && position <= m_size && m_file.seek(position) && QIODevice::seek(position);
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 left = m_size - m_file.pos();
        if (left <= 0)
            return 0;
        return m_file.read(data, std::min(maxSize, left));
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QFile m_file;
    qint64 m_size = 0;
};

// A decoder over a picture's bytes, each kind of source bounded. A decode reads a file whole into memory
// first and the decoder reads from there: a decoder given the path would block for good on a FIFO named
// like a picture and never end on a link to a device. A question the header answers (a size, the number
// of pictures) reads the file only as far as the decoder asks, through OpenedPictureFile.
class BoundedImageReader {
public:
    enum class FileRead { whole, asAsked };

    BoundedImageReader(const PictureSource& source, qint64 maxBytes, FileRead read = FileRead::whole)
    {
        QIODevice* device = &m_buffer;
        if (!source.path.isEmpty() && read == FileRead::asAsked) {
            const std::expected<qint64, platform::FileReadError> opened = m_file.open(source.path, maxBytes);
            if (!opened) {
                m_error = opened.error();
                return;
            }
            m_fileSize = *opened;
            device = &m_file;
        } else if (!source.path.isEmpty()) {
            auto bytes = platform::readRegularFile(source.path, maxBytes);
            if (!bytes) {
                m_error = bytes.error();
                return;
            }
            m_bytes = std::move(*bytes);
            m_fileSize = m_bytes.size();
        } else {
            if (source.bytes.size() > maxBytes) {
                m_error = platform::FileReadError::TooLarge;
                return;
            }
            m_bytes = source.bytes;
        }
        if (device == &m_buffer) {
            m_buffer.setBuffer(&m_bytes);
            m_buffer.open(QIODevice::ReadOnly);
        }
        m_reader.setDevice(device);
        // Formats without a signature of their own (TGA) are known by the file's extension only; a file
        // whose name lies about its format (a photo saved as ".png") is read as what it holds. Bytes in
        // memory keep the format they came with.
        const QByteArray named =
            source.path.isEmpty() ? source.format : QFileInfo(source.path).suffix().toLower().toLatin1();
        m_reader.setFormat(named);
        if (!source.path.isEmpty() && !m_reader.canRead()) {
            const QByteArray held = QImageReader::imageFormat(device);
            if (!held.isEmpty() && held != named) {
                m_reader.setDevice(device);
                m_reader.setFormat(held);
            }
        }
        m_reader.setAutoTransform(true);
        m_reader.setAllocationLimit(kPictureAllocationLimitMiB);
        m_open = source.frame == 0 || m_reader.jumpToImage(source.frame);
    }
    BoundedImageReader(const BoundedImageReader&) = delete;
    BoundedImageReader& operator=(const BoundedImageReader&) = delete;

    bool isOpen() const { return m_open; }
    // Why the bytes could not be had; none when they were (and the frame asked for was missing).
    std::optional<platform::FileReadError> error() const { return m_error; }
    QImageReader& reader() { return m_reader; }
    // What was read into memory; nothing for a file read as asked.
    const QByteArray& bytes() const { return m_bytes; }
    // The file's size when it was opened; -1 for bytes handed in.
    qint64 fileSize() const { return m_fileSize; }

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
    OpenedPictureFile m_file;
    QImageReader m_reader;
    qint64 m_fileSize = -1;
    bool m_open = false;
    std::optional<platform::FileReadError> m_error;
};

// Decoders that make the picture at the asked size while decoding, without the whole picture ever in
// memory: JPEG by its 1/2, 1/4, 1/8 decode, SVG by drawing at that size.
bool decodesAtScaledSize(const QImageReader& reader)
{
    const QByteArray format = reader.format();
    return format == "jpeg" || format == "jpg" || format == "svg" || format == "svgz";
}

qint64 fullSizeBytes(QSize size)
{
    return size.isValid() ? qint64(size.width()) * size.height() * 4 : 0;
}

void giveBackMemoryAfter(QSize decoded)
{
#if defined(__GLIBC__)
    if (fullSizeBytes(decoded) >= kTrimAfterBytes)
        malloc_trim(0);
#else
    Q_UNUSED(decoded);
#endif
}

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
    return decodePicture(PictureSource::file(path), 0);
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
        BoundedImageReader source(PictureSource::file(candidate), kMaxThumbnailFileBytes,
                                  BoundedImageReader::FileRead::asAsked);
        if (!source.isOpen())
            continue;
        // A thumbnail writes its stamp ahead of its pixels: one of an older file is passed over unread.
        QString stamp = source.reader().text(QStringLiteral("Thumb::MTime"));
        if (!stamp.isEmpty() && stamp.toLongLong() != mtime)
            continue;
        const QImage image = normalized(source.reader().read());
        if (image.isNull())
            continue;
        if (stamp.isEmpty())
            stamp = image.text(QStringLiteral("Thumb::MTime"));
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

// A PNG whose whole picture is past this is read row by row instead of whole.
constexpr qint64 kWholePngBytes = 64LL * 1024 * 1024;

// The rows of a PNG averaged into the size `targetFor` gives for its own: see decodePngByRows.
std::optional<QImage> readPngRows(PngRowReader& png, const std::function<QSize(QSize)>& targetFor)
{
    if (!png.readable())
        return std::nullopt;
    const int width = png.width();
    const int height = png.height();
    const QSize target = targetFor(QSize(width, height));
    const int outWidth = std::clamp(target.width(), 1, width);
    const int outHeight = std::clamp(target.height(), 1, height);
    QImage image(outWidth, outHeight, QImage::Format_ARGB32);
    noteDecodeHeld(image.size());
    std::vector<png_byte> row(size_t(width) * 4);
    // Per output pixel: red, green and blue weighted by alpha, alpha, and the count of input pixels.
    std::vector<quint64> sums(size_t(outWidth) * 5, 0);
    std::vector<int> column(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
        column[size_t(x)] = int(qint64(x) * outWidth / width);
    // Every row is inflated, but a few rows and columns for each output pixel are enough to average:
    // at most about four each way.
    const int rowStep = std::max(1, height / (outHeight * 4));
    const int columnStep = std::max(1, width / (outWidth * 4));
    for (int y = 0; y < height; ++y) {
        if (!png.readRow(row.data()))
            return std::nullopt;
        for (int x = 0; y % rowStep == 0 && x < width; x += columnStep) {
            const png_byte* p = &row[size_t(x) * 4];
            quint64* s = &sums[size_t(column[size_t(x)]) * 5];
            s[0] += quint64(p[0]) * p[3];
            s[1] += quint64(p[1]) * p[3];
            s[2] += quint64(p[2]) * p[3];
            s[3] += p[3];
            s[4] += 1;
        }
        // Input rows map onto output rows in order; the last input row of each output row writes it.
        const int outY = int(qint64(y) * outHeight / height);
        const bool lastOfOutputRow = y + 1 == height || int(qint64(y + 1) * outHeight / height) != outY;
        if (!lastOfOutputRow)
            continue;
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(outY));
        for (int x = 0; x < outWidth; ++x) {
            const quint64* s = &sums[size_t(x) * 5];
            const quint64 alpha = s[3];
            line[x] = alpha == 0 ? qRgba(0, 0, 0, 0)
                                 : qRgba(int(s[0] / alpha), int(s[1] / alpha), int(s[2] / alpha),
                                         int(alpha / std::max<quint64>(s[4], 1)));
        }
        std::fill(sums.begin(), sums.end(), 0);
        if (platform::workersStopping())
            return std::nullopt;
    }
    return image;
}

std::optional<QImage> readPngByRows(const QByteArray& bytes, QSize target)
{
    PngRowReader png(bytes);
    return readPngRows(png, [target](QSize) { return target; });
}

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// The signature (8), the header chunk's length and type (8), then width, height, depth, colour type,
// compression and filter (13): the interlace method is the 29th byte.
constexpr qsizetype kPngHeadBytes = 29;

struct PngHead {
    QSize size;
    bool interlaced = false;
};

std::optional<PngHead> pngHead(const QByteArray& head)
{
    if (head.size() < kPngHeadBytes || std::memcmp(head.constData(), kPngSignature, 8) != 0
        || head.mid(12, 4) != "IHDR")
        return std::nullopt;
    const auto word = [&](int at) {
        return quint32(uchar(head[at])) << 24 | quint32(uchar(head[at + 1])) << 16 | quint32(uchar(head[at + 2])) << 8
               | quint32(uchar(head[at + 3]));
    };
    const quint32 width = word(16), height = word(20);
    if (width == 0 || height == 0 || width > quint32(INT_MAX) || height > quint32(INT_MAX))
        return std::nullopt;
    return PngHead{QSize(int(width), int(height)), head[28] == 1};
}

QString megabytes(qint64 bytes)
{
    return QString::number((bytes + 512 * 1024) / (1024 * 1024));
}

QString interlacedTooLarge(QSize size)
{
    return QStringLiteral("is an interlaced PNG too large to show (%1 \u00d7 %2): its rows come in seven passes, so "
                          "it cannot be read at the size shown. Saved without interlacing, it shows.")
        .arg(size.width())
        .arg(size.height());
}

QString tooLargeToShow(QSize size)
{
    return QStringLiteral("is too large to show (%1 \u00d7 %2): only JPEG and SVG pictures and PNG pictures that "
                          "are not interlaced are read at the size shown.")
        .arg(size.width())
        .arg(size.height());
}

QString cannotRead(const QString& reason)
{
    QString sentence = QStringLiteral("cannot be read: ") + reason;
    if (!sentence.endsWith(QLatin1Char('.')))
        sentence += QLatin1Char('.');
    return sentence;
}

// A PNG file past kMaxPictureBytes, read from the file a row at a time rather than into memory: a
// camera-size photo saved as PNG is hundreds of megabytes. None for anything else, and for a PNG the row
// reader refuses (interlaced), with `why` saying so.
std::optional<QImage> readLargePngFile(const QString& path, int maxPixelSize, QString& why)
{
    QFile file;
    const std::expected<qint64, platform::FileReadError> opened =
        platform::openRegularFile(path, kMaxRowReadPictureBytes, file, QIODevice::ReadOnly | QIODevice::Unbuffered);
    if (!opened) {
        why = opened.error() == platform::FileReadError::TooLarge
                  ? QStringLiteral("is too large to read: a picture file is read up to %1 MB.")
                        .arg(megabytes(kMaxRowReadPictureBytes))
                  : cannotRead(platform::describeFileReadError(opened.error()));
        return std::nullopt;
    }
    const std::optional<PngHead> head = pngHead(file.peek(kPngHeadBytes));
    if (!head) {
        why = QStringLiteral("is too large to read (%1 MB): past %2 MB only a PNG picture is read, row by row.")
                  .arg(megabytes(*opened), megabytes(kMaxPictureBytes));
        return std::nullopt;
    }
    if (head->interlaced || maxPixelSize <= 0) {
        why = head->interlaced ? interlacedTooLarge(head->size) : tooLargeToShow(head->size);
        return std::nullopt;
    }
    PngRowReader png(file);
    std::optional<QImage> image = readPngRows(
        png, [maxPixelSize](QSize size) { return size.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio); });
    if (!image)
        why = cannotRead(QStringLiteral("the PNG is damaged or cut short"));
    return image;
}

std::atomic<quint64> g_decodesBegun{0};
std::atomic<qint64> g_largestDecodeHeld{0};

// Files that did not decode, by path and size asked, with what the file was then and why. Bounded:
// past its size it starts afresh, which costs at most one more decode of each.
constexpr qsizetype kRememberedFailures = 1024;
struct Failure {
    PictureStamp stamp;
    QString why;
};
QMutex g_failuresMutex;
QHash<QString, Failure>& rememberedFailures()
{
    static QHash<QString, Failure> failures;
    return failures;
}

QString failureKey(const PictureSource& source, int maxPixelSize)
{
    return source.path + QLatin1Char('|') + QString::number(source.frame) + QLatin1Char('|')
           + QString::number(maxPixelSize);
}

bool failedBefore(const QString& key, const PictureStamp& stamp, QString& why)
{
    const QMutexLocker lock(&g_failuresMutex);
    const auto found = rememberedFailures().constFind(key);
    if (found == rememberedFailures().cend() || found->stamp != stamp)
        return false;
    why = found->why;
    return true;
}

void rememberFailure(const QString& key, const PictureStamp& stamp, const QString& why)
{
    const QMutexLocker lock(&g_failuresMutex);
    QHash<QString, Failure>& failures = rememberedFailures();
    if (failures.size() >= kRememberedFailures && !failures.contains(key))
        failures.clear();
    failures.insert(key, Failure{stamp, why});
}

void forgetFailure(const QString& key)
{
    const QMutexLocker lock(&g_failuresMutex);
    rememberedFailures().remove(key);
}

std::optional<QImage> decodeOnce(const PictureSource& source, int maxPixelSize, QString& why);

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
    return decodePicture(PictureSource::file(path), maxPixelSize);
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

QSize pictureSize(const PictureSource& source)
{
    // A PNG past what is decoded from memory is read row by row, so its size is asked too; a frame past
    // the first is looked for only within the bound of a decode.
    const qint64 maxBytes = source.frame == 0 ? kMaxRowReadPictureBytes : kMaxPictureBytes;
    BoundedImageReader opened(source, maxBytes, BoundedImageReader::FileRead::asAsked);
    if (!opened.isOpen())
        return {};
    if (opened.fileSize() > kMaxPictureBytes) {
        QIODevice* file = opened.reader().device();
        const std::optional<PngHead> head = pngHead(file->peek(kPngHeadBytes));
        return head ? head->size : QSize();
    }
    if (!opened.reader().canRead())
        return {};
    const QSize size = opened.reader().size();
    return opened.reader().transformation().testFlag(QImageIOHandler::TransformationRotate90) ? size.transposed()
                                                                                              : size;
}

QByteArray pictureFormat(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader::imageFormat(&buffer);
}

PictureStamp pictureStamp(const QString& path)
{
    struct stat status {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    PictureStamp stamp;
    stamp.size = qint64(status.st_size);
    stamp.modifiedNs = qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    stamp.changedNs = qint64(status.st_ctim.tv_sec) * 1'000'000'000 + status.st_ctim.tv_nsec;
    stamp.inode = quint64(status.st_ino);
    stamp.device = quint64(status.st_dev);
    return stamp;
}

quint64 pictureDecodesBegun()
{
    return g_decodesBegun.load();
}

void loadPictureDecodersAhead(QObject* context, std::function<void()> done)
{
    platform::runInBackground(
        context,
        [] {
            // Bytes of no format: the reader asks every decoder whether it knows them, which loads each.
            QByteArray nothing(16, '\x01');
            QBuffer buffer(&nothing);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            (void)reader.canRead();
        },
        [done = std::move(done)] {
            if (done)
                done();
        });
}

void giveBackPictureMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

qint64 largestDecodeHeld()
{
    return g_largestDecodeHeld.load();
}

void resetLargestDecodeHeld()
{
    g_largestDecodeHeld = 0;
}

void noteDecodeHeld(QSize size)
{
    const qint64 pixels = size.isValid() ? qint64(size.width()) * size.height() : 0;
    qint64 largest = g_largestDecodeHeld.load();
    while (pixels > largest && !g_largestDecodeHeld.compare_exchange_weak(largest, pixels)) {
    }
}

std::optional<PictureFrames> pictureFrames(const QString& path)
{
    BoundedImageReader opened(PictureSource::file(path), kMaxPictureBytes, BoundedImageReader::FileRead::asAsked);
    QImageReader& reader = opened.reader();
    if (!opened.isOpen() || !reader.canRead())
        return std::nullopt;
    PictureFrames frames;
    frames.count = std::max(reader.imageCount(), 0);
    for (const QString& key : reader.textKeys())
        frames.text.insert(key, reader.text(key));
    return frames;
}

std::optional<QImage> decodePicture(const PictureSource& source, int maxPixelSize, QString* why)
{
    QString failure;
    std::optional<QImage> image;
    if (source.path.isEmpty()) {
        image = decodeOnce(source, maxPixelSize, failure);
    } else {
        const PictureStamp stamp = pictureStamp(source.path);
        const QString key = failureKey(source, maxPixelSize);
        if (stamp.isValid() && failedBefore(key, stamp, failure)) {
            if (why)
                *why = failure;
            return std::nullopt;
        }
        image = decodeOnce(source, maxPixelSize, failure);
        // A decode cut short because the program is leaving says nothing about the file.
        if (!image && stamp.isValid() && !platform::workersStopping())
            rememberFailure(key, stamp, failure);
        else if (image)
            forgetFailure(key);
    }
    if (!image && why)
        *why = failure;
    return image;
}

namespace {

// Why a picture file is refused for the size its header promises, asked before the file is read
// whole: a picture too large to decode costs its header, not the tens of megabytes read to refuse it.
// None when the header does not refuse it (or does not read: the whole read says why).
std::optional<QString> refusedByItsHeader(const PictureSource& source, int maxPixelSize)
{
    BoundedImageReader opened(source, kMaxPictureBytes, BoundedImageReader::FileRead::asAsked);
    QImageReader& reader = opened.reader();
    if (!opened.isOpen() || !reader.canRead() || decodesAtScaledSize(reader))
        return std::nullopt;
    const QSize size = reader.size();
    if (fullSizeBytes(size) <= qint64(kPictureAllocationLimitMiB) * 1024 * 1024)
        return std::nullopt;
    QIODevice* file = reader.device();
    const std::optional<PngHead> head = file->seek(0) ? pngHead(file->peek(kPngHeadBytes)) : std::nullopt;
    // A PNG that is not interlaced is read row by row at the size shown.
    if (head && !head->interlaced && maxPixelSize > 0)
        return std::nullopt;
    return head && head->interlaced ? interlacedTooLarge(size) : tooLargeToShow(size);
}

std::optional<QImage> decodeOnce(const PictureSource& source, int maxPixelSize, QString& why)
{
    ++g_decodesBegun;
    if (!source.path.isEmpty() && source.frame == 0) {
        const std::expected<qint64, platform::FileReadError> file =
            platform::checkRegularFile(source.path, kMaxPictureBytes);
        if (!file && file.error() == platform::FileReadError::TooLarge)
            return readLargePngFile(source.path, maxPixelSize, why);
    }
    if (!source.path.isEmpty()) {
        if (const std::optional<QString> refused = refusedByItsHeader(source, maxPixelSize)) {
            why = *refused;
            return std::nullopt;
        }
    }
    BoundedImageReader opened(source, kMaxPictureBytes);
    if (!opened.isOpen()) {
        if (const std::optional<platform::FileReadError> error = opened.error())
            why = *error == platform::FileReadError::TooLarge
                      ? QStringLiteral("is too large to read: picture data is read up to %1 MB.")
                            .arg(megabytes(kMaxPictureBytes))
                      : cannotRead(platform::describeFileReadError(*error));
        else
            why = QStringLiteral("holds no picture %1.").arg(source.frame + 1);
        return std::nullopt;
    }
    QImageReader& reader = opened.reader();
    if (!reader.canRead()) {
        why = cannotRead(reader.errorString());
        return std::nullopt;
    }
    const QSize size = reader.size();
    const bool scalesWhileDecoding = decodesAtScaledSize(reader);
    if (reader.format() == "png" && fullSizeBytes(size) > kWholePngBytes && maxPixelSize > 0) {
        if (std::optional<QImage> shrunk =
                readPngByRows(opened.bytes(), size.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio)))
            return shrunk;
    }
    // The header is believed before a byte of pixels is made: a small file can promise gigabytes.
    if (!scalesWhileDecoding && fullSizeBytes(size) > qint64(kPictureAllocationLimitMiB) * 1024 * 1024) {
        const std::optional<PngHead> head = pngHead(opened.bytes().left(kPngHeadBytes));
        why = head && head->interlaced ? interlacedTooLarge(size) : tooLargeToShow(size);
        return std::nullopt;
    }
    if (size.isValid() && maxPixelSize > 0 && decoderScalesCorrectly(reader)) {
        // The reader reports the stored size; a quarter-turned image swaps its sides after transform.
        const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        QSize target = turned ? size.transposed() : size;
        if (std::max(target.width(), target.height()) > maxPixelSize)
            target.scale(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio);
        reader.setScaledSize(turned ? target.transposed() : target);
    }
    QImage image = normalized(reader.read());
    if (image.isNull()) {
        why = cannotRead(reader.errorString());
        return std::nullopt;
    }
    noteDecodeHeld(image.size());
    if (maxPixelSize > 0 && std::max(image.width(), image.height()) > maxPixelSize)
        image = image.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (!scalesWhileDecoding)
        giveBackMemoryAfter(size);
    return image;
}

} // namespace

std::optional<QImage> decodePngByRows(const QByteArray& bytes, QSize target)
{
    return readPngByRows(bytes, target);
}

PictureLoader::PictureLoader(QObject* parent) : QObject(parent)
{
}

void PictureLoader::load(const PictureSource& source, int maxPixelSize, Done done)
{
    run([source, maxPixelSize] { return decodePicture(source, maxPixelSize); }, std::move(done));
}

void PictureLoader::run(Work work, Done done)
{
    m_pending = Request{std::move(work), std::move(done), ++m_generation};
    if (!m_running)
        startNext();
}

void PictureLoader::cancel()
{
    ++m_generation;
    m_pending.reset();
}

void PictureLoader::startNext()
{
    if (!m_pending)
        return;
    Request request = std::move(*m_pending);
    m_pending.reset();
    m_running = true;
    platform::runInBackground(
        this,
        [work = std::move(request.work)]() -> std::optional<QImage> {
            if (platform::workersStopping())
                return std::nullopt;
            return work();
        },
        [this, generation = request.generation, done = std::move(request.done)](std::optional<QImage> image) {
            m_running = false;
            // A newer request is waiting: it is started before this result is handed over, so a caller
            // that asks again from its callback never finds the loader busy with nothing.
            const bool current = generation == m_generation;
            startNext();
            if (current)
                done(std::move(image));
        });
}

} // namespace tessarine::strip

#include "moc_ImageHelpers.cpp"
