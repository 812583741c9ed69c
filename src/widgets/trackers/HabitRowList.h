#pragma once

#include "strip/HoverKeptView.h"
#include "strip/KeyedListModel.h"
#include "widgets/trackers/HabitManager.h"

#include <QListView>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

namespace tessarine::widgets::trackers {

// One habit of the full view and whether it is done today.
struct HabitRow {
    Habit habit;
    bool done = false;
    bool operator==(const HabitRow&) const = default;
};

// Draws a habit row: its tick, symbol and name on a faint rounded row, the name struck out when done;
// rows stand 12 apart.
class HabitRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int kRowGap = 12;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The tick is the list's to handle: a click anywhere on the row toggles it.
    bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&) override
    {
        return false;
    }

    // The rounded row alone, without the gap below it.
    static int rowHeight();
};

// The habits of the full view as one widget however many there are, kept in step by difference: a tick
// repaints one row. As tall as its rows (the popover around it scrolls). A click on a row, or Space or
// Return on the current one, toggles today; a screen reader reads each row's name and tick.
class HabitRowList : public strip::HoverKeptView<QListView> {
    Q_OBJECT
public:
    explicit HabitRowList(QWidget* parent = nullptr);

    void setRows(const QList<HabitRow>& rows);
    const QList<HabitRow>& rows() const;
    // Where a row is, in the list's own coordinates; empty for a row out of range.
    QRect rowRect(int row) const;

    std::function<void(const Habit&)> onToggle;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void fitHeight();
    void toggle(const QModelIndex& index);

    class Model;
    Model* m_model;
    QPersistentModelIndex m_pressed;
};

} // namespace tessarine::widgets::trackers
