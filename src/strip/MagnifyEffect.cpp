#include "strip/MagnifyEffect.h"

#include <QPainter>

namespace tessarine::strip {

void MagnifyEffect::setScale(double scale)
{
    if (qFuzzyCompare(scale, m_scale))
        return;
    m_scale = scale;
    updateBoundingRect();
    update();
}

QRectF MagnifyEffect::boundingRectFor(const QRectF& sourceRect) const
{
    if (m_scale <= 1.0)
        return sourceRect;
    const double dx = sourceRect.width() * (m_scale - 1) / 2;
    const double dy = sourceRect.height() * (m_scale - 1) / 2;
    return sourceRect.adjusted(-dx, -dy, dx, dy);
}

void MagnifyEffect::draw(QPainter* painter)
{
    if (qFuzzyCompare(m_scale, 1.0)) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    const QRectF source = sourceBoundingRect(Qt::LogicalCoordinates);
    const QPointF centre = source.center();
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(centre);
    painter->scale(m_scale, m_scale);
    painter->translate(-centre);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

} // namespace tessarine::strip
