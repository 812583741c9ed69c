#include "app/StatusItem.h"

#include "platform/x11/WindowSystem.h"
#include "platform/x11/X11Connection.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

namespace tessarine::app {

namespace {

const QString kStatusNotifierWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

// Whether an XEmbed tray owns its screen's selection. Tray hosts are looked for without
// QSystemTrayIcon, whose answer on the bus is taken once per process: asking too early would keep a
// host that starts later from ever being used.
bool xembedTrayPresent()
{
    platform::X11Connection* x11 = platform::X11Connection::forApplication();
    if (!x11)
        return false;
    const QByteArray selection = "_NET_SYSTEM_TRAY_S" + QByteArray::number(x11->screenNumber());
    const xcb_atom_t atom = x11->atom(selection.constData());
    if (atom == XCB_NONE)
        return false;
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
        xcb_get_selection_owner_reply(x11->connection(), xcb_get_selection_owner(x11->connection(), atom), nullptr),
        &std::free);
    return reply && reply->owner != XCB_NONE;
}

} // namespace

StatusItem::StatusItem(std::function<TrayMenuInputs()> inputs, TrayMenuActions actions, QObject* parent)
    : QObject(parent), m_inputs(std::move(inputs)), m_actions(std::move(actions)), m_menu(std::make_unique<QMenu>())
{
    m_menu->setObjectName(QStringLiteral("statusItemMenu"));
    // A name cut short in the menu is read whole in its tooltip.
    m_menu->setToolTipsVisible(true);
    // Menu items run their action after the menu has closed, so an action that rebuilds the menu (a
    // focus-group switch) never deletes the item that is being handled.
    auto queued = [](auto fn) {
        return [fn](auto... args) {
            if (fn)
                QMetaObject::invokeMethod(
                    qApp, [fn, args...] { fn(args...); }, Qt::QueuedConnection);
        };
    };
    m_actions.activateFocusGroup = queued(m_actions.activateFocusGroup);
    m_actions.addApp = queued(m_actions.addApp);
    m_actions.openSettings = queued(m_actions.openSettings);
    m_actions.focusStrip = queued(m_actions.focusStrip);
    m_actions.quit = queued(m_actions.quit);
    connect(m_menu.get(), &QMenu::aboutToShow, this, &StatusItem::rebuildMenu);
    rebuildMenu();
}

StatusItem::~StatusItem() = default;

void StatusItem::rebuildMenu()
{
    const QList<TrayMenuEntry> entries = trayMenuEntries(m_inputs ? m_inputs() : TrayMenuInputs{});
    if (entries == m_entries && !m_menu->isEmpty())
        return;
    m_entries = entries;
    populateTrayMenu(*m_menu, m_entries, m_actions);
}

void StatusItem::show()
{
    if (m_tray || m_hostWatch)
        return;
    // A host that starts later (a panel started after the program, a tray restarted) still gets the
    // icon. The bus announces its watcher and the X server the owner of the XEmbed
    // tray's selection; only without an X server to ask is the tray looked for now and then.
    m_hostWatch = new QObject(this);
    platform::X11Connection* x11 = platform::X11Connection::forApplication();
    auto& windows = platform::WindowSystem::shared();
    if (x11 && windows.watchSelectionOwner("_NET_SYSTEM_TRAY_S" + QByteArray::number(x11->screenNumber()))) {
        connect(&windows, &platform::WindowSystem::selectionOwnerChanged, m_hostWatch,
                [this](const QByteArray& selection) {
                    if (selection.startsWith("_NET_SYSTEM_TRAY_S"))
                        showIfHostPresent();
                });
    } else {
        auto* poll = new QTimer(m_hostWatch);
        poll->setInterval(kHostPollMs);
        connect(poll, &QTimer::timeout, this, &StatusItem::showIfHostPresent);
        poll->start();
    }
    auto* watcher = new QDBusServiceWatcher(kStatusNotifierWatcher, QDBusConnection::sessionBus(),
                                            QDBusServiceWatcher::WatchForRegistration, m_hostWatch);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &StatusItem::showIfHostPresent);
    showIfHostPresent();
}

void StatusItem::showIfHostPresent()
{
    if (m_tray)
        return;
    if (xembedTrayPresent()) {
        showInTray();
        return;
    }
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus || m_askingBus)
        return;
    m_askingBus = true;
    auto* answer =
        new QDBusPendingCallWatcher(bus->asyncCall(QStringLiteral("NameHasOwner"), kStatusNotifierWatcher), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this, answer] {
        answer->deleteLater();
        m_askingBus = false;
        const QDBusPendingReply<bool> reply = *answer;
        if (reply.isValid() && reply.value())
            showInTray();
    });
}

void StatusItem::showInTray()
{
    if (m_tray)
        return;
    m_tray = new QSystemTrayIcon(drawIcon(), this);
    m_tray->setToolTip(QStringLiteral("Tessarine"));
    m_tray->setContextMenu(m_menu.get());
    connect(m_tray, &QSystemTrayIcon::activated, this, &StatusItem::activate);
    m_tray->show();
    if (m_hostWatch) {
        m_hostWatch->deleteLater();
        m_hostWatch = nullptr;
    }
    emit trayIconShown();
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

void StatusItem::activate(QSystemTrayIcon::ActivationReason reason)
{
    if (reason != QSystemTrayIcon::Trigger || m_menu->isVisible())
        return;
    rebuildMenu();
    m_menu->popup(QCursor::pos());
}

} // namespace tessarine::app

#include "moc_StatusItem.cpp"
