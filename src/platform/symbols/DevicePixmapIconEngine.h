#pragma once

#include <QIconEngine>
#include <QPainter>
#include <QPaintDevice>
#include <QPixmap>

#include <cmath>

namespace tessarine::platform {

// An icon engine that makes its pictures at the device pixels asked for: it draws them at the painter's
// device ratio, centred in the rectangle, and hands out pixmaps whose pixels are the size asked.
class DevicePixmapIconEngine : public QIconEngine {
public:
    // `size` is in device pixels: QIcon hands the engine the size times the screen's ratio.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return devicePixmap(size, mode, state);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        Q_UNUSED(scale);
        QPixmap pixmap = devicePixmap(size, mode, state);
        pixmap.setDevicePixelRatio(1.0);
        return pixmap;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QSize wanted(int(std::lround(rect.width() * ratio)), int(std::lround(rect.height() * ratio)));
        QPixmap pixmap = devicePixmap(wanted, mode, state);
        if (pixmap.isNull())
            return;
        pixmap.setDevicePixelRatio(ratio);
        const QSizeF shown = pixmap.deviceIndependentSize();
        const QPointF corner = QRectF(rect).center() - QPointF(shown.width() / 2, shown.height() / 2);
        painter->drawPixmap(QRectF(corner, shown), pixmap, QRectF(pixmap.rect()));
    }

protected:
    // The picture at `size` device pixels, or a null pixmap when there is none.
    virtual QPixmap devicePixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) = 0;
};

} // namespace tessarine::platform
