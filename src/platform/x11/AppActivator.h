#pragma once

class QWidget;

namespace tessarine::platform {

class WindowSystem;

// Brings the program's windows to the front when something needs the user now (a phase end, an
// alarm). Best effort: the window manager may refuse to take focus from another program, and without
// X11 only Qt's own request is made.
class AppActivator {
public:
    virtual ~AppActivator() = default;

    // The running program's activator, over the shared window system.
    static AppActivator& shared();

    // Activates the program: its front window that takes focus, if it shows one.
    virtual void activate() = 0;
    // Raises and activates one of the program's shown windows.
    virtual void activateWindow(QWidget* window) = 0;
};

// Raises the window and asks the window manager to activate it (_NET_ACTIVE_WINDOW).
class WindowSystemAppActivator final : public AppActivator {
public:
    explicit WindowSystemAppActivator(WindowSystem& windows) : m_windows(windows) {}

    void activate() override;
    void activateWindow(QWidget* window) override;

private:
    WindowSystem& m_windows;
};

} // namespace tessarine::platform
