#include "strip/ImageHelpers.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/files/BoundedFile.h"
#include "platform/work/WorkerPool.h"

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

#include <png.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csetjmp>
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

// Decoders read from memory, never from the path: a FIFO named like a picture would block the
// reading thread for good, and a link to a device or a growing file would never end.
class BoundedImageReader {
public:
    BoundedImageReader(const PictureSource& source, qint64 maxBytes)
    {
        if (!source.path.isEmpty()) {
            auto bytes = platform::readRegularFile(source.path, maxBytes);
            if (!bytes) {
                m_error = bytes.error();
                return;
            }
            m_bytes = std::move(*bytes);
        } else {
            if (source.bytes.size() > maxBytes) {
                m_error = platform::FileReadError::TooLarge;
                return;
            }
            m_bytes = source.bytes;
        }
        m_buffer.setBuffer(&m_bytes);
        m_buffer.open(QIODevice::ReadOnly);
        m_reader.setDevice(&m_buffer);
        // Formats without a signature of their own (TGA) are known by the file's extension only.
        m_reader.setFormat(source.path.isEmpty() ? source.format
                                                 : QFileInfo(source.path).suffix().toLower().toLatin1());
        m_reader.setAutoTransform(true);
        m_reader.setAllocationLimit(kPictureAllocationLimitMiB);
        m_open = source.frame == 0 || m_reader.jumpToImage(source.frame);
    }
    BoundedImageReader(const QString& path, qint64 maxBytes) : BoundedImageReader(PictureSource::file(path), maxBytes)
    {
    }
    BoundedImageReader(const BoundedImageReader&) = delete;
    BoundedImageReader& operator=(const BoundedImageReader&) = delete;

    bool isOpen() const { return m_open; }
    // Why the bytes could not be had; none when they were (and the frame asked for was missing).
    std::optional<platform::FileReadError> error() const { return m_error; }
    QImageReader& reader() { return m_reader; }
    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
    QImageReader m_reader;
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

// A PNG whose whole picture is past this is read row by row instead of whole.
constexpr qint64 kWholePngBytes = 64LL * 1024 * 1024;

struct PngMemory {
    const QByteArray* bytes = nullptr;
    qsizetype offset = 0;
};

void readPngFile(png_structp png, png_bytep out, png_size_t length)
{
    auto* file = static_cast<QFile*>(png_get_io_ptr(png));
    if (file->read(reinterpret_cast<char*>(out), qint64(length)) != qint64(length))
        png_error(png, "cut short");
}

void readPngMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* memory = static_cast<PngMemory*>(png_get_io_ptr(png));
    if (qsizetype(length) > memory->bytes->size() - memory->offset)
        png_error(png, "cut short");
    std::memcpy(out, memory->bytes->constData() + memory->offset, length);
    memory->offset += qsizetype(length);
}

void pngFailed(png_structp png, png_const_charp)
{
    std::longjmp(png_jmpbuf(png), 1);
}

void pngWarning(png_structp, png_const_charp)
{
}

// What a row-by-row read works in. It lives on the heap, behind a pointer set before libpng's jump
// point, so an error jumping back there leaves nothing of it in doubt.
struct PngRows {
    std::vector<png_byte> row;
    // Per output pixel: red, green and blue weighted by alpha, alpha, and the count of input pixels.
    std::vector<quint64> sums;
    std::vector<int> column;
    QImage image;
};

// The rows of a PNG averaged into the size `targetFor` gives for its own: see decodePngByRows. The
// PNG comes through `readFn` from `io`.
std::optional<QImage> readPngRows(png_rw_ptr readFn, void* io, const std::function<QSize(QSize)>& targetFor)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFailed, pngWarning);
    if (!png)
        return std::nullopt;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return std::nullopt;
    }
    const std::unique_ptr<PngRows> work = std::make_unique<PngRows>();
    PngRows* const rows = work.get();
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    png_set_read_fn(png, io, readFn);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colourType = png_get_color_type(png, info);
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE || width == 0 || height == 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    // Every kind of PNG arrives as 8-bit RGBA.
    png_set_expand(png);
    png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    const QSize target = targetFor(QSize(int(width), int(height)));
    const int outWidth = std::clamp(target.width(), 1, int(width));
    const int outHeight = std::clamp(target.height(), 1, int(height));
    rows->image = QImage(outWidth, outHeight, QImage::Format_ARGB32);
    noteDecodeHeld(rows->image.size());
    rows->row.resize(size_t(width) * 4);
    rows->sums.assign(size_t(outWidth) * 5, 0);
    rows->column.resize(width);
    for (png_uint_32 x = 0; x < width; ++x)
        rows->column[x] = int(quint64(x) * quint64(outWidth) / width);
    // Every row is inflated, but a few rows and columns for each output pixel are enough to average:
    // at most about four each way.
    const png_uint_32 rowStep = std::max<png_uint_32>(1, height / (png_uint_32(outHeight) * 4));
    const png_uint_32 columnStep = std::max<png_uint_32>(1, width / (png_uint_32(outWidth) * 4));
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, rows->row.data(), nullptr);
        for (png_uint_32 x = 0; y % rowStep == 0 && x < width; x += columnStep) {
            const png_byte* p = &rows->row[size_t(x) * 4];
            quint64* s = &rows->sums[size_t(rows->column[x]) * 5];
            s[0] += quint64(p[0]) * p[3];
            s[1] += quint64(p[1]) * p[3];
            s[2] += quint64(p[2]) * p[3];
            s[3] += p[3];
            s[4] += 1;
        }
        // Input rows map onto output rows in order; the last input row of each output row writes it.
        const int outY = int(quint64(y) * quint64(outHeight) / height);
        const bool lastOfOutputRow = y + 1 == height || int(quint64(y + 1) * quint64(outHeight) / height) != outY;
        if (!lastOfOutputRow)
            continue;
        auto* line = reinterpret_cast<QRgb*>(rows->image.scanLine(outY));
        for (int x = 0; x < outWidth; ++x) {
            const quint64* s = &rows->sums[size_t(x) * 5];
            const quint64 alpha = s[3];
            line[x] = alpha == 0 ? qRgba(0, 0, 0, 0)
                                 : qRgba(int(s[0] / alpha), int(s[1] / alpha), int(s[2] / alpha),
                                         int(alpha / std::max<quint64>(s[4], 1)));
        }
        std::fill(rows->sums.begin(), rows->sums.end(), 0);
        if (platform::workersStopping()) {
            png_destroy_read_struct(&png, &info, nullptr);
            return std::nullopt;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return std::move(rows->image);
}

std::optional<QImage> readPngByRows(const QByteArray& bytes, QSize target)
{
    PngMemory memory{&bytes, 0};
    return readPngRows(readPngMemory, &memory, [target](QSize) { return target; });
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

// `file` opened on `path` when it is a regular file of at most maxBytes: opened without waiting (a FIFO
// is refused, never read) and checked on what was opened, not on the path.
std::expected<qint64, platform::FileReadError> openPictureFile(const QString& path, qint64 maxBytes, QFile& file)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::unexpected(errno == ENOENT || errno == ENOTDIR ? platform::FileReadError::Missing
                                                                   : platform::FileReadError::Unreadable);
    struct stat status {};
    std::optional<platform::FileReadError> refused;
    if (::fstat(fd, &status) != 0)
        refused = platform::FileReadError::Unreadable;
    else if (!S_ISREG(status.st_mode))
        refused = platform::FileReadError::NotRegularFile;
    else if (status.st_size > maxBytes)
        refused = platform::FileReadError::TooLarge;
    else if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        refused = platform::FileReadError::Unreadable;
    if (refused) {
        ::close(fd);
        return std::unexpected(*refused);
    }
    return qint64(status.st_size);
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
    const std::expected<qint64, platform::FileReadError> opened = openPictureFile(path, kMaxRowReadPictureBytes, file);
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
    std::optional<QImage> image = readPngRows(readPngFile, &file, [maxPixelSize](QSize size) {
        return size.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio);
    });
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
    if (!source.path.isEmpty() && source.frame == 0) {
        // A PNG past what is read into memory is read row by row: its size is in its first bytes.
        QFile file;
        const std::expected<qint64, platform::FileReadError> opened =
            openPictureFile(source.path, kMaxRowReadPictureBytes, file);
        if (opened && *opened > kMaxPictureBytes) {
            const std::optional<PngHead> head = pngHead(file.peek(kPngHeadBytes));
            return head ? head->size : QSize();
        }
    }
    BoundedImageReader opened(source, kMaxPictureBytes);
    if (!opened.isOpen() || !opened.reader().canRead())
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
    // Read from the file as the reader goes, not copied whole: most formats tell their pictures and
    // text from the header. Opened without blocking, and only a regular file within the bound.
    QFile file;
    if (!openPictureFile(path, kMaxPictureBytes, file))
        return std::nullopt;
    QImageReader reader(&file, QFileInfo(path).suffix().toLower().toLatin1());
    reader.setAllocationLimit(kPictureAllocationLimitMiB);
    if (!reader.canRead())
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

std::optional<QImage> decodeOnce(const PictureSource& source, int maxPixelSize, QString& why)
{
    ++g_decodesBegun;
    if (!source.path.isEmpty() && source.frame == 0) {
        const std::expected<qint64, platform::FileReadError> file =
            platform::checkRegularFile(source.path, kMaxPictureBytes);
        if (!file && file.error() == platform::FileReadError::TooLarge)
            return readLargePngFile(source.path, maxPixelSize, why);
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
