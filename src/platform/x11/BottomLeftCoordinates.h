#pragma once

#include <QPointF>
#include <QRectF>

namespace tessarine::platform {

// Converts between frames measured from the bottom-left corner of the main screen with y growing
// upwards (the geometry the strip's placement rules are written in) and Qt's global coordinates,
// measured from the top-left of the virtual desktop with y growing downwards. mainScreen is the main
// screen's geometry in Qt coordinates; other screens keep their place relative to it.
class BottomLeftCoordinates {
public:
    explicit BottomLeftCoordinates(const QRectF& mainScreen) : m_mainScreen(mainScreen) {}

    QRectF toQt(const QRectF& rect) const
    {
        return {rect.x() + m_mainScreen.x(), flipY(rect.y() + rect.height()), rect.width(), rect.height()};
    }
    QRectF fromQt(const QRectF& rect) const
    {
        return {rect.x() - m_mainScreen.x(), flipY(rect.y() + rect.height()), rect.width(), rect.height()};
    }
    // A point is a position, not a pixel: the top edge of the main screen (y = its height) is Qt's y 0.
    QPointF toQt(const QPointF& point) const { return {point.x() + m_mainScreen.x(), flipY(point.y())}; }
    QPointF fromQt(const QPointF& point) const { return {point.x() - m_mainScreen.x(), flipY(point.y())}; }

private:
    // The same reflection both ways: y' = top + height - y.
    qreal flipY(qreal y) const { return m_mainScreen.y() + m_mainScreen.height() - y; }

    QRectF m_mainScreen;
};

} // namespace tessarine::platform
