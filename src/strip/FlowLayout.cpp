/*
 * Lays items out in rows that wrap at the available width. The static `arrange` does all the
 * arithmetic without touching an item; the height query, the size hint and the final placement
 * each pass it the sizes that `itemSizes` gathers. The height reported for a width therefore
 * agrees with where the items then land. Items belong to the layout until `takeAt` hands them out.
 */
#include "strip/FlowLayout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace tessarine::strip {

FlowArrangement FlowLayout::arrange(const QList<QSizeF>& itemSizes, std::optional<double> width, double spacing)
{
    const double maxWidth = width.value_or(kDefaultRowWidth);
    FlowArrangement result;
    double x = 0, y = 0, rowHeight = 0;
    // With a width of 300 and spacing 10, three items 100 wide start at 0 and 110, but the third,
    // at 220, would end at 320, so it opens a new row.
    for (const QSizeF& size : itemSizes) {
        // x already holds the spacing after the previous item.
        if (x > 0 && x + size.width() > maxWidth) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        result.positions.append(QPointF(x, y));
        rowHeight = std::max(rowHeight, size.height());
        x += size.width() + spacing;
    }
    // Spacing joins y only on a wrap, so none trails the last row; an empty list gives height 0.
    result.size = QSizeF(maxWidth, y + rowHeight);
    return result;
}

FlowLayout::FlowLayout(double spacing, QWidget* parent) : QLayout(parent), m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

// The caller owns the returned item. Null for an index out of range is also what ends the
// destructor's loop.
QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

QList<QSizeF> FlowLayout::itemSizes() const
{
    QList<QSizeF> sizes;
    for (const QLayoutItem* item : m_items) {
        // A hidden widget takes no place, as if it were not there.
        if (!item->isEmpty())
            sizes.append(QSizeF(item->sizeHint()));
    }
    return sizes;
}

int FlowLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const double inner = std::max(0, width - margins.left() - margins.right());
    const double height = arrange(itemSizes(), inner, m_spacing).size.height();
    return int(std::ceil(height)) + margins.top() + margins.bottom();
}

QSize FlowLayout::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const QSizeF size = arrange(itemSizes(), std::nullopt, m_spacing).size;
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())))
           + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::minimumSize() const
{
    int widest = 0;
    for (const QSizeF& size : itemSizes())
        widest = std::max(widest, int(std::ceil(size.width())));
    const QMargins margins = contentsMargins();
    return QSize(widest + margins.left() + margins.right(), 0);
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const FlowArrangement arrangement = arrange(itemSizes(), inner.width(), m_spacing);
    // Counts only the items that are not empty, since `itemSizes` left the others out; counting
    // those too would pair items with the wrong positions and run past the list.
    qsizetype i = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QPointF at = arrangement.positions.at(i++);
        item->setGeometry(
            QRect(inner.topLeft() + QPoint(int(std::lround(at.x())), int(std::lround(at.y()))), item->sizeHint()));
    }
}

} // namespace tessarine::strip

#include "moc_FlowLayout.cpp"
