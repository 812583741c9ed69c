/*
 * Decides from a file's name whether it gets a picture and in which shape, then loads, frames and
 * paints that picture. The decision is cached by extension on each thread, while decoding runs on
 * the worker pool. FileThumbnailView starts one load at most, from its constructor, and takes the
 * result back through a future watcher. Its sizeHint, its painting and the free functions share
 * one frame calculation, so a list that paints its own rows gets the same geometry as the widget.
 */
#include "palette/FileThumbnail.h"

#include "platform/pdf/PdfFirstPage.h"
#include "platform/work/WorkerPool.h"

#include "settings/WidgetIconView.h"
#include "strip/ImageHelpers.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace tessarine::palette {

namespace {

// Extensions that count whatever the MIME database says of them. They are compared with a
// lower-cased suffix, so entries must be lower case and without a dot.
const QStringList& previewableExtensions()
{
    static const QStringList extensions{"pdf", "txt",  "md",  "rtf",  "pages", "numbers", "key",
                                        "doc", "docx", "ppt", "pptx", "xls",   "xlsx"};
    return extensions;
}

// Matches on the bare file name and never opens the file, so the answer costs no disk read and a
// file with a misleading extension gets the type of its name. The database object is per thread
// because loadPreviewImage calls this from workers.
QMimeType typeFor(const QString& path)
{
    static thread_local QMimeDatabase database;
    return database.mimeTypeForFile(QFileInfo(path).fileName(), QMimeDatabase::MatchExtension);
}

// The ancestors are checked too, so a type whose own name lies outside image/ still counts when it
// derives from an image type.
bool isImageType(const QMimeType& type)
{
    const QStringList ancestors = type.allAncestors();
    return type.name().startsWith(QStringLiteral("image/"))
           || std::any_of(ancestors.begin(), ancestors.end(),
                          [](const QString& a) { return a.startsWith(QStringLiteral("image/")); });
}

bool isPresentationOrSpreadsheet(const QMimeType& type)
{
    static const QStringList kinds{"application/vnd.oasis.opendocument.presentation",
                                   "application/vnd.ms-powerpoint",
                                   "application/vnd.openxmlformats-officedocument.presentationml.presentation",
                                   "application/vnd.oasis.opendocument.spreadsheet",
                                   "application/vnd.ms-excel",
                                   "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
                                   "text/csv"};
    return std::any_of(kinds.begin(), kinds.end(), [&type](const QString& kind) { return type.inherits(kind); });
}

} // namespace

namespace {

struct ThumbnailKind {
    bool shown = false;
    ThumbnailStyle style = ThumbnailStyle::documentAspectHeight;
};

ThumbnailKind thumbnailKindFor(const QString& path)
{
    ThumbnailKind kind;
    const QString extension = QFileInfo(path).suffix().toLower();
    // A name without a suffix, such as README, stays at the defaults: not shown, document shape.
    if (extension.isEmpty())
        return kind;
    const QMimeType type = typeFor(path);
    // The default type is the database's answer for a name it can't place, so it must not count as
    // knowledge of the file.
    const bool knownType = type.isValid() && !type.isDefault();
    const bool image = (knownType && isImageType(type)) || strip::isImageFile(path);
    kind.style = image ? ThumbnailStyle::imageSquare : ThumbnailStyle::documentAspectHeight;
    // Being shown promises no picture: loadPreviewImage may still return none for such a file, and
    // the view then keeps its fallback.
    kind.shown = image || previewableExtensions().contains(extension)
                 || (knownType
                     && (type.inherits(QStringLiteral("application/pdf")) || type.inherits(QStringLiteral("text/rtf"))
                         || type.inherits(QStringLiteral("application/rtf"))
                         || type.inherits(QStringLiteral("text/plain")) || isPresentationOrSpreadsheet(type)));
    return kind;
}

// Both answers follow from the extension alone, so each extension's type is looked up once: every
// key press asks them for each file row.
ThumbnailKind thumbnailKind(const QUrl& url)
{
    if (!url.isLocalFile())
        return {};
    const QString path = url.toLocalFile();
    // One cache per thread needs no lock. Entries stay for the life of the thread, including those
    // for extensions that are not shown.
    static thread_local QHash<QString, ThumbnailKind> byExtension;
    const QString extension = QFileInfo(path).suffix().toLower();
    const auto known = byExtension.constFind(extension);
    if (known != byExtension.cend())
        return *known;
    const ThumbnailKind kind = thumbnailKindFor(path);
    byExtension.insert(extension, kind);
    return kind;
}

// Squares ignore the picture. Documents keep the full height and take their width from the aspect
// ratio, held to 20 to 40 whatever the size. At size 40 a 100 by 200 picture gets width 20, a 200
// by 100 one is cut from 80 to 40, and with no picture 0.72 gives 28.8, truncated to 28.
QSize thumbnailFrameSize(int size, ThumbnailStyle style, const QImage& thumbnail)
{
    if (style == ThumbnailStyle::imageSquare)
        return {size, size};
    const double aspect =
        !thumbnail.isNull() && thumbnail.height() > 0 ? double(thumbnail.width()) / thumbnail.height() : 0.72;
    return {int(std::clamp(aspect * size, 20.0, 40.0)), size};
}

int fallbackIconSide(const QSize& frame)
{
    // Leaves two pixels on each side of the shorter edge, and never falls below 1 for tiny frames.
    return std::max(1, std::min(frame.width(), frame.height()) - 4);
}

} // namespace

bool canShowFileThumbnail(const QUrl& url)
{
    return thumbnailKind(url).shown;
}

ThumbnailStyle thumbnailStyle(const QUrl& url)
{
    return thumbnailKind(url).style;
}

QSize fileThumbnailFrame(int size, ThumbnailStyle style, const QImage& thumbnail)
{
    return thumbnailFrameSize(size, style, thumbnail);
}

void paintFileThumbnail(QPainter& painter, const QRectF& frame, const QImage& thumbnail, ThumbnailStyle style)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(frame, 5, 5);
    // Intersecting keeps a clip the caller has already set, so a row painted partly outside its
    // list's clip does not spill over.
    painter.setClipPath(clip, Qt::IntersectClip);
    // A square is filled and the overflow clipped: a 200 by 100 picture in a 40 by 40 frame
    // becomes 80 by 40 and loses 20 on each side. A document is fitted whole, so the same picture
    // becomes 40 by 20, centred with 10 free above and below.
    QSizeF scaled = QSizeF(thumbnail.size());
    scaled.scale(frame.size(),
                 style == ThumbnailStyle::imageSquare ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    const QRectF target(frame.center().x() - scaled.width() / 2, frame.center().y() - scaled.height() / 2,
                        scaled.width(), scaled.height());
    painter.drawImage(target, thumbnail);
    painter.restore();
}

QList<int> fileThumbnailFallbackSides(int size)
{
    // Must use the same calculation as paintEvent, or icons are prepared at sides that are never
    // painted. Size 40 gives 36 for squares and 24 for documents.
    return {fallbackIconSide(QSize(size, size)),
            fallbackIconSide(thumbnailFrameSize(size, ThumbnailStyle::documentAspectHeight, {}))};
}

std::optional<QImage> loadPreviewImage(const QString& path, int pixelSize)
{
    // Previews still queued when the program leaves are not decoded.
    if (platform::workersStopping())
        return std::nullopt;
    if (auto image = strip::thumbnailForFile(path, pixelSize / 256.0))
        return image;
    if (typeFor(path).inherits(QStringLiteral("application/pdf")))
        return platform::pdfFirstPage(path, pixelSize);
    return std::nullopt;
}

int thumbnailLoadPixels(qreal devicePixelRatio)
{
    // Ratios below 1 still load 256 pixels; 1.5 gives 384.
    return int(256 * std::max<qreal>(1.0, devicePixelRatio));
}

FileThumbnailView::FileThumbnailView(const QUrl& fileURL, const QIcon& fallbackIcon, int size, ThumbnailStyle style,
                                     QWidget* parent, const QImage& loaded)
    : QWidget(parent), m_url(fileURL), m_fallback(fallbackIcon), m_size(size), m_style(style), m_thumbnail(loaded)
{
    setObjectName(QStringLiteral("fileThumbnail"));
    setFixedSize(sizeHint());
    if (!m_thumbnail.isNull())
        return;
    if (m_fallback.isNull()) {
        m_placeholder =
            new settings::WidgetIconView(QStringLiteral("photo"), 18, palette().color(QPalette::PlaceholderText), this);
        // Reads rect() once, so it has to come after setFixedSize.
        m_placeholder->setGeometry(rect());
    }
    const int pixels = thumbnailLoadPixels(devicePixelRatioF());
    // The watcher belongs to the view: a view that goes away never hears of its load.
    auto* watcher = new QFutureWatcher<std::optional<QImage>>(this);
    // Connected before setFuture, so a load that ends at once is not missed.
    connect(watcher, &QFutureWatcher<std::optional<QImage>>::finished, this, [this, watcher] {
        if (const auto image = watcher->result()) {
            // Set before setFixedSize, because sizeHint takes a document's width from this
            // picture. The signal goes out last, when the view already has its new size.
            m_thumbnail = *image;
            if (m_placeholder)
                m_placeholder->hide();
            setFixedSize(sizeHint());
            update();
            emit thumbnailLoaded();
        }
        watcher->deleteLater();
    });
    // The task holds copies of the path and pixel count and nothing of the view, since it may
    // still be running after the view is gone.
    watcher->setFuture(QtConcurrent::run(
        &platform::workerPool(), [path = fileURL.toLocalFile(), pixels] { return loadPreviewImage(path, pixels); }));
}

QSize FileThumbnailView::sizeHint() const
{
    return thumbnailFrameSize(m_size, m_style, m_thumbnail);
}

void FileThumbnailView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF frame(QPointF(0, 0), QSizeF(sizeHint()));
    if (!m_thumbnail.isNull()) {
        paintFileThumbnail(painter, frame, m_thumbnail, m_style);
        return;
    }
    if (!m_fallback.isNull()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(frame, 5, 5);
        painter.setClipPath(clip);
        // A square of a side the palette prepares its type icons at, centred as the icon would be.
        const int side = fallbackIconSide(frame.size().toSize());
        const QRect square(QPoint(0, 0), QSize(side, side));
        // In a 28 by 40 frame the 24 pixel square moves by 2 and 8, the difference of the two
        // integer centres (13, 19) and (11, 11).
        m_fallback.paint(&painter, square.translated(frame.toRect().center() - square.center()));
    }
}

} // namespace tessarine::palette

#include "moc_FileThumbnail.cpp"
