#pragma once

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

namespace tessarine::platform {
class UserDefaults;
}

namespace tessarine::strip {

// The menu-bar scale read straight from the preferences ("tessarine.menuBarScale"): a stored number
// clamped to 1...3, anything else 1.
double currentMenuBarScale(const platform::UserDefaults& defaults);

// Whether a path names an image, by its extension (case does not matter).
bool isImageFile(const QString& path);

// Every decode below reads only regular files of a bounded size (never a FIFO, a device or a link to
// one), and hands back 32-bit images whatever the file stores.

// The image of a file decoded with its orientation applied, its longer side at most maxPixelSize
// pixels (never enlarged). None when the file cannot be decoded.
std::optional<QImage> downsampleImage(const QString& path, int maxPixelSize);

// The desktop's cached thumbnail of a file (the freedesktop thumbnail cache under XDG_CACHE_HOME),
// 256 points at the given screen scale; else a 512-pixel decode; else the file decoded whole.
std::optional<QImage> thumbnailForFile(const QString& path, double screenScale);

// The screen scale thumbnails are made for: the primary screen's, or 2 without a screen.
double thumbnailScreenScale();

// An image file made displayable: decoded whole, else downsampled, else its thumbnail. None for a
// path that is not an image file. `accessSecurityScoped` is accepted for callers that pass it; files
// need no extra access grant here.
std::optional<QImage> loadImageForFile(const QString& path, bool accessSecurityScoped);

// ---- Pictures from outside: size first, decoded on a worker at the size shown ---------------------
//
// Everything above and below decodes on the calling thread; the GUI thread calls none of it, it asks a
// PictureLoader (or runs them through platform::runInBackground). A picture's size is read from its
// header before anything is decoded, and a decode never allocates more than kPictureAllocationLimitMiB:
// a picture whose decoder cannot shrink it while decoding (every format but JPEG and SVG) and whose
// full size is past that is not decoded at all, and its caller shows the file's icon or a placeholder.

inline constexpr int kPictureAllocationLimitMiB = 256;
// The largest picture file or picture data decoded at all, but for a PNG file read row by row.
inline constexpr qint64 kMaxPictureBytes = 64LL * 1024 * 1024;
// The largest PNG file read from disk row by row, one row in memory: a 200-megapixel photo.
inline constexpr qint64 kMaxRowReadPictureBytes = 1LL * 1024 * 1024 * 1024;

// Where a picture comes from: a file (read only when it is a regular file within kMaxPictureBytes, its
// extension naming formats without a signature of their own), or bytes already in memory, with an
// optional format name ("jpeg") for those.
struct PictureSource {
    QString path;
    QByteArray bytes;
    QByteArray format;
    // Which picture of a file that holds several (a dynamic wallpaper's frames), from 0.
    int frame = 0;

    static PictureSource file(const QString& path) { return {path, {}, {}, 0}; }
    static PictureSource data(const QByteArray& bytes, const QByteArray& format = {}) { return {{}, bytes, format, 0}; }
};

// What a picture file is now, to tell whether it changed since it was read: its size, its modification
// and status-change times and which file it is. Not valid when the path names nothing. One stat.
struct PictureStamp {
    qint64 size = -1;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    quint64 inode = 0;
    quint64 device = 0;

    bool isValid() const { return size >= 0; }
    bool operator==(const PictureStamp&) const = default;
};
PictureStamp pictureStamp(const QString& path);

// How many decodes this process has begun: a picture that is not read again does not count.
quint64 pictureDecodesBegun();

// The pictures a file holds and the text its first one carries (a dynamic wallpaper's schedule), read
// from the header as far as the format allows (a few kilobytes of a JPEG or PNG); none for a path that
// is no regular picture file within kMaxPictureBytes. Never decodes a picture; a format that counts
// its pictures by walking the file (GIF) reads it to the size it had when opened, so keep it to workers
// where that can be.
struct PictureFrames {
    int count = 0;
    QMap<QString, QString> text;
};
std::optional<PictureFrames> pictureFrames(const QString& path);

// The picture's size with its orientation applied, from its header alone (a PNG file past
// kMaxPictureBytes too); invalid when no installed decoder reads it. A file is read only as far as its
// decoder asks (tens of kilobytes of a camera's JPEG, its EXIF orientation included), never past the
// size it had when opened; a GIF is walked to its end. Of bytes in memory, cheap enough for any thread;
// of a file, workers only.
QSize pictureSize(const PictureSource& source);

// The format a decoder recognises in the data ("png", "jpeg"); empty when none does. Header only.
QByteArray pictureFormat(const QByteArray& bytes);

// The picture decoded with its orientation applied, its longer side at most maxPixelSize (0: its own
// size; never enlarged), 32-bit. None when it does not decode or would take more memory than the
// limit. A PNG file past kMaxPictureBytes (a camera-size photo) is read from the file row by row, when
// a size is asked. Slow for a large picture: workers only. A file that failed is remembered with its
// stamp: asked again at the same size it is not read again until it changes (a damaged photo costs one
// decode, not one at every opening of the view that shows it). When it does not decode, `why` is told in
// a sentence that follows the file's name ("is an interlaced PNG too large to show (9000 × 8000): ...",
// "cannot be read: no such file.").
std::optional<QImage> decodePicture(const PictureSource& source, int maxPixelSize, QString* why = nullptr);

// A PNG read one row at a time and averaged into `target` (at most its own size) as it goes: what
// decodePicture does with a PNG too large to decode whole, where a 19000 x 19000 canvas takes one row
// of memory, not 1.4 GB. None for an interlaced PNG (its rows come in seven passes) and for one that
// does not decode. Workers only.
std::optional<QImage> decodePngByRows(const QByteArray& bytes, QSize target);

// The most pixels one decode of this process has held at once: a picture a decode handed back, or one
// band of a picture re-encoded by bands. Tests hold decodes to the size shown with it.
qint64 largestDecodeHeld();
void resetLargestDecodeHeld();
// For the kit's decoders: a decode holds a picture of this size.
void noteDecodeHeld(QSize size);

// Hands what picture work freed back to the system at once; the allocator would otherwise keep the
// program at its largest file and picture for good. For workers, after work on a large file.
void giveBackPictureMemory();

// What re-encoding a picture by bands came to.
enum class BandedPngOutcome {
    made,
    // The PNG passed the limit: the encoding stopped there.
    tooLarge,
    // Neither a JPEG in colours read by bands nor a PNG read by rows (CMYK, interlaced, another
    // format): decode it whole instead.
    notBanded,
    failed,
};
struct BandedPng {
    BandedPngOutcome outcome = BandedPngOutcome::failed;
    QByteArray data;
};
// A picture's pixels at their own size, as shown, encoded as PNG a band of rows at a time: a JPEG with
// its orientation applied, one band (16 MB at most; a row when the photo is stored upright) held at
// once, a PNG one row, never the whole picture; besides, the PNG made so far. Stops at the first byte
// past maxBytes. Slow for a camera's photo: workers only. `bandPixels` is for tests that need many
// bands of a small picture.
inline constexpr qint64 kBandPixels = 4LL * 1024 * 1024;
BandedPng encodeFullSizePngByBands(const QByteArray& bytes, qint64 maxBytes, qint64 bandPixels = kBandPixels);

// Decodes pictures for one place on screen, one at a time, on the program's workers. A newer load()
// supersedes every older one: one still waiting never starts and one already running has its result
// dropped, so however fast requests come, at most one decode runs for the place and only the newest
// result arrives. Results arrive on the loader's thread; none after the loader is gone.
class PictureLoader : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(std::optional<QImage>)>;
    using Work = std::function<std::optional<QImage>()>;

    explicit PictureLoader(QObject* parent = nullptr);

    void load(const PictureSource& source, int maxPixelSize, Done done);
    // The same for work of the caller's own that ends in a decode (a fetch from a file it resolves, a
    // picture it composes): `work` runs on a worker.
    void run(Work work, Done done);
    // Drops what is waiting and the result of what runs.
    void cancel();
    // A decode is running or waiting.
    bool isBusy() const { return m_running || m_pending.has_value(); }

private:
    struct Request {
        Work work;
        Done done;
        quint64 generation = 0;
    };
    void startNext();

    std::optional<Request> m_pending;
    bool m_running = false;
    quint64 m_generation = 0;
};

} // namespace tessarine::strip
