#pragma once

#include "app/AppDelegate.h"

#include <QByteArray>
#include <QObject>

#include <memory>

namespace tessarine::app {

class StatusItem;

// What the running program puts on the screen and how it answers other instances. Created once in
// main after preference migration: it draws the tray menu at once and queues the launch task that
// brings up the strip, the overlays and the rest.
class AppShell : public QObject {
    Q_OBJECT
public:
    // Messages a second `tessarine` forwards to the running one.
    static constexpr const char* kTogglePaletteMessage = "toggle-palette";
    // How long after the strip has shown the palette's window is made ahead.
    static constexpr int kPreparePaletteAfterStartMs = 3000;
    static constexpr const char* kFocusStripMessage = "focus-strip";
    static constexpr const char* kOpenSettingsMessage = "open-settings";
    // Asks for nothing: the running program's answer to it shows that its main thread is free, which
    // is how a script or a test sees that the program has not frozen.
    static constexpr const char* kPingMessage = "ping";

    explicit AppShell(QObject* parent = nullptr);
    ~AppShell() override;

    void start();
    // Opens the configure window once the strip has shown: where a new user adds the first widgets.
    void openSettingsOnceShown();

    AppDelegate* delegate() const { return m_delegate.get(); }

public slots:
    // A message from another instance. Unknown messages are logged and ignored.
    void handleInstanceMessage(const QByteArray& message);

signals:
    // Another instance was started with --toggle-palette.
    void togglePaletteRequested();
    // Another instance was started with --focus-strip.
    void focusStripRequested();

private:
    static void openSettingsWindow();

    std::unique_ptr<LaunchTargets> m_targets;
    std::unique_ptr<AppDelegate> m_delegate;
    void showStatusItem();

    StatusItem* m_statusItem = nullptr;
    bool m_started = false;
};

} // namespace tessarine::app
