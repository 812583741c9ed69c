/*
 * Shows a list of one-line texts, with an optional remove mark at the end of the row, that is as
 * tall as its rows and does not scroll. Rows go into a keyed model, whose insert and remove
 * signals refit the height; the delegate paints them and gives the mark's rectangle. The mouse
 * handlers ask for that same rectangle, so what is drawn and what can be clicked agree. Removal
 * and context menus are handed to callbacks with the row's number.
 */
#include "strip/TextRowList.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "platform/words/PlainText.h"
#include "strip/TextStyle.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace tessarine::strip {

namespace {

constexpr int kSideMargin = 4;
constexpr int kMarkGap = 8;

QVariant textRowData(const TextRow& row, int role)
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row.text;
    case Qt::ToolTipRole:
        return row.toolTip.isEmpty() ? QVariant() : QVariant(platform::plainToolTip(row.toolTip));
    default:
        return {};
    }
}

} // namespace

QString rowLineText(const QString& text, const QFontMetrics& metrics, Qt::TextElideMode elide, int width)
{
    // The text is bounded and its line breaks and runs of spaces are folded before it is measured,
    // so the cut is made on what will be drawn. A narrow row can leave a negative width, which
    // counts as 0.
    return metrics.elidedText(platform::boundedOutsideText(text).simplified(), elide, std::max(0, width));
}

QString moreRowsText(qsizetype hidden)
{
    return QStringLiteral("and %L1 more").arg(hidden);
}

void paintRowShade(QPainter& painter, const QStyleOptionViewItem& option)
{
    if (!(option.state & (QStyle::State_Selected | QStyle::State_MouseOver)))
        return;
    QColor shade = option.palette.color(QPalette::WindowText);
    // Selection wins over hover: a row that is both gets the stronger shade once, not the two
    // added up.
    shade.setAlphaF(option.state & QStyle::State_Selected ? 0.08f : 0.04f);
    painter.fillRect(option.rect, shade);
}

QRect rowRemoveRect(const QRect& row, int symbolSize, int margin)
{
    const int side = symbolSize + 6;
    // QRect's right edge is the last pixel inside, hence the + 1. For a row of width 200 starting
    // at 0, with symbol 10 and margin 4, the square is 16 wide and covers 180 to 195, leaving four
    // pixels free.
    return QRect(row.right() - margin - side + 1, row.top() + (row.height() - side) / 2, side, side);
}

TextRowDelegate::TextRowDelegate(TextRowLook look, QObject* parent)
    : QStyledItemDelegate(parent), m_look(std::move(look))
{
}

int TextRowDelegate::rowHeight() const
{
    // The 6 must match the one in rowRemoveRect, or the mark's square would no longer fit the row.
    // With padding 4, a font height of 14 and a symbol of 10, the row is 8 + 16 = 24 tall.
    const int mark = m_look.removeSymbol.isEmpty() ? 0 : m_look.removeSize + 6;
    return 2 * m_look.rowPadding + std::max(QFontMetrics(m_look.font).height(), mark);
}

QRect TextRowDelegate::removeRect(const QRect& row) const
{
    // An empty rectangle contains no point, so without a remove symbol the hit tests in the mouse
    // handlers fail by themselves.
    if (m_look.removeSymbol.isEmpty())
        return {};
    return rowRemoveRect(row, m_look.removeSize, kSideMargin);
}

QSize TextRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(1, rowHeight());
}

void TextRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const QPalette& palette = option.palette;
    paintRowShade(*painter, option);
    QRect area = option.rect.adjusted(kSideMargin, m_look.rowPadding, -kSideMargin, -m_look.rowPadding);
    if (!m_look.removeSymbol.isEmpty()) {
        const QRect remove = removeRect(option.rect);
        const QPixmap mark =
            platform::paintedSymbol(*painter, m_look.removeSymbol, m_look.removeSize,
                                    m_look.removeColor.value_or(textShade(palette, TextShade::secondary)));
        painter->drawPixmap(remove.center() - QPoint(m_look.removeSize / 2, m_look.removeSize / 2), mark);
        // The text ends before the mark, so a long one is cut rather than drawn beneath it. With
        // the mark starting at 180, the last text pixel is 172.
        area.setRight(remove.left() - kMarkGap);
    }
    painter->setFont(m_look.font);
    painter->setPen(palette.color(QPalette::WindowText));
    // Outside text is drawn as plain text, on one line, cut to the row.
    const QString text =
        rowLineText(index.data(Qt::DisplayRole).toString(), QFontMetrics(m_look.font), m_look.elide, area.width());
    painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter->restore();
}

void makeListAsTallAsItsRows(QListView& view, const std::function<void()>& fitHeight)
{
    view.setUniformItemSizes(true);
    view.setFrameShape(QFrame::NoFrame);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    view.viewport()->setAutoFillBackground(false);
    view.setAutoFillBackground(false);
    // The view must already have its model, since the connections go to the model it has now. With
    // the view as context, they end when it is destroyed.
    QObject::connect(view.model(), &QAbstractItemModel::rowsInserted, &view, fitHeight);
    QObject::connect(view.model(), &QAbstractItemModel::rowsRemoved, &view, fitHeight);
    fitHeight();
}

TextRowList::TextRowList(TextRowLook look, QWidget* parent)
    : HoverKeptView<QListView>(parent)
    , m_model(new KeyedListModel<TextRow>([](const TextRow& row) { return row.key; }, &textRowData, this))
    , m_delegate(new TextRowDelegate(std::move(look), this))
{
    setModel(m_model);
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    // Comes after the model and delegate are set, because it connects to the model and fits the
    // height at once, which hides the still empty list.
    makeListAsTallAsItsRows(*this, [this] { fitHeight(); });
}

void TextRowList::setRows(const QList<TextRow>& rows)
{
    // The height is not touched here; it follows through the model's insert and remove signals.
    m_model->setItems(rows);
}

QStringList TextRowList::texts() const
{
    QStringList texts;
    texts.reserve(rows().size());
    for (const TextRow& row : rows())
        texts.append(row.text);
    return texts;
}

QString TextRowList::removeName(int row) const
{
    if (row < 0 || row >= rows().size())
        return {};
    return m_delegate->look().removeName.arg(rows().at(row).text);
}

QRect TextRowList::removeRectOf(int row) const
{
    if (row < 0 || row >= rows().size())
        return {};
    return m_delegate->removeRect(visualRect(m_model->index(row)));
}

void TextRowList::fitHeight()
{
    // Rows are all one height, so the list's height is counted, never measured row by row.
    const int height = int(rows().size()) * m_delegate->rowHeight();
    // Five rows of 24 give 120. The bound is the largest height Qt allows a widget.
    setFixedHeight(std::min(height, QWIDGETSIZE_MAX));
    setVisible(!rows().isEmpty());
}

void TextRowList::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Remembers the row only if the press landed on its mark. A persistent index follows the row
    // if others come or go before the release, and turns invalid if the row itself is removed.
    m_pressed = index.isValid() && m_delegate->removeRect(visualRect(index)).contains(event->position().toPoint())
                    ? QPersistentModelIndex(index)
                    : QPersistentModelIndex();
    QListView::mousePressEvent(event);
}

void TextRowList::mouseReleaseEvent(QMouseEvent* event)
{
    const QPersistentModelIndex pressed = m_pressed;
    // Cleared before anything else runs, so a press counts for one release, whichever way that
    // ends.
    m_pressed = QPersistentModelIndex();
    QListView::mouseReleaseEvent(event);
    if (!pressed.isValid() || event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    // The release must be on the mark of the row that was pressed; sliding off it first cancels
    // the removal. The callback comes last, as it may change the rows.
    if (index == pressed && m_delegate->removeRect(visualRect(index)).contains(event->position().toPoint()) && onRemove)
        onRemove(index.row());
}

void TextRowList::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    // The keys remove a row only where the list offers a remove mark; otherwise they go on to the
    // view's own handling.
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && current.isValid()
        && !m_delegate->look().removeSymbol.isEmpty() && onRemove) {
        onRemove(current.row());
        return;
    }
    QListView::keyPressEvent(event);
}

void TextRowList::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid() || !onContextMenu) {
        QListView::contextMenuEvent(event);
        return;
    }
    onContextMenu(index.row(), event->globalPos());
}

} // namespace tessarine::strip

#include "moc_TextRowList.cpp"
