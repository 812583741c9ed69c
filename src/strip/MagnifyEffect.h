#pragma once

#include <QGraphicsEffect>

namespace tessarine::strip {

// Draws its widget and children scaled about their centre, without moving the widget's frame, so a
// magnified item never pushes its neighbours and clicks still land on the unmagnified frame.
class MagnifyEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    using QGraphicsEffect::QGraphicsEffect;
    void setScale(double scale);
    double scale() const { return m_scale; }
    QRectF boundingRectFor(const QRectF& sourceRect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    double m_scale = 1.0;
};

} // namespace tessarine::strip
