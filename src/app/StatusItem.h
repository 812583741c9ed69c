#pragma once

#include <QObject>

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace tessarine::app {

// The program's icon in the desktop's tray (StatusNotifierItem or XEmbed) with its menu. Without a
// tray on the desktop the icon simply does not show; the strip still works.
class StatusItem : public QObject {
    Q_OBJECT
public:
    explicit StatusItem(QObject* parent = nullptr);
    ~StatusItem() override;

    QMenu* menu() const { return m_menu.get(); }
    QSystemTrayIcon* trayIcon() const { return m_tray; }
    void show();

    // The tray icon, drawn so that it does not depend on the icon theme.
    static QIcon drawIcon();

signals:
    void quitRequested();

private:
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon* m_tray = nullptr;
};

} // namespace tessarine::app
