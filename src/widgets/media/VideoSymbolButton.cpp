/*
 * Paints a single symbol as a button, leaving clicks and the pressed state to QAbstractButton.
 */
#include "widgets/media/VideoSymbolButton.h"

#include "settings/WidgetSettingsStore.h"
#include "strip/SymbolView.h"
#include "widgets/media/VideoBrowserController.h"
#include "widgets/media/VideoViewParts.h"

#include <QPainter>

namespace tessarine::widgets::media {

VideoSymbolButton::VideoSymbolButton(const QString& symbol, double symbolSize, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_size(symbolSize)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void VideoSymbolButton::setSymbol(const QString& symbol)
{
    // VideoWidgetView::refresh sets the symbol on every controller change, so equal values return
    // early and cost no repaint.
    if (m_symbol == symbol)
        return;
    m_symbol = symbol;
    update();
}

void VideoSymbolButton::setMuted(bool muted)
{
    if (m_muted == muted)
        return;
    m_muted = muted;
    update();
}

QSize VideoSymbolButton::sizeHint() const
{
    // Leaves 3 points around the symbol and rounds up: a size of 17 gives a 23 x 23 button.
    const int side = int(std::ceil(m_size + 6));
    return {side, side};
}

void VideoSymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor color = m_muted ? strip::secondaryColor(palette()) : palette().color(QPalette::WindowText);
    // Scales the colour's own alpha, so one that is already translucent also dims while pressed.
    if (isDown())
        color.setAlphaF(color.alphaF() * 0.6f);
    paintVideoSymbol(painter, m_symbol, QRectF(rect()), m_size, color);
}

} // namespace tessarine::widgets::media
