#include "widgets/desk/ClipboardEntryRow.h"

#include "platform/symbols/EmojiText.h"
#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "widgets/desk/DeskStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace tessarine::widgets::desk {

namespace {

constexpr int kPadding = 8;
constexpr int kSpacing = 10;

} // namespace

const ClipboardEntryRow::Style ClipboardEntryRow::kPopoverStyle{36, 18, true, 12, true};
const ClipboardEntryRow::Style ClipboardEntryRow::kWidgetStyle{40, 20, false, 11, false};

ClipboardEntryRow::ClipboardEntryRow(const ClipboardItem& item, Style style, std::function<void()> onClick,
                                     QWidget* parent)
    : QWidget(parent), m_item(item), m_style(style), m_onClick(std::move(onClick))
{
    setObjectName(QStringLiteral("clipboardEntryRow"));
    setCursor(Qt::PointingHandCursor);
    m_image = item.thumbnail();
    if (style.showSwatch)
        m_swatch = item.swatchColor();
    auto* layout = new QHBoxLayout(this);
    // The picture and the copy mark are painted in the margins.
    layout->setContentsMargins(kPadding + style.picture + kSpacing, kPadding, kPadding + style.copyMarkSize + kSpacing,
                               kPadding);
    // Rich text only to set emoji in the colour emoji font; every character of the entry is escaped.
    auto* text = new QLabel(platform::richTextWithColourEmoji(item.displayText()), this);
    text->setObjectName(QStringLiteral("displayText"));
    text->setTextFormat(Qt::RichText);
    text->setTextInteractionFlags(Qt::NoTextInteraction);
    text->setOpenExternalLinks(false);
    text->setWordWrap(true);
    text->setFont(textStyleFont(TextStyle::subheadline));
    text->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    text->setMaximumHeight(QFontMetrics(text->font()).lineSpacing() * 2 + 1); // at most two lines
    // A word longer than the row (a link, a hash) is cut at the row's edge rather than widening the row
    // past its popover: the text follows the user's font, so no count of characters is sure to fit.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(text, 1);
    setMinimumHeight(style.picture + 2 * kPadding);
}

void ClipboardEntryRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    fillRowBackground(painter, QRectF(rect()), palette(), 6);

    const int side = m_style.picture;
    const QRectF picture(kPadding, (height() - side) / 2.0, side, side);
    if (!m_image.isNull()) {
        drawAspectFill(painter, m_image, picture, 6);
    } else if (m_swatch) {
        painter.setBrush(*m_swatch);
        painter.setPen(QPen(labelColor(palette(), LabelLevel::primary), 2));
        painter.drawEllipse(picture.adjusted(1, 1, -1, -1));
    } else {
        const int symbol = m_style.symbolSize;
        const QRectF target(picture.center() - QPointF(symbol / 2.0, symbol / 2.0), QSizeF(symbol, symbol));
        painter.drawPixmap(target.toRect(),
                           platform::paintedSymbol(this, symbolName(m_item.category()), symbol,
                                                   labelColor(palette(), LabelLevel::secondary), devicePixelRatioF()));
    }
    const int mark = m_style.copyMarkSize;
    const QRectF copy(width() - kPadding - mark, (height() - mark) / 2.0, mark, mark);
    const LabelLevel level = m_style.tertiaryCopyMark ? LabelLevel::tertiary : LabelLevel::secondary;
    painter.drawPixmap(copy.toRect(), platform::paintedSymbol(this, QStringLiteral("doc.on.doc"), mark,
                                                              labelColor(palette(), level), devicePixelRatioF()));
}

void ClipboardEntryRow::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && m_onClick)
        m_onClick();
}

} // namespace tessarine::widgets::desk

#include "moc_ClipboardEntryRow.cpp"
