// Lists scrolled by code (a key that moves the current row, scrollTo, a resize) without asking the
// display where the pointer is: the row under the pointer's last position takes the hover.
#include "strip/HoverKeptView.h"

#include <QApplication>
#include <QCursor>
#include <QListView>
#include <QPainter>
#include <QStringListModel>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTest>

#include <gtest/gtest.h>

namespace tessarine::strip {
namespace {

// Notes which row the view draws hovered.
class HoverNote : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    mutable QList<int> hovered;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (option.state & QStyle::State_MouseOver)
            hovered.append(index.row());
        QStyledItemDelegate::paint(painter, option, index);
    }
};

class HoverKeptViewTest : public ::testing::Test {
protected:
    HoverKeptViewTest()
    {
        QStringList rows;
        for (int i = 0; i < 200; ++i)
            rows.append(QStringLiteral("Row %1").arg(i));
        model.setStringList(rows);
        view.setModel(&model);
        view.setItemDelegate(&note);
        view.setMouseTracking(true);
        view.viewport()->setAttribute(Qt::WA_Hover);
        view.setUniformItemSizes(true);
        view.resize(240, 200);
        view.show();
        // The display's pointer is elsewhere: only the view's own events say where it rests.
        QCursor::setPos(-500, -500);
    }

    void hoverAt(const QPoint& at)
    {
        QHoverEvent enter(QEvent::HoverEnter, at, view.viewport()->mapToGlobal(at), QPointF(-1, -1));
        QApplication::sendEvent(view.viewport(), &enter);
    }
    int hoveredRow()
    {
        note.hovered.clear();
        view.viewport()->grab();
        return note.hovered.isEmpty() ? -1 : note.hovered.constLast();
    }

    QStringListModel model;
    HoverNote note;
    HoverKeptView<QListView> view;
};

TEST_F(HoverKeptViewTest, AScrollByCodeMovesTheHoverToTheRowNowUnderTheRestingPointer)
{
    const QPoint at = view.visualRect(model.index(2, 0)).center();
    hoverAt(at);
    ASSERT_EQ(hoveredRow(), 2);
    const struct {
        const char* how;
        std::function<void()> scroll;
    } scrolls[] = {
        {"scrollTo", [&] { view.scrollTo(model.index(120, 0), QAbstractItemView::PositionAtTop); }},
        {"the scroll bar's value", [&] { view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() - 7); }},
        {"a key that moves the current row",
         [&] {
             view.setCurrentIndex(view.indexAt(QPoint(4, 4)));
             QTest::keyClick(&view, Qt::Key_PageUp);
         }},
        {"back to the top", [&] { view.scrollToTop(); }},
    };
    for (const auto& one : scrolls) {
        SCOPED_TRACE(one.how);
        one.scroll();
        EXPECT_EQ(hoveredRow(), view.indexAt(at).row());
    }
    EXPECT_EQ(hoveredRow(), 2);

    // Once the pointer has left, a scroll lights no row.
    QHoverEvent left(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), at);
    QApplication::sendEvent(view.viewport(), &left);
    view.scrollTo(model.index(150, 0), QAbstractItemView::PositionAtTop);
    EXPECT_EQ(hoveredRow(), -1);
}

} // namespace
} // namespace tessarine::strip
