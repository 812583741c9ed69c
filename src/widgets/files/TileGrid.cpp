/*
 * Lays out keyed tiles in a scrolling grid and updates them by difference. show matches the new
 * list against the old slots by key, drops the widgets left over, moves the kept ones and makes
 * the first rows. makeNext then fills the remaining slots one per call, run in slices on the event
 * loop. A slot with a null widget is one still to be made, and both paths put tiles in the grid
 * through place.
 */
#include "widgets/files/TileGrid.h"

#include "strip/SlicedWork.h"

#include <QGridLayout>
#include <QHash>
#include <QMenu>
#include <QScrollArea>

#include <algorithm>

namespace tessarine::widgets::files {

TileGrid::TileGrid(QWidget* parent)
    : QObject(parent), m_scroll(new QScrollArea(parent)), m_body(new QWidget), m_layout(new QGridLayout(m_body))
{
    m_scroll->setObjectName(QStringLiteral("filesScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setMaximumHeight(kMaxHeight);
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // The three columns share the width equally, each tile centred in its own: with the scroll bar
    // shown the columns narrow and no tile (nor its remove badge) goes under the bar.
    m_layout->setContentsMargins(0, 8, 0, 8);
    m_layout->setHorizontalSpacing(0);
    m_layout->setVerticalSpacing(8);
    for (int column = 0; column < kColumns; ++column)
        m_layout->setColumnStretch(column, 1);
    // The scroll area takes ownership of m_body, which was created without a parent.
    m_scroll->setWidget(m_body);
    m_scroll->setWidgetResizable(true);
}

void TileGrid::show(std::vector<Tile> tiles)
{
    // Keys must be distinct within a list, since the hash holds one widget per key.
    QHash<QString, QPointer<QWidget>> kept;
    for (Slot& slot : m_slots) {
        if (slot.widget)
            kept.insert(slot.tile.key, slot.widget);
    }
    std::vector<Slot> ordered;
    ordered.reserve(tiles.size());
    for (Tile& tile : tiles) {
        // take() also removes the entry, so what stays in the hash afterwards is exactly the tiles
        // no longer wanted.
        QPointer<QWidget> widget = kept.take(tile.key);
        ordered.push_back(Slot{std::move(tile), widget});
    }
    for (const QPointer<QWidget>& gone : std::as_const(kept)) {
        m_layout->removeWidget(gone);
        gone->hide();
        // Deletion waits for the event loop, so a tile whose own handler led here can finish
        // first.
        gone->deleteLater();
    }
    m_slots = std::move(ordered);
    for (int index = 0; index < int(m_slots.size()); ++index) {
        if (m_slots[size_t(index)].widget)
            place(index);
    }
    // A grid layout does not lose rows when tiles go, so old stretches are cleared first. The row
    // after the last used one then takes the spare height: 7 tiles give (7 + 2) / 3 = 3, below
    // rows 0 to 2.
    for (int row = 0, rows = m_layout->rowCount(); row < rows; ++row)
        m_layout->setRowStretch(row, 0);
    m_layout->setRowStretch(int(m_slots.size() + kColumns - 1) / kColumns, 1);

    const int atOnce = kColumns * kRowsAtOnce;
    for (int index = 0; index < std::min(atOnce, int(m_slots.size())); ++index) {
        if (!m_slots[size_t(index)].widget) {
            Slot& slot = m_slots[size_t(index)];
            slot.widget = slot.tile.make(m_body);
            place(index);
        }
    }
    // One sliced run at a time is enough: a run under way looks through m_slots afresh and picks
    // up the new tiles.
    if (!m_making && !complete()) {
        m_making = true;
        strip::runInSlices(
            this, [this] { return makeNext(); }, [this] { m_making = false; });
    }
}

bool TileGrid::makeNext()
{
    const auto next = std::ranges::find_if(m_slots, [](const Slot& slot) { return !slot.widget; });
    if (next == m_slots.end())
        return false;
    next->widget = next->tile.make(m_body);
    place(int(next - m_slots.begin()));
    return !complete();
}

void TileGrid::place(int index)
{
    Slot& slot = m_slots[size_t(index)];
    QWidget* tile = slot.widget;
    if (m_layout->indexOf(tile) < 0) {
        tile->setContextMenuPolicy(Qt::CustomContextMenu);
        // Copied because m_slots may be replaced while the tile lives. A kept tile goes on using
        // the menu maker from its first placement.
        const auto makeMenu = slot.tile.makeMenu;
        connect(tile, &QWidget::customContextMenuRequested, tile, [tile, makeMenu](const QPoint& at) {
            QMenu* menu = makeMenu(tile);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(tile->mapToGlobal(at));
        });
        // Two rows show whole, without a scroll bar, however tall the tiles' names make them.
        const int twoRows = 8 + 2 * tile->sizeHint().height() + m_layout->verticalSpacing() + 8;
        // With tiles 90 high, two rows need 8 + 180 + 8 + 8 = 204, which becomes the limit; with
        // 70 they need 164 and 180 stands. The limit grows but does not shrink again.
        m_scroll->setMaximumHeight(std::max(m_scroll->maximumHeight(), std::max(kMaxHeight, twoRows)));
    } else {
        // Only the layout item goes; the widget and its menu connection stay for the new cell.
        m_layout->removeWidget(tile);
    }
    // Index 7 lands in row 2, column 1.
    m_layout->addWidget(tile, index / kColumns, index % kColumns, Qt::AlignHCenter | Qt::AlignTop);
    tile->show();
}

QList<QWidget*> TileGrid::tiles() const
{
    QList<QWidget*> made;
    for (const Slot& slot : m_slots) {
        if (slot.widget)
            made.append(slot.widget);
    }
    return made;
}

bool TileGrid::complete() const
{
    return std::ranges::all_of(m_slots, [](const Slot& slot) { return !slot.widget.isNull(); });
}

} // namespace tessarine::widgets::files

#include "moc_TileGrid.cpp"
