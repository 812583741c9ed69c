/*
 * Shows a column of names in a list view and reports which row the user picks. The model holds the
 * titles and the row of the current one, the delegate reads both through data() and paints them,
 * and the view turns clicks and keys into picked(row). Picking does not move the check mark by
 * itself: whoever receives the signal has to call setEntries or setChecked. A checked row outside
 * the list is stored as -1, meaning none.
 */
#include "widgets/git/GitPickerList.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "platform/words/PlainText.h"
#include "strip/TextRowList.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace tessarine::widgets::git {

void GitPickerModel::setEntries(const QStringList& titles, int checked)
{
    // A model reset makes the view drop its current index, so when the titles are unchanged only
    // the check mark is moved.
    if (titles == m_titles) {
        setChecked(checked);
        return;
    }
    beginResetModel();
    m_titles = titles;
    m_checked = checked >= 0 && checked < titles.size() ? checked : -1;
    endResetModel();
}

void GitPickerModel::setChecked(int row)
{
    const int checked = row >= 0 && row < m_titles.size() ? row : -1;
    if (checked == m_checked)
        return;
    const int before = m_checked;
    m_checked = checked;
    // Both the row that loses the mark and the one that gains it need repainting: going from 2 to
    // 5 signals both, going from -1 to 5 signals only row 5. m_checked is already updated here,
    // because views read data() in response.
    for (const int changed : {before, checked}) {
        if (changed >= 0)
            emit dataChanged(index(changed), index(changed));
    }
}

int GitPickerModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: only the invalid root index has children.
    return parent.isValid() ? 0 : int(m_titles.size());
}

QVariant GitPickerModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_titles.size())
        return {};
    const QString& title = m_titles.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return title;
    case Qt::ToolTipRole:
        return platform::plainToolTip(title);
    case Qt::CheckStateRole:
        return index.row() == m_checked ? Qt::Checked : Qt::Unchecked;
    case Qt::AccessibleTextRole:
        return index.row() == m_checked ? title + QStringLiteral(", current") : title;
    default:
        return {};
    }
}

namespace {

// Draws a row as the pickers always have: the name on the left, truncated in the middle, and on the
// current row a check mark at the right on a faint rounded background.
class PickerDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // With a font 16 pixels high a row takes 16 + 8 + 6 = 30 pixels. The spacing is part of
        // the item, and paint() leaves it empty at the bottom.
        return QSize(120, option.fontMetrics.height() + 8 + GitPickerList::kRowSpacing);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect row = option.rect.adjusted(0, 0, 0, -GitPickerList::kRowSpacing);
        const QColor text = option.palette.color(QPalette::WindowText);
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        const bool hovered = option.state & QStyle::State_MouseOver;
        const bool focused = option.state & QStyle::State_HasFocus;
        if (checked || hovered || focused) {
            QColor fill = text;
            // The current row keeps its stronger tint while it is hovered or focused.
            fill.setAlphaF(checked ? 0.08f : 0.05f);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawRoundedRect(QRectF(row), 6, 6);
        }
        const QRect inner = row.adjusted(6, 4, -6, -4);
        int textWidth = inner.width();
        // The mark takes its room from the text. In a row 240 wide with a font 16 high, the inner
        // width is 228, the mark is 14 wide, and 228 - 14 - 8 = 206 is left for the name.
        if (checked) {
            const int side = option.fontMetrics.height() - 2;
            QColor mark = text;
            mark.setAlphaF(0.6f);
            const QPixmap check = platform::paintedSymbol(*painter, QStringLiteral("checkmark"), side, mark);
            painter->drawPixmap(QRect(inner.right() - side, inner.center().y() - side / 2, side, side), check);
            textWidth -= side + 8;
        }
        painter->setPen(text);
        painter->setFont(option.font);
        painter->drawText(
            QRect(inner.left(), inner.top(), textWidth, inner.height()), Qt::AlignLeft | Qt::AlignVCenter,
            strip::rowLineText(index.data(Qt::DisplayRole).toString(), option.fontMetrics, Qt::ElideMiddle, textWidth));
        painter->restore();
    }
};

} // namespace

GitPickerList::GitPickerList(QWidget* parent) : strip::HoverKeptView<QListView>(parent), m_model(this)
{
    // The model is both a member and a QObject child of the view. Members are destroyed before the
    // QObject base deletes its children, and the model leaves the child list as it goes, so it is
    // not deleted twice.
    setModel(&m_model);
    setItemDelegate(new PickerDelegate(this));
    // Every row is as high as the first: the view lays out thousands without measuring each.
    setUniformItemSizes(true);
    // The check mark, not a selection, shows the current choice; the keyboard works from the
    // view's current index.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setViewportMargins(0, kEdgeMargin, 0, kEdgeMargin);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { emit picked(index.row()); });
}

void GitPickerList::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Without a valid current index these keys go on to the base view like the others.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && currentIndex().isValid()) {
        emit picked(currentIndex().row());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

QRect GitPickerList::rowRect(int row) const
{
    // Takes off the same spacing as the delegate's paint(), so the result is the visible row
    // without the gap below it.
    return visualRect(m_model.index(row)).adjusted(0, 0, 0, -kRowSpacing);
}

} // namespace tessarine::widgets::git

#include "moc_GitPickerList.cpp"
