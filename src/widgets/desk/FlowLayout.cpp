/*
 * Places items left to right and starts a new row when the next one would not fit. All the
 * geometry comes from arrange(), a pure function of width, sizes and spacing; heightForWidth(),
 * sizeHint() and setGeometry() share it, so the height promised for a width is the height used.
 * The layout owns its items until takeAt() hands them out.
 */
#include "widgets/desk/FlowLayout.h"

#include <QWidget>

#include <algorithm>

namespace tessarine::widgets::desk {

FlowLayout::FlowLayout(int spacing, QWidget* parent) : QLayout(parent), m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt() returns null once the list is empty, which ends the loop. Deleting a layout item
    // does not delete the widget it stands for.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

FlowLayout::Arrangement FlowLayout::arrange(std::optional<int> width, const QList<QSize>& sizes, int spacing)
{
    const int rowWidth = width.value_or(kDefaultRowWidth);
    Arrangement result;
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    for (const QSize& size : sizes) {
        // The x > 0 test keeps an item wider than the row at the row's start instead of leaving an
        // empty row above it. With width 100, spacing 8 and three 40x20 items, the positions are
        // (0,0), (48,0) and (0,28), and the size is 100x48.
        if (x > 0 && x + size.width() > rowWidth) {
            x = 0;
            y += rowHeight + spacing;
            rowHeight = 0;
        }
        result.positions.append(QPoint(x, y));
        rowHeight = std::max(rowHeight, size.height());
        x += size.width() + spacing;
    }
    result.size = QSize(rowWidth, y + rowHeight);
    return result;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

QList<QSize> FlowLayout::itemSizes() const
{
    QList<QSize> sizes;
    for (const QLayoutItem* item : m_items)
        sizes.append(item->sizeHint());
    return sizes;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(width, itemSizes(), m_spacing).size.height();
}

QSize FlowLayout::sizeHint() const
{
    return arrange(std::nullopt, itemSizes(), m_spacing).size;
}

QSize FlowLayout::minimumSize() const
{
    // Width and height grow separately: items of 50x10 and 20x30 give 50x30.
    QSize widest(0, 0);
    for (const QSize& size : itemSizes())
        widest = widest.expandedTo(size);
    return widest;
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const Arrangement arrangement = arrange(rect.width(), itemSizes(), m_spacing);
    for (qsizetype i = 0; i < m_items.size() && i < arrangement.positions.size(); ++i)
        m_items[i]->setGeometry(QRect(rect.topLeft() + arrangement.positions[i], m_items[i]->sizeHint()));
}

} // namespace tessarine::widgets::desk
