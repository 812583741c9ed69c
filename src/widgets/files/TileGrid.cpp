#include "widgets/files/TileGrid.h"

#include <QGridLayout>
#include <QMenu>
#include <QScrollArea>

#include <algorithm>

namespace tessarine::widgets::files {

TileGrid::TileGrid(QWidget* parent)
    : m_scroll(new QScrollArea(parent)), m_body(new QWidget), m_layout(new QGridLayout(m_body))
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
    m_scroll->setWidget(m_body);
    m_scroll->setWidgetResizable(true);
}

void TileGrid::add(QWidget* tile, std::function<QMenu*(QWidget* tile)> makeMenu)
{
    constexpr int columns = kColumns;
    tile->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(tile, &QWidget::customContextMenuRequested, tile, [tile, makeMenu](const QPoint& at) {
        QMenu* menu = makeMenu(tile);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(tile->mapToGlobal(at));
    });
    m_layout->addWidget(tile, m_count / columns, m_count % columns, Qt::AlignHCenter | Qt::AlignTop);
    ++m_count;
    m_layout->setRowStretch(m_count / columns + 1, 1);
    // Two rows show whole, without a scroll bar, however tall the tiles' names make them.
    const int twoRows = 8 + 2 * tile->sizeHint().height() + m_layout->verticalSpacing() + 8;
    m_scroll->setMaximumHeight(std::max(kMaxHeight, twoRows));
}

} // namespace tessarine::widgets::files
