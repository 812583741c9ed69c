#pragma once

#include "app/TrayMenuContent.h"

#include <QObject>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

class QMenu;
class QTimer;

namespace tessarine::app {

// The program's icon in the desktop's tray (StatusNotifierItem or XEmbed) with its menu. The menu is
// drawn afresh from the current state each time it is about to open and whenever the state it shows
// changes. Without a tray on the desktop the icon does not show until one appears; the strip still works.
class StatusItem : public QObject {
    Q_OBJECT
public:
    StatusItem(std::function<TrayMenuInputs()> inputs, TrayMenuActions actions, QObject* parent = nullptr);
    ~StatusItem() override;

    QMenu* menu() const { return m_menu.get(); }
    // Shows the icon now if a tray host runs, else as soon as one appears.
    void show();

    // Redraws the menu from the current state.
    void rebuildMenu();
    QList<TrayMenuEntry> entries() const { return m_entries; }

    // A click on the icon as the tray reports it. A left click (Trigger) opens the menu at the pointer,
    // as Linux trays expect; a right click's menu is the tray's own business.
    void activate(QSystemTrayIcon::ActivationReason reason);

    // The tray icon, drawn so that it does not depend on the icon theme.
    static QIcon drawIcon();

signals:
    void trayIconShown();

private:
    static constexpr int kHostPollMs = 2000;
    // Looks for a tray host and shows the icon once one is found. The bus is asked without waiting.
    void showIfHostPresent();
    void showInTray();

    std::function<TrayMenuInputs()> m_inputs;
    TrayMenuActions m_actions;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon* m_tray = nullptr;
    QObject* m_hostWatch = nullptr;
    bool m_askingBus = false;
    QList<TrayMenuEntry> m_entries;
};

} // namespace tessarine::app
