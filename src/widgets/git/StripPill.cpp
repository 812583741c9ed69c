/*
 * Draws a button's text, with a rounded background in capsule mode. Scale and capsule mode feed
 * both the size hint and the painting, so the setters ask for a new layout as well as a repaint.
 */
#include "widgets/git/StripPill.h"

#include "widgets/git/GitStripStyle.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace tessarine::widgets::git {

StripPill::StripPill(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void StripPill::setCapsule(bool capsule)
{
    m_capsule = capsule;
    updateGeometry();
    update();
}

void StripPill::setScale(double scale)
{
    m_scale = scale;
    updateGeometry();
    update();
}

QSize StripPill::sizeHint() const
{
    const QFontMetricsF metrics(stripFont(kStripBranchPoints * m_scale));
    const double textWidth = metrics.horizontalAdvance(text());
    // The capsule adds 6 points on either side and fixes the height at 20, all scaled: text 30
    // wide at scale 1 gives 42 by 20.
    if (m_capsule)
        return QSize(stripPixels(textWidth + 12 * m_scale), stripPixels(20 * m_scale));
    return QSize(stripPixels(textWidth), stripPixels(metrics.height()));
}

void StripPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_capsule) {
        // Spans the full width but keeps its own height, centred: a widget 24 high at scale 1
        // leaves 2 above and below.
        const QRectF capsule(0, (height() - 20 * m_scale) / 2, width(), 20 * m_scale);
        painter.setPen(Qt::NoPen);
        QColor fill = pillColor(this);
        // Pressing makes the fill more opaque, capped at 1: an alpha of 0.1 becomes 0.18, while
        // 0.6 would reach 1.08 and is held at 1.
        if (isDown())
            fill.setAlphaF(std::min(1.0f, fill.alphaF() * 1.8f));
        painter.setBrush(fill);
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    }
    painter.setFont(stripFont(kStripBranchPoints * m_scale));
    painter.setPen(labelColor(this));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace tessarine::widgets::git

#include "moc_StripPill.cpp"
