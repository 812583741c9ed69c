#pragma once

#include <QLayout>
#include <QList>
#include <QPointF>
#include <QSizeF>

#include <optional>

namespace tessarine::strip {

// Where a flow of items goes: rows filled left to right, top-aligned, wrapped when the next item would
// pass the width. The first item of a row never wraps, even when it is wider than the row.
struct FlowArrangement {
    QList<QPointF> positions; // top-leading corner of each item, in order
    QSizeF size;              // (the width used, the height of all rows)
};

// The wrapping layout of small buttons and tiles (timer presets, moods, emoji): each item keeps its
// ideal size and goes where `arrange` puts it for the width the layout is given; a hidden item takes
// no place. Its width is the row width it is offered (300 when none is).
class FlowLayout : public QLayout {
    Q_OBJECT
public:
    static constexpr double kDefaultRowWidth = 300;

    // `spacing` both between the items of a row and between rows.
    explicit FlowLayout(double spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    // Where items of these (ideal) sizes go within `width`, kDefaultRowWidth when none is given.
    static FlowArrangement arrange(const QList<QSizeF>& itemSizes, std::optional<double> width, double spacing);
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

} // namespace tessarine::strip
