#include "widgets/files/TileGrid.h"

#include <QGridLayout>
#include <QMenu>
#include <QScrollArea>

namespace tessarine::widgets::files {

TileGrid::TileGrid(QWidget* parent)
    : m_scroll(new QScrollArea(parent)), m_body(new QWidget), m_layout(new QGridLayout(m_body))
{
    m_scroll->setObjectName(QStringLiteral("filesScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setMaximumHeight(180);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_layout->setContentsMargins(8, 8, 8, 8);
    m_layout->setHorizontalSpacing(4);
    m_layout->setVerticalSpacing(8);
    m_scroll->setWidget(m_body);
    m_scroll->setWidgetResizable(true);
}

void TileGrid::add(QWidget* tile, std::function<QMenu*(QWidget* tile)> makeMenu)
{
    constexpr int columns = 3;
    tile->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(tile, &QWidget::customContextMenuRequested, tile, [tile, makeMenu](const QPoint& at) {
        QMenu* menu = makeMenu(tile);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(tile->mapToGlobal(at));
    });
    m_layout->addWidget(tile, m_count / columns, m_count % columns, Qt::AlignHCenter | Qt::AlignTop);
    ++m_count;
    m_layout->setRowStretch(m_count / columns + 1, 1);
}

} // namespace tessarine::widgets::files
