#include "widgets/agenda/TodoTaskList.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "platform/words/PlainText.h"
#include "strip/SymbolView.h"
#include "strip/TextRowList.h"
#include "widgets/agenda/TodoManager.h"
#include "widgets/agenda/TodoRowLabel.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace tessarine::widgets::agenda {

namespace {

constexpr int kRowPadding = 4;
constexpr int kSideMargin = 4;
constexpr int kMarkGap = 8;
constexpr double kRemoveSize = 13;

// The prefixes keep the two kinds of identifier apart, so a task from the user's list cannot share
// a key with a local one even if the texts match.
QString taskKey(const TodoItem& item)
{
    return item.reminderId ? QStringLiteral("r:") + *item.reminderId : QStringLiteral("l:") + item.id.toString();
}

QVariant taskData(const TodoItem& item, int role, bool local)
{
    switch (role) {
    case Qt::DisplayRole:
        return item.title;
    case Qt::ToolTipRole:
        return platform::plainToolTip(item.title);
    // Says in words what the row shows by its mark and its second line: a completed "Water plants"
    // reads "Water plants, done", followed by the caption if there is one.
    case Qt::AccessibleTextRole: {
        QString said = item.title;
        if (item.isCompleted)
            said += QStringLiteral(", done");
        if (const QString caption = doneOccurrenceCaption(item); !caption.isEmpty())
            said += QStringLiteral(", ") + caption;
        return said;
    }
    case TodoTaskListModel::CompletedRole:
        return item.isCompleted;
    case TodoTaskListModel::CaptionRole:
        return doneOccurrenceCaption(item);
    case TodoTaskListModel::RemovableRole:
        return local;
    default:
        return {};
    }
}

int markSize(const QFont& font)
{
    return QFontInfo(font).pixelSize() + 2;
}

} // namespace

// The lambda captures the parameter `local` and not m_local, because the base class is constructed
// before the members are.
TodoTaskListModel::TodoTaskListModel(TodoManager& manager, bool local, QObject* parent)
    : strip::KeyedListModel<TodoItem>(
        taskKey, [local](const TodoItem& item, int role) { return taskData(item, role, local); }, parent)
    , m_manager(manager)
    , m_local(local)
{
}

Qt::ItemFlags TodoTaskListModel::flags(const QModelIndex& index) const
{
    // The invalid index stands for the space between rows. Only it accepts drops, and the rows
    // themselves do not, so a dragged task lands between two others and never on one.
    if (!index.isValid())
        return m_local ? Qt::ItemIsDropEnabled : Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_local)
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

Qt::DropActions TodoTaskListModel::supportedDropActions() const
{
    return m_local ? Qt::MoveAction : Qt::IgnoreAction;
}

bool TodoTaskListModel::moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                                 const QModelIndex& destinationParent, int destinationChild)
{
    // Only a flat, non-empty range that lies wholly within the local list is passed on; false
    // tells the caller that nothing moved.
    if (!m_local || sourceParent.isValid() || destinationParent.isValid() || count <= 0 || sourceRow < 0
        || sourceRow + count > rowCount())
        return false;
    // Offsets count rows as they stand before the move: moving the third task to the top sends {2}
    // and 0.
    QList<int> from;
    for (int row = sourceRow; row < sourceRow + count; ++row)
        from.append(row);
    // The store's change comes back at once and moves the rows.
    m_manager.moveTodos(from, destinationChild);
    return true;
}

TodoTaskDelegate::TodoTaskDelegate(QObject* parent)
    : QStyledItemDelegate(parent), m_font(strip::textStyleFont(strip::TextStyle::body)), m_small(m_font)
{
    m_small.setPixelSize(std::max(9, QFontInfo(m_font).pixelSize() - 2));
}

// With a title font 16 high and a mark of 15, a plain row is 2 * 4 + 16 = 24 pixels; a caption 14
// high adds 1 + 14, making 39. The extra pixel is the gap that paint leaves between the two lines.
int TodoTaskDelegate::rowHeight(bool withCaption) const
{
    const int title = std::max(QFontMetrics(m_font).height(), markSize(m_font));
    return 2 * kRowPadding + title + (withCaption ? 1 + QFontMetrics(m_small).height() : 0);
}

QRect TodoTaskDelegate::removeRect(const QRect& row) const
{
    return strip::rowRemoveRect(row, int(kRemoveSize), kSideMargin);
}

// The width is nominal, so a long title never widens the list; paint elides the title to the width
// the row really has.
QSize TodoTaskDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    return QSize(1, rowHeight(!index.data(TodoTaskListModel::CaptionRole).toString().isEmpty()));
}

void TodoTaskDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const QPalette& palette = option.palette;
    strip::paintRowShade(*painter, option);
    const bool completed = index.data(TodoTaskListModel::CompletedRole).toBool();
    const QString caption = index.data(TodoTaskListModel::CaptionRole).toString();
    const bool removable = index.data(TodoTaskListModel::RemovableRole).toBool();

    QRect area = option.rect.adjusted(kSideMargin, kRowPadding, -kSideMargin, -kRowPadding);
    if (removable) {
        // Uses the same rectangle that mouseReleaseEvent tests, so the painted mark and the area
        // that reacts to a click stay together.
        const QRect remove = removeRect(option.rect);
        const QPixmap mark = platform::paintedSymbol(*painter, QStringLiteral("xmark.circle.fill"), int(kRemoveSize),
                                                     strip::secondaryColor(palette));
        painter->drawPixmap(remove.center() - QPoint(int(kRemoveSize) / 2, int(kRemoveSize) / 2), mark);
        // The text area now ends before the remove mark, which keeps a long title from running
        // under it.
        area.setRight(remove.left() - kMarkGap);
    }
    const int mark = markSize(m_font);
    const QFontMetrics titleMetrics(m_font);
    // The taller of font and mark sets the line, as in rowHeight, and the smaller is centred in
    // it: a 15 pixel mark in a 20 pixel line starts 2 pixels down.
    const int titleLine = std::max(titleMetrics.height(), mark);
    const QPixmap symbol = platform::paintedSymbol(
        *painter, completed ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"), mark,
        completed ? QColor(52, 199, 89) : strip::secondaryColor(palette));
    painter->drawPixmap(area.left(), area.top() + (titleLine - mark) / 2, symbol);

    const int textLeft = area.left() + mark + kMarkGap;
    // QRect::right is the last pixel inside the rectangle, hence the + 1. The width stops at 0
    // when the row is too narrow for any text.
    const QRect titleRect(textLeft, area.top(), std::max(0, area.right() - textLeft + 1), titleLine);
    QFont font = m_font;
    font.setStrikeOut(completed);
    painter->setFont(font);
    painter->setPen(completed ? strip::secondaryColor(palette) : palette.color(QPalette::WindowText));
    const QString title =
        strip::rowLineText(index.data(Qt::DisplayRole).toString(), titleMetrics, Qt::ElideRight, titleRect.width());
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    if (!caption.isEmpty()) {
        painter->setFont(m_small);
        painter->setPen(strip::secondaryColor(palette));
        // QRect::bottom is also inclusive, so + 2 leaves one empty pixel: a title on pixels 4 to
        // 19 puts the caption at 21.
        const QRect captionRect(textLeft, titleRect.bottom() + 2, titleRect.width(), QFontMetrics(m_small).height());
        painter->drawText(captionRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          QFontMetrics(m_small).elidedText(caption, Qt::ElideRight, captionRect.width()));
    }
    painter->restore();
}

TodoTaskListView::TodoTaskListView(TodoTaskListModel& model, QWidget* parent)
    : strip::HoverKeptView<QListView>(parent), m_model(model), m_delegate(new TodoTaskDelegate(this))
{
    setModel(&model);
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The view is meant to be as tall as rowsHeight says, so the page around it does the
    // scrolling.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    if (model.isLocal()) {
        setDragDropMode(QAbstractItemView::InternalMove);
        setDefaultDropAction(Qt::MoveAction);
        // A drop inserts the dragged row between others instead of overwriting one.
        setDragDropOverwriteMode(false);
    }
}

// Counts occurrenceDone instead of asking for captions, which works because doneOccurrenceCaption
// is non-empty exactly when that flag is set. At heights of 24 and 39, five tasks with one caption
// take 4 * 24 + 39 = 135. A new condition for the caption must be added here too.
int TodoTaskListView::rowsHeight() const
{
    int withCaption = 0;
    for (const TodoItem& item : m_model.items())
        withCaption += item.occurrenceDone ? 1 : 0;
    const int rows = int(m_model.items().size());
    return (rows - withCaption) * m_delegate->rowHeight(false) + withCaption * m_delegate->rowHeight(true);
}

void TodoTaskListView::mousePressEvent(QMouseEvent* event)
{
    // A persistent index follows its row if the list changes while the button is down, and turns
    // invalid if the row is removed, so the release cannot match a different task.
    m_pressed = indexAt(event->position().toPoint());
    QListView::mousePressEvent(event);
}

void TodoTaskListView::mouseReleaseEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Read before the base class handles the release, because that resets the state and a finished
    // drag would then look like a click.
    const bool wasDragging = state() == QAbstractItemView::DraggingState;
    QListView::mouseReleaseEvent(event);
    // A click is a press and a release on one row; a drag that ended there is no click.
    if (event->button() != Qt::LeftButton || !index.isValid() || wasDragging || index != m_pressed)
        return;
    // A copy, since the callback may change the list and with it the model's own item.
    const TodoItem item = m_model.item(index.row());
    if (m_model.isLocal() && m_delegate->removeRect(visualRect(index)).contains(event->position().toPoint())) {
        if (onRemove)
            onRemove(item);
    } else if (onToggle) {
        onToggle(item);
    }
}

void TodoTaskListView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex index = currentIndex();
    if (index.isValid()) {
        const TodoItem item = m_model.item(index.row());
        // Handled keys stop here. The others, such as the arrows that move the current row, go on
        // to the base class, and so do these keys when their callback is not set.
        if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            && onToggle) {
            onToggle(item);
            return;
        }
        if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && m_model.isLocal() && onRemove) {
            onRemove(item);
            return;
        }
    }
    QListView::keyPressEvent(event);
}

} // namespace tessarine::widgets::agenda

#include "moc_TodoTaskList.cpp"
