/*
 * Paints a widget enlarged about its centre by drawing its unscaled pixmap through a scaled
 * painter. The scale set last decides both the bounding rectangle and the drawing, so the two
 * agree. While magnified, each draw first checks whether the paint covers the whole enlarged area
 * and, if not, queues one full update.
 */
#include "strip/MagnifyEffect.h"

#include <QMetaObject>
#include <QPaintEngine>
#include <QPainter>

#include <utility>

namespace tessarine::strip {

void MagnifyEffect::setScale(double scale)
{
    if (qFuzzyCompare(scale, m_scale))
        return;
    m_scale = scale;
    // Comes before the repaint, since the area to redraw follows from the bounding rectangle at
    // the new scale.
    updateBoundingRect();
    update();
}

QRectF MagnifyEffect::boundingRectFor(const QRectF& sourceRect) const
{
    if (m_scale <= 1.0)
        return sourceRect;
    // Half the growth goes to each side: 100 by 20 at 1.1 gains 5 left and right, 1 above and
    // below.
    const double dx = sourceRect.width() * (m_scale - 1) / 2;
    const double dy = sourceRect.height() * (m_scale - 1) / 2;
    return sourceRect.adjusted(-dx, -dy, dx, dy);
}

void MagnifyEffect::redrawWholeAfterAPart(QPainter* painter)
{
    // The redraw asked for last time is drawn now (or comes next): one more is never asked for from
    // it, so an item the window cuts off is not redrawn again and again.
    if (std::exchange(m_wholeAsked, false))
        return;
    const QPaintEngine* engine = painter->paintEngine();
    const QRegion painted = engine ? engine->systemClip() : QRegion();
    // An empty clip tells nothing about which part is painted, so no redraw is asked for.
    if (painted.isEmpty())
        return;
    const QPaintDevice* device = painter->device();
    const QRect onDevice(0, 0, device->width(), device->height());
    // Cut to the device, as what lies beyond its edge would make every paint look partial.
    const QRect whole = painter->deviceTransform().mapRect(boundingRect()).toAlignedRect() & onDevice;
    if ((QRegion(whole) - painted).isEmpty())
        return;
    m_wholeAsked = true;
    // Queued so that the update runs after the current paint, not inside it; the call is dropped
    // if the effect is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { update(); }, Qt::QueuedConnection);
}

void MagnifyEffect::draw(QPainter* painter)
{
    if (qFuzzyCompare(m_scale, 1.0)) {
        drawSource(painter);
        return;
    }
    redrawWholeAfterAPart(painter);
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    const QRectF source = sourceBoundingRect(Qt::LogicalCoordinates);
    const QPointF centre = source.center();
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Read from the last call up: centre to origin, scale, then back, so the centre stays in
    // place.
    painter->translate(centre);
    painter->scale(m_scale, m_scale);
    painter->translate(-centre);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

} // namespace tessarine::strip

#include "moc_MagnifyEffect.cpp"
