/*
 * Draws a symbol as a button and keeps its size and look in step with its properties. Each setter
 * returns early on an equal value, so setting the same symbol, size or colour again costs no
 * repaint.
 */
#include "widgets/media/MediaSymbolButton.h"

#include "platform/symbols/SymbolMap.h"

#include <QPainter>

#include <cmath>

namespace tessarine::widgets::media {

MediaSymbolButton::MediaSymbolButton(const QString& symbol, double pixelSize, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_pixelSize(pixelSize)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(symbol);
}

void MediaSymbolButton::setSymbol(const QString& symbol)
{
    if (m_symbol == symbol)
        return;
    m_symbol = symbol;
    setAccessibleName(symbol);
    update();
}

void MediaSymbolButton::setPixelSize(double size)
{
    if (m_pixelSize == size)
        return;
    m_pixelSize = size;
    // The size hint is computed from the pixel size, so the layout must ask for it again; a new
    // symbol or colour only needs a repaint.
    updateGeometry();
    update();
}

void MediaSymbolButton::setColor(const QColor& color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

QSize MediaSymbolButton::sizeHint() const
{
    // Rounded up so the symbol is not cut: 16.5 gives a side of 17. paintEvent rounds the same
    // way.
    const int side = int(std::ceil(m_pixelSize));
    return {side, side};
}

void MediaSymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor color = m_color.isValid() ? m_color : palette().color(QPalette::WindowText);
    // Pressed and disabled look alike, at half the colour's own opacity: 0.8 becomes 0.4.
    if (isDown() || !isEnabled())
        color.setAlphaF(color.alphaF() * 0.5);
    const int side = int(std::ceil(m_pixelSize));
    const QPixmap pixmap = platform::symbolPixmap(m_symbol, side, color, devicePixelRatioF());
    painter.drawPixmap((width() - side) / 2, (height() - side) / 2, pixmap);
}

} // namespace tessarine::widgets::media
