#include "app/StatusItem.h"

#include <QCoreApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace tessarine::app {

StatusItem::StatusItem(std::function<MenuBarMenuInputs()> inputs, MenuBarMenuActions actions, QObject* parent)
    : QObject(parent), m_inputs(std::move(inputs)), m_actions(std::move(actions)), m_menu(std::make_unique<QMenu>())
{
    m_menu->setObjectName(QStringLiteral("statusItemMenu"));
    // Menu items run their action after the menu has closed, so an action that rebuilds the menu (a
    // focus-group switch) never deletes the item that is being handled.
    auto queued = [](auto fn) {
        return [fn](auto... args) {
            if (fn)
                QMetaObject::invokeMethod(qApp, [fn, args...] { fn(args...); }, Qt::QueuedConnection);
        };
    };
    m_actions.activateFocusGroup = queued(m_actions.activateFocusGroup);
    m_actions.addApp = queued(m_actions.addApp);
    m_actions.openSettings = queued(m_actions.openSettings);
    m_actions.quit = queued(m_actions.quit);
    connect(m_menu.get(), &QMenu::aboutToShow, this, &StatusItem::rebuildMenu);
    rebuildMenu();

    m_tray = new QSystemTrayIcon(drawIcon(), this);
    m_tray->setToolTip(QStringLiteral("Tessarine"));
    m_tray->setContextMenu(m_menu.get());
}

StatusItem::~StatusItem() = default;

void StatusItem::rebuildMenu()
{
    const QList<MenuBarMenuEntry> entries = menuBarMenuEntries(m_inputs ? m_inputs() : MenuBarMenuInputs{});
    if (entries == m_entries && !m_menu->isEmpty())
        return;
    m_entries = entries;
    populateMenuBarMenu(*m_menu, m_entries, m_actions);
}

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
