/*
 * Draws the mark between items as a bullet glyph or a filled bar, at a size worked out once from
 * style and scale.
 */
#include "strip/StripSeparator.h"

#include "strip/StripItemActions.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tessarine::strip {

StripSeparator::StripSeparator(StripSeparatorStyle style, double scale, QColor primary, QWidget* parent)
    : QWidget(parent), m_style(style), m_scale(scale), m_primary(primary)
{
    setObjectName(QStringLiteral("stripSeparator"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setDecorative(this);
    // Style, scale and colour have no setters, so StripView replaces separators when any of them
    // differs.
    setFixedSize(sizeHint());
}

QSize StripSeparator::sizeHint() const
{
    if (m_style == StripSeparatorStyle::bullet) {
        QFont font;
        // QFont needs a pixel size above zero, hence the floor of 1.
        font.setPixelSize(std::max(1, int(std::lround(12 * m_scale))));
        font.setWeight(QFont::Medium);
        const QFontMetrics metrics(font);
        return {metrics.horizontalAdvance(QStringLiteral("\u2022")), metrics.height()};
    }
    // The width stays at least one pixel: scale 0.5 gives 1 x 7, scale 1.5 gives 2 x 21.
    return {int(std::lround(std::max(m_scale, 1.0))), int(std::lround(14 * m_scale))};
}

void StripSeparator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_style == StripSeparatorStyle::bullet) {
        QFont font;
        // Keep this font equal to the one sizeHint() measures, or the bullet may not fit.
        font.setPixelSize(std::max(1, int(std::lround(12 * m_scale))));
        font.setWeight(QFont::Medium);
        painter.setFont(font);
        painter.setPen(m_primary);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("\u2022"));
        return;
    }
    painter.fillRect(rect(), m_primary);
}

} // namespace tessarine::strip

#include "moc_StripSeparator.cpp"
