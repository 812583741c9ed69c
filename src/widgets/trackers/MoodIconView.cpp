#include "widgets/trackers/MoodIconView.h"

#include "platform/symbols/SymbolMap.h"

#include <QCache>
#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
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

QImage loadImage(const QString& path)
{
    // A picture is read once per change of its file, not on every redraw of every mood view.
    static QCache<QString, QImage> cache(64);
    const QFileInfo info(path);
    const QString key = path + QLatin1Char('|') + QString::number(info.lastModified().toMSecsSinceEpoch());
    if (const QImage* cached = cache.object(key))
        return *cached;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kImagePixels || size.height() > kImagePixels))
        reader.setScaledSize(size.scaled(kImagePixels, kImagePixels, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (!image.isNull())
        cache.insert(key, new QImage(image));
    return image;
}

} // namespace

QImage moodImage(const Mood& mood)
{
    static const bool loaded = (initMoodImages(), true);
    Q_UNUSED(loaded);
    if (mood.customIconPath && QFileInfo(*mood.customIconPath).isFile()) {
        const QImage image = loadImage(*mood.customIconPath);
        if (!image.isNull())
            return image;
    }
    if (MoodManager::moodAssetIconNames().contains(mood.icon))
        return loadImage(QStringLiteral(":/mood/") + mood.icon + QStringLiteral(".svg"));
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
    m_image = moodImage(mood);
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
    if (!m_image.isNull())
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
    const int side = symbolSize();
    const QColor color = m_tint.isValid() ? m_tint : palette().color(QPalette::WindowText);
    const QPixmap symbol = platform::symbolPixmap(moodSymbolName(m_mood), side, color, devicePixelRatioF());
    painter.drawPixmap(QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side), symbol, symbol.rect());
}

} // namespace tessarine::widgets::trackers
