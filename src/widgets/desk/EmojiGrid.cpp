#include "widgets/desk/EmojiGrid.h"

#include "settings/WidgetSettingsStore.h"
#include "widgets/desk/DeskStyle.h"
#include "widgets/desk/EmojiManager.h"
#include "widgets/desk/EmojiSettings.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace tessarine::widgets::desk {

EmojiGrid::EmojiGrid(std::function<void(const QString&)> onSelect, QWidget* parent)
    : QWidget(parent), m_onSelect(std::move(onSelect))
{
    setObjectName(QStringLiteral("emojiGrid"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setCursor(Qt::PointingHandCursor);
}

void EmojiGrid::setEntries(QList<EmojiWithName> entries)
{
    m_entries = std::move(entries);
    updateGeometry();
    update();
}

int EmojiGrid::rowCount() const
{
    return int((m_entries.size() + kColumns - 1) / kColumns);
}

int EmojiGrid::heightForWidth(int) const
{
    const int rows = rowCount();
    return rows == 0 ? 0 : rows * kCell + (rows - 1) * kSpacing;
}

QSize EmojiGrid::sizeHint() const
{
    return {kListWidth - 2 * kInset, heightForWidth(kListWidth - 2 * kInset)};
}

qreal EmojiGrid::columnWidth() const
{
    return std::max<qreal>(10, (width() - (kColumns - 1) * kSpacing) / qreal(kColumns));
}

QRect EmojiGrid::cellRect(qsizetype index) const
{
    const int row = int(index / kColumns);
    const int column = int(index % kColumns);
    const qreal columnLeft = column * (columnWidth() + kSpacing);
    const qreal centre = columnLeft + columnWidth() / 2.0;
    return QRect(int(std::lround(centre - kCell / 2.0)), row * (kCell + kSpacing), kCell, kCell);
}

qsizetype EmojiGrid::indexAt(const QPoint& point) const
{
    if (point.y() < 0 || point.x() < 0)
        return -1;
    const int row = point.y() / (kCell + kSpacing);
    const int column = std::min(kColumns - 1, int(point.x() / (columnWidth() + kSpacing)));
    const qsizetype index = qsizetype(row) * kColumns + column;
    if (index >= m_entries.size() || !cellRect(index).contains(point))
        return -1;
    return index;
}

void EmojiGrid::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setFont(emojiFont(font(), kEmojiPixelSize));
    painter.setPen(palette().color(QPalette::WindowText));
    // Only the rows in view are drawn; the rest of the catalogue costs nothing while scrolled away.
    const int firstRow = std::max(0, event->rect().top() / (kCell + kSpacing));
    const int lastRow = std::min(rowCount() - 1, event->rect().bottom() / (kCell + kSpacing));
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const qsizetype index = qsizetype(row) * kColumns + column;
            if (index >= m_entries.size())
                return;
            painter.drawText(cellRect(index), Qt::AlignCenter, m_entries[index].id);
        }
    }
}

void EmojiGrid::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const qsizetype index = indexAt(event->position().toPoint());
    if (index >= 0 && m_onSelect)
        m_onSelect(m_entries[index].id);
}

} // namespace tessarine::widgets::desk

#include "moc_EmojiGrid.cpp"
