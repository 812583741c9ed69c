/*
 * Draws one past search as a clickable row: a clock symbol, the text on one line and a tinted
 * background while it is selected. The row keeps its own copy of the entry and does not select
 * itself; its owner calls setSelected, which schedules a repaint, and paintEvent reads the flag.
 */
#include "widgets/desk/SearchSuggestionRow.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessarine::widgets::desk {

namespace {

constexpr int kRowVerticalPadding = 5;
constexpr int kRowHorizontalPadding = 6;
constexpr int kRowIconSize = 12;

} // namespace

SearchSuggestionRow::SearchSuggestionRow(SearchHistoryEntry entry, QWidget* parent)
    : QAbstractButton(parent), m_entry(std::move(entry))
{
    setObjectName(QStringLiteral("suggestionRow"));
    setText(m_entry.text);
    setCursor(Qt::PointingHandCursor);
    // A click must not take the keyboard focus away from the widget that has it.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SearchSuggestionRow::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QSize SearchSuggestionRow::sizeHint() const
{
    // The taller of text and symbol sets the height: a font height of 16 beats the symbol's 12 and
    // gives 16 + 2 * 5 = 26.
    const int textHeight = std::max(fontMetrics().height(), kRowIconSize);
    return {120, textHeight + 2 * kRowVerticalPadding};
}

void SearchSuggestionRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The tint goes down first, so that symbol and text are painted over it.
    if (m_selected) {
        QColor accent = palette().color(QPalette::Highlight);
        accent.setAlphaF(0.18);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 4, 4);
        painter.fillPath(path, accent);
    }
    const QRect content =
        rect().adjusted(kRowHorizontalPadding, kRowVerticalPadding, -kRowHorizontalPadding, -kRowVerticalPadding);
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    const QPixmap icon = platform::paintedSymbol(this, QStringLiteral("clock.arrow.circlepath"), kRowIconSize,
                                                 secondary, devicePixelRatioF());
    // Centres the symbol: in a row 26 high the content starts at 5 and is 16 high, so the symbol
    // starts at 5 + (16 - 12) / 2 = 7.
    const int iconY = content.top() + (content.height() - kRowIconSize) / 2;
    painter.drawPixmap(content.left(), iconY, icon);
    // The text starts 6 + 12 + 8 = 26 pixels from the left edge; what does not fit ends in an
    // ellipsis.
    const QRect textRect = content.adjusted(kRowIconSize + 8, 0, 0, 0);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(m_entry.text, Qt::ElideRight, textRect.width()));
}

} // namespace tessarine::widgets::desk

#include "moc_SearchSuggestionRow.cpp"
