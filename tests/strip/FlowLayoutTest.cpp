#include "strip/FlowLayout.h"

#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace tessarine::strip {
namespace {

QList<QSizeF> widths(std::initializer_list<double> list, double height = 20)
{
    QList<QSizeF> sizes;
    for (double w : list)
        sizes.append(QSizeF(w, height));
    return sizes;
}

TEST(FlowArrangement, RowsFillLeftToRightAndWrapBeforeTheEdge)
{
    // Nine 40-wide buttons with spacing 8 and no width given: six fit in 300, three wrap.
    const FlowArrangement nine = FlowLayout::arrange(QList<QSizeF>(9, QSizeF(40, 20)), std::nullopt, 8);
    EXPECT_EQ(nine.size, QSizeF(300, 48));
    const QList<QPointF> expected = {{0, 0},   {48, 0}, {96, 0},  {144, 0}, {192, 0},
                                     {240, 0}, {0, 28}, {48, 28}, {96, 28}};
    EXPECT_EQ(nine.positions, expected);

    EXPECT_EQ(FlowLayout::arrange({}, 120.0, 8).size, QSizeF(120, 0));
    EXPECT_EQ(FlowLayout::arrange({}, std::nullopt, 8).size, QSizeF(300, 0));

    // An item wider than the row sits alone at the start of its row; the next starts a new row.
    const FlowArrangement wide = FlowLayout::arrange(widths({150, 30}), 100.0, 8);
    EXPECT_EQ(wide.positions, (QList<QPointF>{{0, 0}, {0, 28}}));
    const FlowArrangement afterSmall = FlowLayout::arrange(widths({30, 150, 30}), 100.0, 8);
    EXPECT_EQ(afterSmall.positions, (QList<QPointF>{{0, 0}, {0, 28}, {0, 56}}));
    // Each of those rows is as tall as its own items.
    const FlowArrangement uneven = FlowLayout::arrange({QSizeF(40, 10), QSizeF(150, 20), QSizeF(10, 10)}, 100.0, 8);
    EXPECT_EQ(uneven.positions, (QList<QPointF>{{0, 0}, {0, 18}, {0, 46}}));
    EXPECT_EQ(uneven.size, QSizeF(100, 56));

    // Rows are as tall as their tallest item and top-aligned; an item that ends exactly at the edge fits.
    const FlowArrangement mixed = FlowLayout::arrange({QSizeF(46, 10), QSizeF(46, 30), QSizeF(10, 5)}, 100.0, 8);
    EXPECT_EQ(mixed.positions, (QList<QPointF>{{0, 0}, {54, 0}, {0, 38}}));
    EXPECT_EQ(mixed.size, QSizeF(100, 43));
}

TEST(FlowLayout, PlacesWidgetsAtTheirIdealSizeForTheWidthItIsGiven)
{
    QWidget host;
    auto* layout = new FlowLayout(8, &host);
    QList<QPushButton*> buttons;
    for (int i = 0; i < 9; ++i) {
        auto* button = new QPushButton(QStringLiteral("%1m").arg(i), &host);
        button->setFixedSize(40, 22);
        layout->addWidget(button);
        buttons.append(button);
    }
    EXPECT_TRUE(layout->hasHeightForWidth());
    EXPECT_EQ(layout->sizeHint(), QSize(300, 52));
    EXPECT_EQ(layout->heightForWidth(100), 22 * 5 + 8 * 4);
    EXPECT_EQ(layout->minimumSize().width(), 40);

    layout->setGeometry(QRect(10, 5, 200, 200));
    EXPECT_EQ(buttons.at(0)->geometry(), QRect(10, 5, 40, 22));
    EXPECT_EQ(buttons.at(3)->geometry(), QRect(154, 5, 40, 22));
    EXPECT_EQ(buttons.at(4)->geometry(), QRect(10, 35, 40, 22));

    // A hidden item takes no place.
    buttons.at(0)->hide();
    layout->setGeometry(QRect(0, 0, 200, 200));
    EXPECT_EQ(buttons.at(1)->pos(), QPoint(0, 0));
}

// The emoji grid's shape: equal square tiles, four or seven to a row.
TEST(FlowArrangement, EqualTilesFillWholeRows)
{
    const QList<QSizeF> tiles(9, QSizeF(36, 36));
    const FlowArrangement narrow = FlowLayout::arrange(tiles, 200.0, 8);
    EXPECT_EQ(narrow.positions[3], QPointF(132, 0));
    EXPECT_EQ(narrow.positions[4], QPointF(0, 44)); // four to a row, rows 8 apart
    EXPECT_EQ(narrow.size, QSizeF(200, 3 * 36 + 2 * 8));

    const FlowArrangement unbounded = FlowLayout::arrange(tiles, std::nullopt, 8);
    EXPECT_EQ(unbounded.positions[6], QPointF(264, 0)); // seven to a row within 300
    EXPECT_EQ(unbounded.positions[7], QPointF(0, 44));
    EXPECT_TRUE(FlowLayout::arrange({}, 50.0, 8).positions.isEmpty());

    QWidget host;
    auto* layout = new FlowLayout(8, &host);
    QList<QWidget*> placed;
    for (int i = 0; i < 5; ++i) {
        auto* tile = new QWidget(&host);
        tile->setFixedSize(36, 36);
        layout->addWidget(tile);
        placed.append(tile);
    }
    EXPECT_EQ(layout->heightForWidth(200), 80);
    layout->setGeometry(QRect(10, 20, 200, 80));
    EXPECT_EQ(placed[3]->geometry(), QRect(142, 20, 36, 36));
    EXPECT_EQ(placed[4]->geometry(), QRect(10, 64, 36, 36));
}

} // namespace
} // namespace tessarine::strip
