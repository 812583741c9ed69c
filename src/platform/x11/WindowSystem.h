#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>

namespace tessarine::platform {

// An X11 window id; 0 means no window.
using WindowId = quint32;

struct ScreenInfo {
    QString name;
    QRect geometry; // Qt coordinates: origin at the top left of the virtual desktop, y down
    bool primary = false;
};

enum class WindowKind {
    Normal,  // ordinary application windows and dialogs
    Dock,    // panels and strips, including ours
    Desktop, // the desktop background window
    Utility, // tool palettes and small floating windows of an application
    Other,   // menus, tooltips, splash screens, notifications...
};

struct WindowInfo {
    WindowId id = 0;
    qint64 pid = 0; // _NET_WM_PID; 0 when the window does not say
    QRect geometry; // the client area in Qt coordinates, without the window manager's frame
    WindowKind kind = WindowKind::Normal;
    bool fullScreen = false; // the window manager's full-screen state
    bool keptAbove = false;  // above or below the normal layer (_NET_WM_STATE_ABOVE / _BELOW)
    bool minimized = false;  // _NET_WM_STATE_HIDDEN
    bool maximized = false;  // maximised both ways (_NET_WM_STATE_MAXIMIZED_VERT and _HORZ)
    QString wmClass;         // the class part of WM_CLASS ("firefox", "org.gnome.Nautilus")
    QString wmInstance;      // the instance part of WM_CLASS ("Navigator", "org.gnome.Nautilus")
    QString title;
    // As in ClientWindow; the X11 backend reads it for clientWindows() only, where programs are told apart.
    QString applicationId;

    // In the normal layer, like an application's document window.
    bool isNormalLayer() const { return kind == WindowKind::Normal && !keptAbove; }

    bool operator==(const WindowInfo&) const = default;
};

// A managed top-level window as the list of clients names it: enough to tell which program it
// belongs to, read in one round trip for the whole list.
struct ClientWindow {
    WindowId id = 0;
    qint64 pid = 0;     // _NET_WM_PID; 0 when the window does not say
    QString wmClass;    // the class part of WM_CLASS
    QString wmInstance; // the instance part of WM_CLASS
    // The application id the toolkit gives the window (_GTK_APPLICATION_ID, _KDE_NET_WM_DESKTOP_FILE):
    // a desktop-file id ("org.xfce.mousepad"); empty when it gives none.
    QString applicationId;

    bool operator==(const ClientWindow&) const = default;
};

// The desktop's window system as the strip, the palette and the quick actions see it: screens, the
// pointer, the active window and the stacking order, and the two actions on other programs' windows.
// The X11 backend reads EWMH properties and is told of changes by the X server (no polling); a session
// where it cannot see other windows (Wayland without XWayland) reports isAvailable() false and answers
// every window question with "none".
class WindowSystem : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~WindowSystem() override = default;

    // The program's shared instance: the X11 backend on $DISPLAY.
    static WindowSystem& shared();

    virtual bool isAvailable() const = 0;

    // Screens in the order Qt lists them; the primary screen is flagged.
    virtual QList<ScreenInfo> screens() const = 0;
    // The pointer in Qt coordinates.
    virtual QPoint pointerPosition() const = 0;

    virtual WindowId activeWindow() const = 0;
    // Every answer about windows is the one at hand, which never waits for the X server. What another
    // program changes without telling (a window moving or retitling in the background) is read again
    // meanwhile, and a change found is told: stackingOrderChanged, or for the active window
    // activeWindowStateChanged.
    virtual std::optional<WindowInfo> window(WindowId id) const = 0;
    // As window(), but with the title as it was last read: for questions about a window's place, layer
    // or state, which a new title cannot change, so a terminal retitling itself costs no round trip.
    // The active window's is the answer at hand, which never waits for the X server: when it may be
    // out of date it is read again meanwhile, and a change found is told (activeWindowStateChanged).
    virtual std::optional<WindowInfo> windowPlacement(WindowId id) const { return window(id); }
    // Managed windows from bottom to top (_NET_CLIENT_LIST_STACKING).
    virtual QList<WindowInfo> stackingOrder() const = 0;
    // Managed windows in the order they were mapped (_NET_CLIENT_LIST); cheap enough for a timer.
    virtual QList<ClientWindow> clientWindows() const = 0;
    // One managed window as clientWindows() names it; none for an unknown window. What names a
    // program is set before its window is shown, so an answer about the active window may be kept
    // while it stays active.
    virtual std::optional<ClientWindow> clientWindow(WindowId id) const;
    virtual int currentDesktop() const = 0;
    // A compositing manager runs on the screen (it owns _NET_WM_CM_S<n>), so translucent windows show
    // what lies beneath them; without one their see-through parts show black.
    virtual bool compositorActive() const = 0;

    // Asks the window manager to minimise the window. False when the request could not be sent.
    virtual bool iconify(WindowId id) = 0;
    // Asks the window manager to raise and focus the window. False when the request could not be sent.
    virtual bool activate(WindowId id) = 0;
    // Asks the window manager to close the window the way its close button does (_NET_CLOSE_WINDOW):
    // the program may ask to save first. False when the request could not be sent.
    virtual bool closeWindow(WindowId id) = 0;
    // Broadcasts a startup-notification message ("new: ID=... NAME=...", "remove: ID=...") to the
    // window manager, as the desktops' launchers do around starting a program. False when it could not
    // be sent.
    virtual bool sendStartupNotification(const QByteArray& message) = 0;
    // Reports every change of owner of an X selection (a tray's "_NET_SYSTEM_TRAY_S0") as
    // selectionOwnerChanged(selection) from now on. False where that cannot be watched.
    virtual bool watchSelectionOwner(const QByteArray& selection)
    {
        (void)selection;
        return false;
    }
    // The pixmap a window manager's desktop shows as its picture (see platform/x11/RootPixmap.h), as
    // last named on the root window; 0 when none is.
    virtual uint32_t desktopPicturePixmap() const { return 0; }

    // Full screen: the window manager says so, or the window's client area covers a whole screen
    // within a few pixels while it is not maximised (programs that size themselves to the screen
    // without asking; a maximised window without a frame is still an ordinary window).
    bool isFullScreen(WindowId id) const;
    static bool looksFullScreen(const WindowInfo& info, const QList<ScreenInfo>& screens);
    static bool coversScreen(const QRect& windowGeometry, const QList<ScreenInfo>& screens);

signals:
    // _NET_ACTIVE_WINDOW changed; id 0 when no window is active.
    void activeWindowChanged(tessarine::platform::WindowId id);
    // The active window's state or geometry changed (entering or leaving full screen, moving, resizing).
    void activeWindowStateChanged(tessarine::platform::WindowId id);
    void currentDesktopChanged(int desktop);
    // Windows were mapped, unmapped or restacked, or one found moved or in another state.
    void stackingOrderChanged();
    // A managed window appeared or went away (_NET_CLIENT_LIST changed): programs started or ended.
    void clientListChanged();
    // A compositing manager started or stopped.
    void compositorChanged(bool active);
    void selectionOwnerChanged(const QByteArray& selection);
    // Another desktop picture was set the window manager's way (a new root pixmap).
    void desktopPicturePixmapChanged();
};

} // namespace tessarine::platform
