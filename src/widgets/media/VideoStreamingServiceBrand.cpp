/*
 * Turns a streaming service into its names, its colour and a poster picture. One static table,
 * indexed by the enum's value, feeds the lookups, and paintStreamingBrandMark draws a built-in
 * vector mark for each brand. brandPosterImage joins the two sources of a poster: it asks the
 * shared picture cache for the user's PNG and, until that is ready, returns the built-in mark from
 * a cache of its own. StreamingBrandedMarkView asks again on each paint and is repainted when
 * pictures arrive, which is how a mark gives way to the user's picture.
 */
#include "widgets/media/VideoStreamingServiceBrand.h"
#include "strip/PictureCache.h"

#include <QDir>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>

namespace tessarine::widgets::media {

namespace {

// One brand's fixed data. The strings point at literals, so they last as long as the program;
// `raw` is the key streamingBrandFromRawValue matches, and `asset` is the picture's file name
// without its extension.
struct BrandRow {
    VideoStreamingServiceBrand brand;
    const char* raw;
    const char* name;
    const char* asset;
    // Repeats the background that paintStreamingBrandMark fills (for disney, the top of its
    // gradient), so a change to one belongs in the other too.
    QColor solid;
};

const QList<BrandRow>& rows()
{
    // The rows must stand in the enum's order, since row() uses the enum's value as the index:
    // hulu is 4 and finds the fifth row. A new brand needs its row at the matching place.
    static const QList<BrandRow> table = {
        {VideoStreamingServiceBrand::youtube, "youtube", "YouTube", "VideoThumbYoutube",
         QColor::fromRgbF(1.0, 0.2, 0.18)},
        {VideoStreamingServiceBrand::netflix, "netflix", "Netflix", "VideoThumbNetflix",
         QColor::fromRgbF(0.07, 0.07, 0.07)},
        {VideoStreamingServiceBrand::disney, "disney", "Disney+", "VideoThumbDisney",
         QColor::fromRgbF(0.05, 0.12, 0.42)},
        {VideoStreamingServiceBrand::max, "max", "Max", "VideoThumbMax", QColor::fromRgbF(0.04, 0.04, 0.04)},
        {VideoStreamingServiceBrand::hulu, "hulu", "Hulu", "VideoThumbHulu", QColor::fromRgbF(0.1, 0.1, 0.1)},
        {VideoStreamingServiceBrand::prime, "prime", "Prime Video", "VideoThumbPrime",
         QColor::fromRgbF(0.04, 0.08, 0.12)},
        {VideoStreamingServiceBrand::apple, "apple", "Apple TV+", "VideoThumbApple", QColor(Qt::black)},
        {VideoStreamingServiceBrand::paramount, "paramount", "Paramount+", "VideoThumbParamount",
         QColor::fromRgbF(0.02, 0.05, 0.15)},
        {VideoStreamingServiceBrand::peacock, "peacock", "Peacock", "VideoThumbPeacock",
         QColor::fromRgbF(0.06, 0.06, 0.06)},
        {VideoStreamingServiceBrand::crunchyroll, "crunchyroll", "Crunchyroll", "VideoThumbCrunchyroll",
         QColor::fromRgbF(0.96, 0.46, 0.13)},
    };
    return table;
}

const BrandRow& row(VideoStreamingServiceBrand brand)
{
    return rows().at(int(brand));
}

QColor rgb(double r, double g, double b, double a = 1.0)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

// A rectangle of `size` centred in `frame`, moved by (dx, dy).
QRectF centred(const QRectF& frame, QSizeF size, double dx = 0, double dy = 0)
{
    // With a 160 x 90 frame, size {26, 30} and dx 3, the result starts at x = 80 - 13 + 3 = 70 and
    // y = 45 - 15 = 30.
    return QRectF(frame.center().x() - size.width() / 2 + dx, frame.center().y() - size.height() / 2 + dy, size.width(),
                  size.height());
}

// The transforms reach the path in the reverse order of the calls: its centre moves to the origin,
// it turns there, then it moves back, so the shape turns in place. Positive degrees turn
// clockwise, as y grows downwards.
void fillRotated(QPainter& p, const QPainterPath& path, const QPointF& centre, double degrees, const QColor& colour)
{
    p.save();
    p.translate(centre);
    p.rotate(degrees);
    p.translate(-centre);
    p.fillPath(path, colour);
    p.restore();
}

QPainterPath capsule(const QRectF& r)
{
    QPainterPath path;
    // Half the shorter side makes the two ends full half circles: an 18 x 58 bar gets a radius of
    // 9.
    const double radius = std::min(r.width(), r.height()) / 2;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// A play triangle filling `box`, its optical centre on the box's centre.
QPainterPath playTriangle(const QRectF& box)
{
    QPainterPath path;
    path.moveTo(box.left(), box.top());
    path.lineTo(box.right(), box.center().y());
    path.lineTo(box.left(), box.bottom());
    path.closeSubpath();
    return path;
}

} // namespace

const QList<VideoStreamingServiceBrand>& allStreamingBrands()
{
    // Built from the table on the first call, so it follows the table's order and needs no upkeep
    // of its own.
    static const QList<VideoStreamingServiceBrand> brands = [] {
        QList<VideoStreamingServiceBrand> list;
        for (const auto& entry : rows())
            list.append(entry.brand);
        return list;
    }();
    return brands;
}

std::optional<VideoStreamingServiceBrand> streamingBrandFromRawValue(const QString& value)
{
    for (const auto& entry : rows())
        if (value == QLatin1String(entry.raw))
            return entry.brand;
    return std::nullopt;
}

QString rawValue(VideoStreamingServiceBrand brand)
{
    return QString::fromLatin1(row(brand).raw);
}

QString displayName(VideoStreamingServiceBrand brand)
{
    // Display names are read as UTF-8 and may hold any character, while `raw` and `asset` are read
    // as Latin-1 and should stay plain ASCII.
    return QString::fromUtf8(row(brand).name);
}

QString assetImageName(VideoStreamingServiceBrand brand)
{
    return QString::fromLatin1(row(brand).asset);
}

QString brandAssetFolder()
{
    // The generic data location is shared by all programs and carries no application name, so the
    // program's own folder is added here. Nothing is created on disk.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/Tessarine/VideoThumbs");
}

namespace {

// A poster is shown at most 160 x 90 points: a picture larger than this is shrunk as it is decoded.
constexpr int kBrandAssetPixels = 640;

QString brandAssetPath(VideoStreamingServiceBrand brand)
{
    return QDir(brandAssetFolder()).filePath(assetImageName(brand) + QStringLiteral(".png"));
}

} // namespace

std::optional<QImage> loadBrandAssetImage(VideoStreamingServiceBrand brand)
{
    return strip::decodePicture(strip::PictureSource::file(brandAssetPath(brand)), kBrandAssetPixels);
}

QImage solidBrandPosterImage(VideoStreamingServiceBrand brand)
{
    // One pixel per point, so its logical size equals that of the 320 x 180 mark made in
    // brandPosterImage at ratio 2.
    QImage image(160, 90, QImage::Format_ARGB32_Premultiplied);
    image.fill(row(brand).solid);
    return image;
}

void paintStreamingBrandMark(QPainter& p, VideoStreamingServiceBrand brand, const QRectF& frame)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Set before the transform below, while coordinates are still the caller's. It replaces any
    // clip the caller had, which the final restore() brings back.
    p.setClipRect(frame);
    // Every mark is laid out on a 160 x 90 canvas centred in the frame.
    const double scale = std::min(frame.width() / 160.0, frame.height() / 90.0);
    // The canvas is the whole frame in layout units, so one side fits exactly and the other may be
    // longer. A 96 x 54 frame gives scale 0.6 and a 160 x 90 canvas; a 400 x 90 frame gives scale
    // 1 and a 400 x 90 canvas. Backgrounds fill `f` to cover it all, and marks are placed from its
    // centre.
    const QSizeF canvasSize(frame.width() / scale, frame.height() / scale);
    // The move comes before the scaling because topLeft() is in the caller's units; after it, the
    // offset would be scaled as well.
    p.translate(frame.topLeft());
    p.scale(scale, scale);
    const QRectF f(QPointF(0, 0), canvasSize);
    p.setPen(Qt::NoPen);

    switch (brand) {
    case VideoStreamingServiceBrand::youtube: {
        p.fillRect(f, rgb(1.0, 0.2, 0.18));
        QPainterPath plate;
        plate.addRoundedRect(centred(f, {88, 56}), 16, 16);
        p.fillPath(plate, rgb(1, 1, 1, 0.12));
        // A triangle's centroid lies a third of the way in from its flat side, here 4.3 left of
        // the box's centre, so the shift of 3 to the right makes it look centred.
        p.fillPath(playTriangle(centred(f, {26, 30}, 3)), Qt::white);
        break;
    }
    case VideoStreamingServiceBrand::netflix: {
        p.fillRect(f, rgb(0.07, 0.07, 0.07));
        const QColor red = rgb(0.898, 0.035, 0.078);
        // Three 18-wide bars overlapping by 15: 24 wide in all.
        const double left = f.center().x() - 12;
        for (int i = 0; i < 3; ++i) {
            const QRectF placed(left + i * 3, f.center().y() - 29, 18, 58);
            // On a 160-wide canvas the bars start at 68, 71 and 74. The middle one turns 21
            // degrees anticlockwise, so its top leans left and it becomes the diagonal between the
            // two uprights.
            if (i == 1)
                fillRotated(p, capsule(placed), placed.center(), -21, red);
            else
                p.fillPath(capsule(placed), red);
        }
        break;
    }
    case VideoStreamingServiceBrand::disney: {
        QLinearGradient gradient(f.topLeft(), f.bottomLeft());
        gradient.setColorAt(0, rgb(0.05, 0.12, 0.42));
        gradient.setColorAt(1, rgb(0.02, 0.06, 0.22));
        p.fillRect(f, gradient);
        const QColor white = rgb(1, 1, 1, 0.92);
        p.fillRect(centred(f, {40, 9}), white);
        p.fillRect(centred(f, {9, 40}), white);
        break;
    }
    case VideoStreamingServiceBrand::max: {
        p.fillRect(f, rgb(0.04, 0.04, 0.04));
        QFont font = p.font();
        font.setPixelSize(44);
        font.setBold(true);
        QPainterPath text;
        text.addText(0, 0, font, QStringLiteral("max"));
        const QRectF bounds = text.boundingRect();
        // addText puts the baseline's start at the origin, so the glyphs' real bounds are measured
        // first and then moved to the centre. The gradient is built after the move because its end
        // points are canvas coordinates.
        text.translate(f.center() - bounds.center());
        QLinearGradient gradient(text.boundingRect().topLeft(), text.boundingRect().topRight());
        gradient.setColorAt(0, rgb(0.42, 0.32, 0.86));
        gradient.setColorAt(1, rgb(0.65, 0.45, 0.95));
        p.fillPath(text, gradient);
        break;
    }
    case VideoStreamingServiceBrand::hulu: {
        p.fillRect(f, rgb(0.1, 0.1, 0.1));
        QPainterPath bar;
        bar.addRoundedRect(centred(f, {120, 36}), 6, 6);
        p.fillPath(bar, rgb(0.11, 0.91, 0.51));
        break;
    }
    case VideoStreamingServiceBrand::prime: {
        p.fillRect(f, rgb(0.04, 0.08, 0.12));
        const QRectF r = centred(f, {100, 44}, 0, 4);
        QPainterPath arc;
        arc.moveTo(r.left(), r.top() + 0.2 * r.height());
        // The curve does not reach its control point. On a 160 x 90 canvas the ends lie at y =
        // 35.8 and the control point at 71, so the lowest point of the arc is halfway, at 53.4.
        arc.quadTo(QPointF(r.center().x(), r.bottom()), QPointF(r.right(), r.top() + 0.2 * r.height()));
        QPen pen(rgb(0.0, 0.66, 0.88), 8, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        p.strokePath(arc, pen);
        break;
    }
    case VideoStreamingServiceBrand::apple: {
        p.fillRect(f, Qt::black);
        const QList<QColor> streaks = {rgb(0.2, 0.55, 1.0), rgb(0.55, 0.35, 0.95), rgb(0.95, 0.25, 0.35),
                                       rgb(1.0, 0.55, 0.15), rgb(0.95, 0.85, 0.2)};
        // Five streaks of 5 and four gaps of 3 make 37, which gives the step of 8 in the loop: on
        // a 160-wide canvas the first starts at 61.5 and the last ends at 98.5. Each turns about
        // its own centre, so the spacing holds.
        const double width = 5 * 5 + 4 * 3;
        for (int i = 0; i < streaks.size(); ++i) {
            const QRectF r(f.center().x() - width / 2 + i * 8, f.center().y() - 26, 5, 52);
            QPainterPath path;
            path.addRoundedRect(r, 2, 2);
            fillRotated(p, path, r.center(), -12, streaks.at(i));
        }
        break;
    }
    case VideoStreamingServiceBrand::paramount: {
        p.fillRect(f, rgb(0.02, 0.05, 0.15));
        QPainterPath circle;
        circle.addEllipse(centred(f, {76, 76}));
        p.fillPath(circle, rgb(0.0, 0.4, 1.0));
        const QRectF r = centred(f, {56, 32}, 0, 6);
        QPainterPath mountain;
        mountain.moveTo(r.left(), r.bottom());
        // On a 160 x 90 canvas the box runs from (52, 35) to (108, 67), which puts the high peak
        // at (68, 35) and the lower shoulder at (92, 46.2).
        mountain.lineTo(0.85 * r.center().x(), r.top());
        mountain.lineTo(1.15 * r.center().x(), r.top() + 0.35 * r.height());
        mountain.lineTo(r.right(), r.bottom());
        mountain.closeSubpath();
        p.fillPath(mountain, Qt::white);
        break;
    }
    case VideoStreamingServiceBrand::peacock: {
        p.fillRect(f, rgb(0.06, 0.06, 0.06));
        const QList<QColor> colours = {QColor(255, 204, 0),  QColor(255, 149, 0), QColor(255, 59, 48),
                                       QColor(175, 82, 222), QColor(0, 122, 255), QColor(52, 199, 89)};
        // Six 18-wide dots overlapping by 6: 78 wide in all.
        const double left = f.center().x() - 39;
        for (int i = 0; i < colours.size(); ++i) {
            // Even dots sit 4 above the middle line and odd ones 4 below. Later dots cover the
            // edge of the one before, so the list's order is also the stacking order.
            const double dy = i % 2 == 0 ? -4 : 4;
            QPainterPath dot;
            dot.addEllipse(QRectF(left + i * 12, f.center().y() - 9 + dy, 18, 18));
            p.fillPath(dot, colours.at(i));
        }
        break;
    }
    case VideoStreamingServiceBrand::crunchyroll: {
        p.fillRect(f, rgb(0.96, 0.46, 0.13));
        QPainterPath disc;
        disc.addEllipse(centred(f, {46, 46}));
        p.fillPath(disc, rgb(1, 1, 1, 0.25));
        p.fillPath(playTriangle(centred(f, {16, 19}, 2)), Qt::white);
        break;
    }
    }
    p.restore();
}

// The asset is looked up before the local cache on every call; the other way round, a mark made
// once would hide a picture that became ready later. Only built-in posters go into the hash, which
// has no lock, so calls must not overlap on different threads.
QImage brandPosterImage(VideoStreamingServiceBrand brand)
{
    // A user's picture is decoded by the picture kit on a worker; the mark shows until it is in.
    const strip::PictureCache::Lookup asset =
        strip::PictureCache::shared().picture(strip::PictureSource::file(brandAssetPath(brand)), kBrandAssetPixels);
    if (asset.state == strip::PictureCache::State::ready)
        return asset.image;
    static QHash<int, QImage> cache;
    if (const auto it = cache.constFind(int(brand)); it != cache.cend())
        return *it;
    QImage image;
    {
        image = QImage(320, 180, QImage::Format_ARGB32_Premultiplied);
        // Must be set before the painter opens: it lets the mark be drawn in 160 x 90 logical
        // units on 320 x 180 pixels.
        image.setDevicePixelRatio(2.0);
        // A new QImage holds uninitialised memory, so it is cleared before drawing.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        if (painter.isActive()) {
            paintStreamingBrandMark(painter, brand, QRectF(0, 0, 160, 90));
        } else {
            painter.end();
            // Without a working painter the poster is the brand's flat colour, which is cached in
            // the same way as a drawn mark.
            image = solidBrandPosterImage(brand);
        }
    }
    cache.insert(int(brand), image);
    return image;
}

StreamingBrandedMarkView::StreamingBrandedMarkView(VideoStreamingServiceBrand brand, QWidget* parent)
    : QWidget(parent), m_brand(brand)
{
    setObjectName(QStringLiteral("brandMark:") + rawValue(brand));
    // paintEvent takes whatever poster is there at that moment, so without this the widget could
    // go on showing the mark after the user's picture has been decoded.
    strip::repaintWhenPicturesArrive(this);
}

void StreamingBrandedMarkView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage poster = brandPosterImage(m_brand);
    const QSizeF source = poster.deviceIndependentSize();
    // A null or empty picture has no size to divide by below.
    if (source.isEmpty())
        return;
    // Fill, keeping the shape; the widget's own bounds cut off what reaches beyond them.
    const double scale = std::max(width() / source.width(), height() / source.height());
    const QSizeF drawn = source * scale;
    const QRectF target((width() - drawn.width()) / 2, (height() - drawn.height()) / 2, drawn.width(), drawn.height());
    painter.drawImage(target, poster);
}

} // namespace tessarine::widgets::media
