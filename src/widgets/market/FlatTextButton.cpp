/*
 * Paints a text button by hand: a wash over the whole rectangle when hovered or pressed, then the
 * centred text, in colours worked out from the palette at each paint. QAbstractButton supplies the
 * clicks and the pressed state, while the enter and leave handlers keep the hover flag and ask for
 * a repaint.
 */
#include "widgets/market/FlatTextButton.h"

#include "widgets/market/MarketStyle.h"

#include <QPainter>

namespace tessarine::widgets::market {

namespace {

// The label colour, faded to `alpha` of its own opacity: the wash under a hovered or pressed button.
QColor flatTextButtonWash(const QPalette& palette, double alpha)
{
    QColor color = toneColor(Tone::label, palette);
    // Scales the colour's own opacity instead of replacing it: 0.8 with an `alpha` of 0.1 gives
    // 0.08.
    color.setAlphaF(static_cast<float>(color.alphaF() * alpha));
    return color;
}

} // namespace

FlatTextButton::FlatTextButton(const QString& text, QWidget* parent) : QAbstractButton(parent)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize FlatTextButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The 20 extra pixels leave 10 on each side of the centred text.
    return QSize(metrics.horizontalAdvance(text()) + 20, metrics.height() + 20);
}

void FlatTextButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_hovered || isDown())
        painter.fillRect(rect(), flatTextButtonWash(palette(), isDown() ? 0.18 : 0.1));
    painter.setPen(toneColor(Tone::label, palette()));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void FlatTextButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
}

void FlatTextButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

} // namespace tessarine::widgets::market

#include "moc_FlatTextButton.cpp"
