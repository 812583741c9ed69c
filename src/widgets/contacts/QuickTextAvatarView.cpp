/*
 * Paints a contact's round avatar, as a free function usable with a painter of the caller's and as
 * a widget wrapping it. Pictures come from the shared picture cache, which may have nothing yet on
 * the first paint; the initials then stand in, and the widget registers for a repaint when
 * pictures arrive. The painter's state is saved and restored around the drawing, so the clip, pen
 * and font do not leak to the caller.
 */
#include "widgets/contacts/QuickTextAvatarView.h"

#include "strip/PictureCache.h"
#include "widgets/contacts/ContactFavorite.h"
#include "widgets/contacts/ContactFunctions.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tessarine::widgets::contacts {

double avatarInitialsPointSize(double size)
{
    // A size of 40 gives 12.8 points; a size of 24 would give 7.68 and is raised to 10. The floor
    // takes over below 31.25.
    return std::max(0.32 * size, 10.0);
}

void paintContactAvatar(QPainter& painter, const QRectF& rect, const std::optional<QByteArray>& pictureData,
                        const QString& displayName, const QColor& primary)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(rect);
    painter.setClipPath(circle);
    // A contact's photo may be a camera's: decoded on a worker, once, initials showing meanwhile.
    QImage image;
    // The image stays null without picture data, and also while the cache has no decoded picture,
    // so both cases fall through to the initials.
    if (pictureData)
        image =
            strip::PictureCache::shared().picture(strip::PictureSource::data(*pictureData), strip::kIconPixels).image;
    if (!image.isNull()) {
        // Scaled to fill: the shorter side meets the circle, the longer one is cut off by the clip.
        const double scale = std::max(rect.width() / image.width(), rect.height() / image.height());
        const QSizeF drawn(image.width() * scale, image.height() * scale);
        // Centred on the circle, so the overhang is cut equally on both sides. A 200 x 100 picture
        // in a 40 x 40 rect gets the scale max(0.2, 0.4) = 0.4 and is drawn 80 x 40, losing 20 at
        // the left and 20 at the right.
        const QRectF target(rect.center().x() - drawn.width() / 2, rect.center().y() - drawn.height() / 2,
                            drawn.width(), drawn.height());
        painter.drawImage(target, image);
    } else {
        QColor disc = primary;
        disc.setAlphaF(0.12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(disc);
        painter.drawEllipse(rect);
        QFont font = painter.font();
        font.setPointSizeF(avatarInitialsPointSize(rect.width()));
        font.setWeight(QFont::Medium);
        painter.setFont(font);
        QColor secondary = primary;
        secondary.setAlphaF(0.6);
        painter.setPen(secondary);
        painter.drawText(rect, Qt::AlignCenter, avatarInitials(displayName));
    }
    painter.restore();
}

QuickTextAvatarView::QuickTextAvatarView(std::optional<QByteArray> thumbnailData, QString displayName, double size,
                                         QWidget* parent)
    : QWidget(parent), m_thumbnailData(std::move(thumbnailData)), m_displayName(std::move(displayName)), m_size(size)
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TranslucentBackground);
    strip::repaintWhenPicturesArrive(this);
}

QString QuickTextAvatarView::initials() const
{
    return avatarInitials(m_displayName);
}

void QuickTextAvatarView::setThumbnailData(std::optional<QByteArray> data)
{
    m_thumbnailData = std::move(data);
    update();
}

QSize QuickTextAvatarView::sizeHint() const
{
    // Rounded up so that a fractional size is not cut off: 28.5 gives a widget of 29, and
    // paintEvent() centres the 28.5 square in it with 0.25 to spare on either side.
    const int side = static_cast<int>(std::ceil(m_size));
    return {side, side};
}

void QuickTextAvatarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF square((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size);
    paintContactAvatar(painter, square, m_thumbnailData, m_displayName, palette().color(QPalette::WindowText));
}

} // namespace tessarine::widgets::contacts

#include "moc_QuickTextAvatarView.cpp"
