/*
 * Draws one emoji as the icon of a strip button and gives the button an anchor sized for the
 * gallery popover. m_pointSize sets both the icon square and the font, so setPointSize() changes
 * the two together.
 */
#include "widgets/desk/EmojiIconButton.h"

#include "strip/PopoverAnchor.h"
#include "widgets/desk/DeskStyle.h"
#include "widgets/desk/EmojiGalleryPopover.h"

#include <QPainter>

namespace tessarine::widgets::desk {

EmojiIconButton::EmojiIconButton(QString emoji, qreal pointSize, QWidget* parent)
    : QuickCopyIconButton(parent), m_emoji(std::move(emoji)), m_pointSize(pointSize)
{
    setObjectName(QStringLiteral("emojiIcon"));
    setIconSize({pointSize, pointSize});
    m_anchor = new strip::PopoverAnchor(
        this, strip::PopoverAnchor::Options{EmojiGalleryPopover::kPopoverSize, false, false, std::nullopt});
}

void EmojiIconButton::setPointSize(qreal size)
{
    m_pointSize = size;
    setIconSize({size, size});
}

void EmojiIconButton::paintIcon(QPainter& painter, const QRectF& iconRect)
{
    // With a size of 20, the text rectangle grows by 20 at each side and 10 above and below, so
    // the emoji's centre stays put.
    painter.setFont(emojiFont(font(), m_pointSize));
    painter.setPen(palette().color(QPalette::WindowText));
    // Emoji glyphs run a little wider than their size; let them overflow the square rather than clip.
    painter.drawText(iconRect.adjusted(-m_pointSize, -m_pointSize / 2, m_pointSize, m_pointSize / 2), Qt::AlignCenter,
                     m_emoji);
}

} // namespace tessarine::widgets::desk

#include "moc_EmojiIconButton.cpp"
