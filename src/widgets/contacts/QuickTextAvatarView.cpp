#include "widgets/contacts/QuickTextAvatarView.h"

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
    QImage image;
    if (pictureData)
        image.loadFromData(*pictureData);
    if (!image.isNull()) {
        // Scaled to fill: the shorter side meets the circle, the longer one is cut off by the clip.
        const double scale = std::max(rect.width() / image.width(), rect.height() / image.height());
        const QSizeF drawn(image.width() * scale, image.height() * scale);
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
    const int side = static_cast<int>(std::ceil(m_size));
    return {side, side};
}

void QuickTextAvatarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF square((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size);
    paintContactAvatar(painter, square, m_thumbnailData, m_displayName, palette().color(QPalette::WindowText));
}

FavoriteChip::FavoriteChip(const ContactFavorite& favorite, std::optional<QByteArray> picture, const QString& toolTip,
                           QWidget* parent)
    : QAbstractButton(parent), m_displayName(favorite.displayName), m_shortName(favoriteShortName(favorite.displayName)),
      m_picture(std::move(picture))
{
    setObjectName(QStringLiteral("favoriteChip:") + favorite.id.toString(QUuid::WithoutBraces));
    setToolTip(toolTip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
}

QSize FavoriteChip::sizeHint() const
{
    QFont small = font();
    small.setPointSizeF(std::max(8.0, small.pointSizeF() - 2));
    const QFontMetricsF metrics(small);
    const double textWidth = std::min(80.0, metrics.horizontalAdvance(m_shortName));
    const double width = std::max(40.0, textWidth) + 12;
    const double height = 6 + 40 + 4 + metrics.height() + 6;
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

void FavoriteChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = palette().color(QPalette::WindowText);
    QColor card = primary;
    card.setAlphaF(isDown() ? 0.12 : 0.06);
    painter.setPen(Qt::NoPen);
    painter.setBrush(card);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    const QRectF avatar((width() - 40) / 2.0, 6, 40, 40);
    paintContactAvatar(painter, avatar, m_picture, m_displayName, primary);
    QFont small = font();
    small.setPointSizeF(std::max(8.0, small.pointSizeF() - 2));
    painter.setFont(small);
    painter.setPen(primary);
    const QRectF textRect(6, avatar.bottom() + 4, width() - 12, height() - avatar.bottom() - 10);
    painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop,
                     QFontMetricsF(small).elidedText(m_shortName, Qt::ElideRight, std::min(80.0, textRect.width())));
}

} // namespace tessarine::widgets::contacts
