/*
 * Draws a thin upright bar in the primary colour at half its opacity, sized once from the scale at
 * construction.
 */
#include "strip/StripGroupDivider.h"

#include "strip/StripItemActions.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tessarine::strip {

StripGroupDivider::StripGroupDivider(double scale, QColor primary, QWidget* parent)
    : QWidget(parent), m_scale(scale), m_primary(primary)
{
    setObjectName(QStringLiteral("stripGroupDivider"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setDecorative(this);
    setFixedSize(sizeHint());
}

QSize StripGroupDivider::sizeHint() const
{
    // At least one pixel wide at small scales: 0.5 gives 1 by 7, 1.5 gives 2 by 21.
    return {int(std::lround(std::max(m_scale, 1.0))), int(std::lround(14 * m_scale))};
}

void StripGroupDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor colour = m_primary;
    // Scales the colour's own alpha, so a translucent primary of 0.8 is painted at 0.4.
    colour.setAlphaF(colour.alphaF() * 0.5);
    painter.fillRect(rect(), colour);
}

} // namespace tessarine::strip

#include "moc_StripGroupDivider.cpp"
