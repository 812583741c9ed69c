#pragma once

#include <QLayout>
#include <QList>
#include <QPointF>
#include <QSizeF>

#include <optional>

namespace tessarine::widgets::trackers {

// Where a flow of items goes: rows filled left to right, top-aligned, wrapped when the next item would
// pass the width. The first item of a row never wraps, even when it is wider than the row.
struct FlowArrangement {
    QList<QPointF> positions; // top-leading corner of each item, in order
    QSizeF size;              // (the width used, the height of all rows)
};

// Lays out items of the given (ideal) sizes within `width`, 300 when none is given, with `spacing`
// both between the items of a row and between rows.
FlowArrangement flowArrangement(const QList<QSizeF>& itemSizes, std::optional<double> width, double spacing);

// The wrapping layout of preset and mood buttons: each item keeps its ideal size and goes where
// flowArrangement puts it for the width the layout is given.
class FlowLayout : public QLayout {
    Q_OBJECT
public:
    explicit FlowLayout(double spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    double flowSpacing() const { return m_spacing; }

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // The arrangement with no width given: 300 wide.
    QSize sizeHint() const override;
    // As narrow as the widest item.
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QSizeF> itemSizes() const;

    QList<QLayoutItem*> m_items;
    double m_spacing;
};

} // namespace tessarine::widgets::trackers
