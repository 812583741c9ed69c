#pragma once

#include "platform/x11/WindowSystem.h"

#include <QByteArray>
#include <QList>
#include <QMetaMethod>

namespace tessarine::testing {

// A window system whose screens, pointer and windows a test sets by hand. Setters emit the signals
// the real backend would; iconify and activate are recorded and applied, close requests recorded.
class FakeWindowSystem final : public platform::WindowSystem {
    Q_OBJECT
public:
    using platform::WindowSystem::WindowSystem;

    bool isAvailable() const override { return available; }
    QList<platform::ScreenInfo> screens() const override { return screenList; }
    QPoint pointerPosition() const override { return pointer; }
    platform::WindowId activeWindow() const override { return active; }
    std::optional<platform::WindowInfo> window(platform::WindowId id) const override;
    QList<platform::WindowInfo> stackingOrder() const override { return windows; }
    // The windows in list order; none while unavailable.
    QList<platform::ClientWindow> clientWindows() const override;
    int currentDesktop() const override { return desktop; }
    bool compositorActive() const override { return compositor; }
    bool iconify(platform::WindowId id) override;
    bool activate(platform::WindowId id) override;
    // Recorded; the window stays until a test removes it (a program may refuse to close).
    bool closeWindow(platform::WindowId id) override;
    // Recorded.
    bool sendStartupNotification(const QByteArray& message) override
    {
        startupMessages.append(message);
        return available;
    }

    // Someone listens for restacks, which the real backend reads the stacking list for at every click.
    bool restacksFollowed() const
    {
        return isSignalConnected(QMetaMethod::fromSignal(&platform::WindowSystem::stackingOrderChanged));
    }
    // Changes a window as a change of its layer or state alone would, which is told only as a restack.
    void restackWith(const platform::WindowInfo& info);

    // Adds or replaces a window (on top of the stack when new) and reports the change.
    void putWindow(const platform::WindowInfo& info);
    void removeWindow(platform::WindowId id);
    void setActiveWindow(platform::WindowId id);
    void setCurrentDesktop(int value);
    void setCompositorActive(bool value);

    bool available = true;
    QList<platform::ScreenInfo> screenList{{QStringLiteral("fake"), QRect(0, 0, 1440, 900), true}};
    QPoint pointer;
    platform::WindowId active = 0;
    QList<platform::WindowInfo> windows;
    int desktop = 0;
    bool compositor = true;
    QList<platform::WindowId> iconified;
    QList<platform::WindowId> activated;
    QList<platform::WindowId> closed;
    QList<QByteArray> startupMessages;
};

} // namespace tessarine::testing
