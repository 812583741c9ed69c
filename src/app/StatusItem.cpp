#include "app/StatusItem.h"

#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace tessarine::app {

StatusItem::StatusItem(QObject* parent) : QObject(parent), m_menu(std::make_unique<QMenu>())
{
    QAction* quit = m_menu->addAction(QStringLiteral("Quit"));
    quit->setObjectName(QStringLiteral("quitAction"));
    connect(quit, &QAction::triggered, this, &StatusItem::quitRequested);

    m_tray = new QSystemTrayIcon(drawIcon(), this);
    m_tray->setToolTip(QStringLiteral("Tessarine"));
    m_tray->setContextMenu(m_menu.get());
}

StatusItem::~StatusItem() = default;

void StatusItem::show()
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_tray->show();
}

QIcon StatusItem::drawIcon()
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal unit = size / 16.0;
        // A strip with three tiles on it.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(230, 232, 238));
        painter.drawRoundedRect(QRectF(1 * unit, 5 * unit, 14 * unit, 6 * unit), 1.5 * unit, 1.5 * unit);
        painter.setBrush(QColor(40, 42, 50));
        for (int i = 0; i < 3; ++i)
            painter.drawRoundedRect(QRectF((2.5 + i * 4) * unit, 6.5 * unit, 3 * unit, 3 * unit), 0.6 * unit,
                                    0.6 * unit);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace tessarine::app
