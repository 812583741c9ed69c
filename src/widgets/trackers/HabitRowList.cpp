/*
 * Lists habits as painted rows and passes the one clicked or chosen by key to onToggle. The model
 * answers roles from each HabitRow, and the delegate paints from those roles alone. Each item is a
 * row of fixed height with a gap below it; painting, hit tests, rowRect and the list's own height
 * all rest on that split. The list does not scroll: it grows to hold its rows, and a scroll area
 * around it brings the current one into view.
 */
#include "widgets/trackers/HabitRowList.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "strip/StripFocusRing.h"
#include "strip/TextRowList.h"
#include "widgets/trackers/TrackerStyle.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include <algorithm>

namespace tessarine::widgets::trackers {

namespace {

constexpr int kHabitPaddingX = 8;
constexpr int kHabitPaddingY = 6;
constexpr int kHabitSpacing = 10;
constexpr int kHabitIconWidth = 20;

// Used for both the row height and the painting, which must agree. HabitRowButton sizes its tick
// by the same formula.
int checkSide()
{
    return QFontMetrics(textStyleFont(TextStyle::title2)).height() - 6;
}

QFont nameFont(bool done)
{
    QFont font = textStyleFont(TextStyle::subheadline);
    font.setStrikeOut(done);
    return font;
}

QVariant habitRowData(const HabitRow& row, int role)
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row.habit.name;
    case Qt::AccessibleDescriptionRole:
        return row.done ? QStringLiteral("Done today") : QStringLiteral("Not done today");
    case Qt::CheckStateRole:
        // Read by the delegate too, to choose the tick, the colours and the strikeout.
        return row.done ? Qt::Checked : Qt::Unchecked;
    // The delegate fetches the symbol name under this role, so the two must change together.
    case Qt::UserRole:
        return row.habit.icon;
    default:
        return {};
    }
}

} // namespace

// Checkable, so that a screen reader reads each row's tick as a check box's state.
class HabitRowList::Model : public strip::KeyedListModel<HabitRow> {
public:
    explicit Model(QObject* parent)
        : KeyedListModel([](const HabitRow& row) { return row.habit.id.toString(); }, &habitRowData, parent)
    {
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return KeyedListModel::flags(index) | Qt::ItemIsUserCheckable;
    }
};

int HabitRowDelegate::rowHeight()
{
    const int text = QFontMetrics(textStyleFont(TextStyle::subheadline)).lineSpacing();
    // The taller of tick and text decides: a tick of 20 beside a line of 18 gives 20 + 12 = 32.
    return std::max(checkSide(), text) + 2 * kHabitPaddingY;
}

QSize HabitRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The gap is part of the item, so indexAt also finds the item for a point in the gap; the
    // mouse handlers sort that out. The width is left at 0 because the list view makes rows as
    // wide as its viewport.
    return {0, rowHeight() + kRowGap};
}

void HabitRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool done = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    const QString symbol = index.data(Qt::UserRole).toString();
    // The painted row leaves the gap at the item's bottom untouched.
    const QRect row(option.rect.left(), option.rect.top(), option.rect.width(), rowHeight());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor fill = option.palette.color(QPalette::WindowText);
    fill.setAlphaF(done ? 0.04f : 0.06f);
    QPainterPath path;
    path.addRoundedRect(QRectF(row), 8, 8);
    painter->fillPath(path, fill);
    if (option.state & QStyle::State_HasFocus) {
        // The program's keyboard ring, drawn on the row the keys are on rather than around the list.
        const QColor ink = option.palette.color(QPalette::WindowText);
        // The edge contrasts with the ink: light ink gets a dark edge and dark ink a light one. It
        // is drawn first and twice as wide, so 0.75 of it shows on either side of the ink line.
        // The inset of 1.5, half the wide pen, keeps the ring inside the row.
        const QColor edge = ink.lightness() > 127 ? QColor(0, 0, 0, 200) : QColor(255, 255, 255, 200);
        QPainterPath ring;
        ring.addRoundedRect(QRectF(row).adjusted(1.5, 1.5, -1.5, -1.5), 7, 7);
        painter->setPen(QPen(edge, 3));
        painter->drawPath(ring);
        painter->setPen(QPen(ink, 1.5));
        painter->drawPath(ring);
    }

    int x = row.left() + kHabitPaddingX;
    const int side = checkSide();
    const QPixmap check = platform::paintedSymbol(
        *painter, done ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"), side,
        done ? QColor(QStringLiteral("#34C759")) : shadeColor(option.palette, Shade::secondary));
    painter->drawPixmap(QPoint(x, row.top() + (row.height() - side) / 2), check);
    x += side + kHabitSpacing;
    const QFont font = nameFont(done);
    const int iconSide = QFontMetrics(textStyleFont(TextStyle::subheadline)).height();
    const QPixmap icon =
        platform::paintedSymbol(*painter, symbol, iconSide, shadeColor(option.palette, Shade::secondary));
    // Centred in a fixed column, so names line up whatever the icon's size: a 16 wide icon starts
    // 2 in.
    painter->drawPixmap(QPoint(x + (kHabitIconWidth - iconSide) / 2, row.top() + (row.height() - iconSide) / 2), icon);
    x += kHabitIconWidth + kHabitSpacing;

    // QRect::right() is left + width - 1, hence the + 1. In a row 200 wide from 0 with a tick of
    // 20, x is 68 and the width 199 - 8 - 68 + 1 = 124, ending at 192, the padding short of the
    // edge.
    const QRect nameArea(x, row.top(), row.right() - kHabitPaddingX - x + 1, row.height());
    painter->setFont(font);
    painter->setPen(option.palette.color(done ? QPalette::PlaceholderText : QPalette::WindowText));
    painter->drawText(nameArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      strip::rowLineText(index.data(Qt::DisplayRole).toString(), QFontMetrics(font), Qt::ElideRight,
                                         nameArea.width()));
    // Undoes the pen, font and render hint, since the view uses one painter for its items.
    painter->restore();
}

HabitRowList::HabitRowList(QWidget* parent) : strip::HoverKeptView<QListView>(parent), m_model(new Model(this))
{
    setObjectName(QStringLiteral("habitRows"));
    setModel(m_model);
    setItemDelegate(new HabitRowDelegate(this));
    // Only the current index matters here; it carries the keyboard ring and is what the keys
    // toggle.
    setSelectionMode(QAbstractItemView::NoSelection);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setProperty(strip::kPaintsOwnFocus, true);
    strip::makeListAsTallAsItsRows(*this, [this] { fitHeight(); });
}

void HabitRowList::setRows(const QList<HabitRow>& rows)
{
    m_model->setItems(rows);
}

const QList<HabitRow>& HabitRowList::rows() const
{
    return m_model->items();
}

QRect HabitRowList::rowRect(int row) const
{
    if (row < 0 || row >= rows().size())
        return {};
    // visualRect is in viewport coordinates and includes the gap; the result drops the gap and is
    // moved into the list's own coordinates.
    const QRect item = visualRect(m_model->index(row));
    return QRect(item.topLeft(), QSize(item.width(), HabitRowDelegate::rowHeight()))
        .translated(viewport()->mapTo(this, QPoint(0, 0)));
}

void HabitRowList::fitHeight()
{
    // Rows are all one height, so the list's height is counted, never measured row by row; the last
    // row has no gap below it.
    const qint64 count = rows().size();
    // Three rows of 32 with a gap of 4 give 3 * 36 - 4 = 104. No rows give -4, which the clamp
    // turns into 0, and the 64-bit product cannot overflow before it is clamped.
    const qint64 height =
        count * (HabitRowDelegate::rowHeight() + HabitRowDelegate::kRowGap) - HabitRowDelegate::kRowGap;
    setFixedHeight(int(std::clamp<qint64>(height, 0, QWIDGETSIZE_MAX)));
    setVisible(count > 0);
}

void HabitRowList::toggle(const QModelIndex& index)
{
    if (!index.isValid() || !onToggle)
        return;
    // The handler changes the rows; it gets its own copy of the habit.
    const Habit habit = m_model->item(index.row()).habit;
    onToggle(habit);
}

void HabitRowList::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool onRow =
        index.isValid() && event->position().y() < visualRect(index).top() + HabitRowDelegate::rowHeight();
    // A press in the gap or with another button clears the index. It is persistent, so it follows
    // its row if the model moves it and turns invalid if the row is removed before the release.
    m_pressed = onRow && event->button() == Qt::LeftButton ? QPersistentModelIndex(index) : QPersistentModelIndex();
    QListView::mousePressEvent(event);
}

void HabitRowList::mouseReleaseEvent(QMouseEvent* event)
{
    // Taken and cleared before anything else runs, so one press leads to at most one toggle even
    // if the handler changes the rows.
    const QPersistentModelIndex pressed = m_pressed;
    m_pressed = QPersistentModelIndex();
    QListView::mouseReleaseEvent(event);
    if (!pressed.isValid() || event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    // As with a push button, the release has to land on the row that was pressed; letting go
    // elsewhere or in the gap does nothing.
    if (index == pressed && event->position().y() < visualRect(index).top() + HabitRowDelegate::rowHeight())
        toggle(index);
}

void HabitRowList::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select:
        // With no current row the key goes on to the base view.
        if (currentIndex().isValid()) {
            toggle(currentIndex());
            return;
        }
        break;
    default:
        break;
    }
    QListView::keyPressEvent(event);
}

void HabitRowList::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QListView::currentChanged(current, previous);
    if (!current.isValid())
        return;
    // The list never scrolls itself (it is as tall as its rows): the view around it brings the row in.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        auto* scroll = qobject_cast<QScrollArea*>(up);
        // Passes over scroll areas that do not hold the list in their content widget; mapTo below
        // needs that widget to be an ancestor.
        if (!scroll || !scroll->widget() || !scroll->widget()->isAncestorOf(this))
            continue;
        const QRect row = rowRect(current.row());
        const QPoint centre = mapTo(scroll->widget(), row.center());
        // The margin is counted from the row's centre: for a row 32 high it is 20, which brings in
        // the whole row and 4 beyond it. Only the nearest scroll area is moved.
        scroll->ensureVisible(centre.x(), centre.y(), 0, row.height() / 2 + 4);
        return;
    }
}

} // namespace tessarine::widgets::trackers

#include "moc_HabitRowList.cpp"
