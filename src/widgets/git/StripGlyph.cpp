/*
 * Paints a named symbol as a button, dimmed while pressed. The metrics set the button's fixed size
 * and the symbol's side, and each paint asks for the pixmap anew with the current label colour and
 * pixel ratio.
 */
#include "widgets/git/StripGlyph.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "widgets/git/GitStripStyle.h"

#include <QPainter>

namespace tessarine::widgets::git {

StripGlyph::StripGlyph(const QString& symbol, QWidget* parent) : QAbstractButton(parent), m_symbol(symbol)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
}

void StripGlyph::setMetrics(double symbolSize, QSize frame)
{
    m_symbolSize = symbolSize;
    m_frame = frame;
    setFixedSize(frame);
    // Needed when just the symbol size changes: an unchanged frame causes no resize and so no
    // repaint.
    update();
}

void StripGlyph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int side = stripPixels(m_symbolSize);
    const QPixmap pixmap = platform::paintedSymbol(this, m_symbol, side, labelColor(this), devicePixelRatioF());
    const QRect area = contentsRect();
    // Centres by whole pixels: a side of 16 in a 21 pixel wide area leaves 2 on the left and 3 on
    // the right.
    const QRect target(area.left() + (area.width() - side) / 2, area.top() + (area.height() - side) / 2, side, side);
    painter.setOpacity(isDown() ? 0.6 : 1.0);
    painter.drawPixmap(target, pixmap);
}

} // namespace tessarine::widgets::git

#include "moc_StripGlyph.cpp"
