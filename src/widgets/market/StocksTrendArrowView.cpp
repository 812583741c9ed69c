/*
 * Draws a trend arrow in one of two styles: a text glyph in the trend's colour, or a symbol in the
 * plain label colour. The colored flag selects the style for the content, the tone, the size hint
 * and the painting alike, so a change to one style has to be carried through all of them.
 */
#include "widgets/market/StocksTrendArrowView.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tessarine::widgets::market {

StocksTrendArrowView::StocksTrendArrowView(double change, bool colored, bool large, QWidget* parent)
    : QWidget(parent), m_change(change), m_colored(colored), m_large(large)
{
    setObjectName(QStringLiteral("trendArrow"));
    // Lets clicks and hovering reach the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString StocksTrendArrowView::glyph() const
{
    return m_colored ? trendGlyph(m_change) : QString();
}

// Empty in the coloured style, just as glyph() is empty in the other.
QString StocksTrendArrowView::symbolName() const
{
    if (m_colored)
        return QString();
    switch (trendDirection(m_change)) {
    case TrendDirection::up:
        return QStringLiteral("arrowtriangle.up.fill");
    case TrendDirection::down:
        return QStringLiteral("arrowtriangle.down.fill");
    case TrendDirection::flat:
        break;
    }
    return QStringLiteral("minus");
}

Tone StocksTrendArrowView::tone() const
{
    return m_colored ? trendColor(true, m_change) : Tone::label;
}

QSize StocksTrendArrowView::sizeHint() const
{
    if (m_colored) {
        // Must be the font paintEvent() sets, or the glyph could be cut off.
        const QFontMetricsF metrics(systemFont(m_large ? 24 : 11, QFont::Black));
        return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(glyph()))),
                     static_cast<int>(std::ceil(metrics.height())));
    }
    const int side = m_large ? 25 : 12;
    return {side, side};
}

void StocksTrendArrowView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_colored) {
        painter.setFont(systemFont(m_large ? 24 : 11, QFont::Black));
        painter.setPen(toneColor(tone(), palette()));
        painter.drawText(rect(), Qt::AlignCenter, glyph());
        return;
    }
    // The symbol is a centred square on the shorter side: in a 40 by 25 area it is 25 wide and
    // starts at 7.5.
    const int side = std::min(width(), height());
    const QPixmap pixmap =
        platform::paintedSymbol(this, symbolName(), side, toneColor(Tone::label, palette()), devicePixelRatioF());
    painter.drawPixmap(QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side), pixmap,
                       QRectF(pixmap.rect()));
}

} // namespace tessarine::widgets::market

#include "moc_StocksTrendArrowView.cpp"
