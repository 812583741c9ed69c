#include "widgets/trackers/MoodIconView.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "strip/PictureCache.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

// Resources in a static library are only linked in when something refers to them.
static void initMoodImages()
{
    Q_INIT_RESOURCE(mood_images);
}

namespace tessarine::widgets::trackers {

namespace {

constexpr int kImagePixels = 128;

// The mood images compiled into the program, drawn on a worker once each; nothing while it draws.
std::optional<QImage> assetImage(const QString& icon)
{
    const QString path = QStringLiteral(":/mood/%1.svg").arg(icon);
    const std::optional<QPixmap> drawn = platform::SymbolRenderings::shared().picture(path, kImagePixels, 1.0);
    if (!drawn)
        return std::nullopt;
    return drawn->toImage();
}

} // namespace

QImage moodImage(const Mood& mood, bool* loading)
{
    static const bool loaded = (initMoodImages(), true);
    Q_UNUSED(loaded);
    if (loading)
        *loading = false;
    // A picture the user chose may be a camera's photo or a damaged file: the picture kit decodes it on
    // a worker, once per change of the file, and a failure is not tried again at every opening.
    if (mood.customIconPath) {
        const strip::PictureCache::Lookup found =
            strip::PictureCache::shared().picture(strip::PictureSource::file(*mood.customIconPath), kImagePixels);
        if (found.state == strip::PictureCache::State::ready)
            return found.image;
        if (loading && found.state == strip::PictureCache::State::loading)
            *loading = true;
    }
    if (MoodManager::moodAssetIconNames().contains(mood.icon)) {
        if (std::optional<QImage> image = assetImage(mood.icon))
            return *image;
        if (loading)
            *loading = true;
    }
    return {};
}

QString moodSymbolName(const Mood& mood)
{
    QString name = mood.icon;
    if (name.endsWith(QLatin1String(".fill")))
        name.chop(5);
    return name;
}

MoodIconView::MoodIconView(const Mood& mood, QSize frame, double scale, QWidget* parent)
    : QWidget(parent), m_frame(frame), m_scale(scale)
{
    setObjectName(QStringLiteral("moodIcon"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setMood(mood);
}

void MoodIconView::setMood(const Mood& mood)
{
    m_mood = mood;
    bool loading = false;
    m_image = moodImage(mood, &loading);
    m_drawingAsset = loading && m_image.isNull() && MoodManager::moodAssetIconNames().contains(mood.icon);
    // The mood's own picture, or its compiled-in one, is on its way from a worker: it replaces the
    // stand-in when it comes.
    if (loading && !m_waitsForPicture) {
        m_waitsForPicture = connect(&strip::PictureCache::shared(), &strip::PictureCache::picturesChanged, this,
                                    [this] { setMood(m_mood); });
        m_waitsForDrawing = connect(&platform::SymbolRenderings::shared(), &platform::SymbolRenderings::drawn, this,
                                    [this] { setMood(m_mood); });
    } else if (!loading && m_waitsForPicture) {
        disconnect(m_waitsForPicture);
        disconnect(m_waitsForDrawing);
        m_waitsForPicture = {};
        m_waitsForDrawing = {};
    }
    setToolTip(QString());
    updateSize();
    update();
}

void MoodIconView::setScale(double scale)
{
    if (m_scale == scale)
        return;
    m_scale = scale;
    updateSize();
    update();
}

void MoodIconView::setTint(const QColor& tint)
{
    m_tint = tint;
    update();
}

void MoodIconView::setClipToCircle(bool clip)
{
    m_clip = clip;
    update();
}

int MoodIconView::symbolSize() const
{
    return std::max(1, int(std::lround(17 * m_scale)));
}

QSize MoodIconView::sizeHint() const
{
    if (!m_image.isNull() || m_drawingAsset)
        return m_frame;
    return m_frame.expandedTo(QSize(symbolSize(), symbolSize()));
}

void MoodIconView::updateSize()
{
    setFixedSize(sizeHint());
    updateGeometry();
}

void MoodIconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame(QPointF((width() - m_frame.width()) / 2.0, (height() - m_frame.height()) / 2.0), m_frame);
    if (m_clip) {
        QPainterPath circle;
        circle.addEllipse(frame);
        painter.setClipPath(circle);
    }
    if (!m_image.isNull()) {
        const QSizeF fitted = QSizeF(m_image.size()).scaled(frame.size(), Qt::KeepAspectRatio);
        const QRectF target(frame.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
        painter.drawImage(target, m_image);
        return;
    }
    // The compiled-in picture comes in a moment: no symbol flashes in its place.
    if (m_drawingAsset)
        return;
    const int side = symbolSize();
    const QColor color = m_tint.isValid() ? m_tint : palette().color(QPalette::WindowText);
    const QPixmap symbol = platform::paintedSymbol(this, moodSymbolName(m_mood), side, color, devicePixelRatioF());
    painter.drawPixmap(QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side), symbol, symbol.rect());
}

} // namespace tessarine::widgets::trackers

#include "moc_MoodIconView.cpp"
