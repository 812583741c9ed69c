/*
 * Paints a tinted symbol centred in the widget, asking for the pixmap at each paint so that it
 * follows the palette and the screen's pixel ratio. The setters repaint but leave the layout
 * alone, as the size is fixed at construction.
 */
#include "widgets/market/SymbolView.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"

#include <QPainter>

#include <cmath>

namespace tessarine::widgets::market {

SymbolView::SymbolView(QString symbol, double size, Tone tone, QWidget* parent)
    : QWidget(parent), m_symbol(std::move(symbol)), m_size(size), m_tone(tone)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolView::setSymbol(const QString& symbol)
{
    if (m_symbol == symbol)
        return;
    m_symbol = symbol;
    update();
}

void SymbolView::setTone(Tone tone)
{
    if (m_tone == tone)
        return;
    m_tone = tone;
    update();
}

QSize SymbolView::sizeHint() const
{
    // Rounds up so that a fractional size is not cut: 16.2 gives 17. paintEvent() must round the
    // same way.
    const int side = static_cast<int>(std::ceil(m_size));
    return {side, side};
}

void SymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int side = static_cast<int>(std::ceil(m_size));
    const QPixmap pixmap =
        platform::paintedSymbol(this, m_symbol, side, toneColor(m_tone, palette()), devicePixelRatioF());
    const QPointF origin((width() - side) / 2.0, (height() - side) / 2.0);
    painter.drawPixmap(QRectF(origin, QSizeF(side, side)), pixmap, QRectF(pixmap.rect()));
}

} // namespace tessarine::widgets::market

#include "moc_SymbolView.cpp"
