/*
 * Paints a small round marker whose look follows two flags, known and away. The setters store a
 * flag and ask for a repaint only when it changes; painting picks the fill and then strokes the
 * white rim over it.
 */
#include "widgets/team/SlackPresenceStatusDot.h"

#include <QPainter>

#include <cmath>

namespace tessarine::widgets::team {

const QColor SlackPresenceStatusDot::kActiveGreen = QColor::fromRgbF(0.165f, 0.675f, 0.463f, 1.0f);
const QColor SlackPresenceStatusDot::kUnknownGrey = QColor(0x8E, 0x8E, 0x93);

SlackPresenceStatusDot::SlackPresenceStatusDot(bool isAway, double dimension, QWidget* parent)
    : QWidget(parent), m_isAway(isAway), m_dimension(dimension)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The two extra points make room for the outer half of the 1.25 rim, 0.625 on each side.
    // Rounding up keeps a fractional dimension from being cut: 7.5 gives 9.5, so 10.
    const int side = static_cast<int>(std::ceil(dimension + 2));
    setFixedSize(side, side);
}

void SlackPresenceStatusDot::setAway(bool away)
{
    if (m_isAway == away)
        return;
    m_isAway = away;
    update();
}

void SlackPresenceStatusDot::setKnown(bool known)
{
    if (m_isKnown == known)
        return;
    m_isKnown = known;
    update();
}

QSize SlackPresenceStatusDot::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(m_dimension + 2));
    return QSize(side, side);
}

void SlackPresenceStatusDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(QPointF(width() / 2.0 - m_dimension / 2.0, height() / 2.0 - m_dimension / 2.0),
                        QSizeF(m_dimension, m_dimension));
    // Unknown wins over away. When known and away, neither branch fills, so the rim drawn below is
    // all that shows.
    if (!m_isKnown) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kUnknownGrey);
        painter.drawEllipse(circle);
    } else if (!m_isAway) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kActiveGreen);
        painter.drawEllipse(circle);
    }
    // The rim is stroked on the circle's edge, half of it outside.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1.25));
    painter.drawEllipse(circle);
}

} // namespace tessarine::widgets::team

#include "moc_SlackPresenceStatusDot.cpp"
