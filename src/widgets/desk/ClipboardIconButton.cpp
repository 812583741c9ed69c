/*
 * Draws one icon in one of three forms and falls back to a symbol when the asked form has nothing
 * to show. Each show method stores the form, the symbol and any picture data, sets the icon size
 * and asks for a repaint; paintIcon() later draws what drawnKind() settles on. The icon size and
 * drawnKind() must agree about the fallback, or a symbol would be drawn at a swatch's or
 * thumbnail's size.
 */
#include "widgets/desk/ClipboardIconButton.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "widgets/desk/DeskStyle.h"

#include <QPainter>

#include <cmath>

namespace tessarine::widgets::desk {

namespace {

constexpr QSizeF kClipboardSwatchSize{ClipboardIconButton::kSwatchSide, ClipboardIconButton::kSwatchSide};
constexpr QSizeF kClipboardThumbnailSize{ClipboardIconButton::kThumbnailSide, ClipboardIconButton::kThumbnailSide};

} // namespace

ClipboardIconButton::ClipboardIconButton(QString symbol, qreal symbolSize, QWidget* parent)
    : QuickCopyIconButton(parent)
{
    showSymbol(symbol, symbolSize);
}

void ClipboardIconButton::showSymbol(const QString& symbol, qreal size)
{
    m_kind = Kind::symbol;
    m_symbol = symbol;
    setIconSize({size, size});
    update();
}

void ClipboardIconButton::showSwatch(std::optional<QColor> color, const QString& fallbackSymbol, qreal symbolSize)
{
    m_swatch = color;
    m_symbol = fallbackSymbol;
    m_kind = Kind::swatch;
    // With no colour the icon takes the symbol's size, matching the fallback drawnKind() makes.
    setIconSize(color ? kClipboardSwatchSize : QSizeF(symbolSize, symbolSize));
    update();
}

void ClipboardIconButton::showThumbnail(const QImage& picture, const QString& fallbackSymbol, qreal symbolSize)
{
    // The entry's own small picture, decoded once per entry; scaled here only when it is another one.
    if (picture.cacheKey() != m_pictureKey || m_thumbnail.isNull()) {
        m_pictureKey = picture.cacheKey();
        // Twice the device ratio: at ratio 1 the target is 40 by 40 pixels, and an 80 by 60
        // picture becomes 53 by 40, its shorter side filling the square.
        const qreal ratio = devicePixelRatioF() * 2;
        m_thumbnail = picture.isNull() ? QImage()
                                       : picture.scaled(QSizeF(kClipboardThumbnailSize * ratio).toSize(),
                                                        Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    }
    m_symbol = fallbackSymbol;
    m_kind = Kind::thumbnail;
    setIconSize(m_thumbnail.isNull() ? QSizeF(symbolSize, symbolSize) : kClipboardThumbnailSize);
    update();
}

ClipboardIconButton::Kind ClipboardIconButton::drawnKind() const
{
    if (m_kind == Kind::swatch && !m_swatch)
        return Kind::symbol;
    if (m_kind == Kind::thumbnail && m_thumbnail.isNull())
        return Kind::symbol;
    return m_kind;
}

void ClipboardIconButton::paintIcon(QPainter& painter, const QRectF& iconRect)
{
    switch (drawnKind()) {
    case Kind::thumbnail:
        drawAspectFill(painter, m_thumbnail, iconRect, 4);
        return;
    case Kind::swatch:
        // The pen is 2 wide and centred on the outline, so drawing 1 inside the rectangle keeps
        // the ring within it; drawnKind() has made sure m_swatch holds a colour.
        painter.setBrush(*m_swatch);
        painter.setPen(QPen(labelColor(palette(), LabelLevel::primary), 2));
        painter.drawEllipse(iconRect.adjusted(1, 1, -1, -1));
        return;
    case Kind::symbol:
        painter.drawPixmap(iconRect,
                           platform::paintedSymbol(this, m_symbol, int(std::ceil(iconRect.width())),
                                                   labelColor(palette(), LabelLevel::primary), devicePixelRatioF()),
                           QRectF());
        return;
    }
}

} // namespace tessarine::widgets::desk

#include "moc_ClipboardIconButton.cpp"
