#pragma once

#include "platform/x11/WindowSystem.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11EventReader.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>

#include <memory>
#include <mutex>
#include <vector>

namespace tessarine::platform {

// WindowSystem over EWMH. It keeps a connection of its own to the X server, selects property changes
// on the root window (_NET_ACTIVE_WINDOW, _NET_CURRENT_DESKTOP, _NET_CLIENT_LIST_STACKING,
// _NET_CLIENT_LIST), state and geometry changes on the active window, geometry and mapping changes on
// the other windows it was asked about, and ownership changes of the compositing manager's selection
// (XFixes), and turns the server's events into signals from the event loop through a socket notifier.
//
// What it learns of a window is kept until an event names that window (a property of its own, a move,
// its end), so a question about the stacking order asks the server only about the windows that
// changed since, all in one round trip. A move reported by the window manager carries the new place,
// a new title is asked for alone, and the active window is known from its root property's events, so
// a terminal that moves and retitles itself costs at most one small question.
class X11WindowSystem final : public WindowSystem {
    Q_OBJECT
public:
    // An empty display name means $DISPLAY. Without a reachable X server the object is unavailable.
    explicit X11WindowSystem(const QByteArray& displayName = {}, QObject* parent = nullptr);
    ~X11WindowSystem() override;

    bool isAvailable() const override { return m_x != nullptr; }
    QList<ScreenInfo> screens() const override;
    QPoint pointerPosition() const override;
    WindowId activeWindow() const override;
    std::optional<WindowInfo> window(WindowId id) const override;
    std::optional<WindowInfo> windowPlacement(WindowId id) const override;
    QList<WindowInfo> stackingOrder() const override;
    QList<ClientWindow> clientWindows() const override;
    int currentDesktop() const override;
    bool compositorActive() const override { return m_compositorActive; }
    bool iconify(WindowId id) override;
    bool activate(WindowId id) override;
    bool closeWindow(WindowId id) override;
    bool sendStartupNotification(const QByteArray& message) override;
    bool watchSelectionOwner(const QByteArray& selection) override;
    uint32_t desktopPicturePixmap() const override;

private:
    struct WindowQuery;
    WindowQuery askWindow(WindowId id) const;
    std::optional<WindowInfo> collectWindow(WindowQuery& query) const;
    // Brings these windows' entries up to date, asking about all stale ones at once.
    void refreshWindows(const QList<WindowId>& ids, bool titles = true) const;
    WindowId readActiveWindow() const;
    // A move or resize of a known window: true when what is kept of it changed or is now stale.
    bool noteConfigure(const xcb_configure_notify_event_t& event, bool synthetic);
    void followWindow(WindowId id) const;
    void forgetWindow(WindowId id);
    void startReading();
    void readEvents(std::vector<X11EventReader::Event> events);
    // Marks stale the kept titles of the windows the reader heard retitled.
    void takeTitlesHeard() const;
    void watchActiveWindow(WindowId id);
    void watchCompositor();
    bool readCompositorOwner() const;
    // X11 reports device pixels; Qt's coordinates are device-independent.
    QRect toQt(const QRect& native) const;

    std::unique_ptr<X11Connection> m_x;
    X11EventReader* m_reader = nullptr;
    bool m_connectionLost = false;
    // _XROOTPMAP_ID and ESETROOT_PMAP_ID, and the pixmap they named when last read.
    xcb_atom_t m_rootPixmapAtoms[2] = {XCB_NONE, XCB_NONE};
    mutable std::optional<uint32_t> m_rootPixmap;
    mutable std::mutex m_heardMutex;
    mutable QSet<WindowId> m_titlesHeard;
    WindowId m_watchedWindow = 0;
    WindowId m_activeWindow = 0;
    xcb_atom_t m_compositorSelection = XCB_NONE;
    uint8_t m_xfixesFirstEvent = 0;
    bool m_compositorActive = false;
    // _GTK_APPLICATION_ID and _KDE_NET_WM_DESKTOP_FILE, interned on first use.
    mutable xcb_atom_t m_applicationIdAtoms[2] = {XCB_NONE, XCB_NONE};
    QHash<xcb_atom_t, QByteArray> m_watchedSelections;
    mutable QHash<WindowId, std::optional<WindowInfo>> m_windowCache;
    mutable QSet<WindowId> m_staleWindows;
    // Entries whose title alone changed since they were read.
    mutable QSet<WindowId> m_staleTitles;
    mutable QList<WindowId> m_stackingIds;
    mutable bool m_stackingStale = true;
};

} // namespace tessarine::platform
