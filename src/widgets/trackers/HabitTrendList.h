#pragma once

#include "strip/HoverKeptView.h"
#include "strip/KeyedListModel.h"
#include "widgets/trackers/HabitManager.h"

#include <QListView>
#include <QStyledItemDelegate>

namespace tessarine::widgets::trackers {

// The rate as a whole percentage, truncated: "7%", "92%", "100%".
QString habitPercentText(double rate);

// A habit's line on the dashboard and the share of the last days it was done.
struct HabitTrend {
    Habit habit;
    double rate = 0;
    bool operator==(const HabitTrend&) const = default;
};

// Draws a habit's line: symbol, name, percentage and a small filled bar; lines stand 20 apart.
class HabitTrendDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int kRowGap = 20;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The line alone, without the gap below it.
    static int rowHeight();
};

// Every habit's line as one widget however many there are, kept in step by difference, as tall as
// its lines (the page around it scrolls).
class HabitTrendList : public strip::HoverKeptView<QListView> {
    Q_OBJECT
public:
    explicit HabitTrendList(QWidget* parent = nullptr);

    void setTrends(const QList<HabitTrend>& trends);
    const QList<HabitTrend>& trends() const { return m_model->items(); }

private:
    void fitHeight();

    strip::KeyedListModel<HabitTrend>* m_model;
};

} // namespace tessarine::widgets::trackers
