/*
 * Draws an open arc that turns while the widget is shown. The first show creates the animation,
 * each show starts it and hiding stops it. Every new value is stored in m_rotation and requests a
 * repaint, which turns the painter by that angle about the widget's centre.
 */
#include "widgets/market/LoadingIndicator.h"

#include "widgets/market/MarketStyle.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace tessarine::widgets::market {

LoadingIndicator::LoadingIndicator(double size, QWidget* parent) : QWidget(parent), m_size(size)
{
    setObjectName(QStringLiteral("loadingIndicator"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize LoadingIndicator::sizeHint() const
{
    // Rounded up so a fractional size still fits: 16.5 asks for 17 pixels.
    const int side = static_cast<int>(std::ceil(m_size));
    return {side, side};
}

void LoadingIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_isAnimating = true;
    if (!m_spin) {
        m_spin = new QVariantAnimation(this);
        m_spin->setStartValue(0.0);
        m_spin->setEndValue(360.0);
        m_spin->setDuration(800);
        // Repeats until stopped; 360 degrees draws the same as 0, so the restart does not show.
        m_spin->setLoopCount(-1);
        connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_rotation = value.toDouble();
            update();
        });
    }
    m_spin->start();
}

void LoadingIndicator::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Nothing turns while nobody can see it.
    if (m_spin)
        m_spin->stop();
}

void LoadingIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The smallest of the three keeps the arc round and inside the widget when the layout gives it
    // less than m_size.
    const double side = std::min<double>({m_size, static_cast<double>(width()), static_cast<double>(height())});
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(m_isAnimating ? m_rotation : 0.0);
    QPen pen(toneColor(Tone::secondary, palette()), 2, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    // Inset by 1, half the pen's width, so the stroke stays within `side`: a side of 16 gives a
    // 14-pixel square starting at -7.
    const QRectF arc(-side / 2 + 1, -side / 2 + 1, side - 2, side - 2);
    // From the top, 70 % of the way round clockwise.
    painter.drawArc(arc, 90 * 16, -static_cast<int>(0.7 * 360 * 16));
}

} // namespace tessarine::widgets::market

#include "moc_LoadingIndicator.cpp"
