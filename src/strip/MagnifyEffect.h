#pragma once

#include <QGraphicsEffect>

namespace tessarine::strip {

// Draws its widget and children scaled about their centre, without moving the widget's frame, so a
// magnified item never pushes its neighbours and clicks still land on the unmagnified frame. A part of
// the item that redraws itself (a ticking digit, a tick mark, a letter typed in) marks only its own
// unmagnified frame; drawn magnified, it reaches beyond it, so such a partial redraw is followed by one
// of the whole magnified item, and nothing of what was there before stays on screen.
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
    void redrawWholeAfterAPart(QPainter* painter);

    double m_scale = 1.0;
    bool m_wholeAsked = false;
};

} // namespace tessarine::strip
