#pragma once

#include "platform/x11/WindowSystem.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11EventReader.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSize>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tessarine::platform {

// WindowSystem over EWMH. It keeps a connection of its own to the X server, selects property changes
// on the root window (_NET_ACTIVE_WINDOW, _NET_CURRENT_DESKTOP, _NET_CLIENT_LIST_STACKING,
// _NET_CLIENT_LIST), geometry and mapping changes on the active window only, and ownership changes of
// the compositing manager's selection (XFixes), and turns the server's events into signals from the
// event loop. Its reading thread drops what changes nothing the program shows: no window's properties
// are followed (a title is read when asked for), and a move of the active window reaches the event loop
// only when it may change the full-screen answer (resized, or moved at the size of a screen); other
// moves only mark its entry for a fresh read.
//
// The active window is asked about on the reading thread: which window it is, its place and state and
// its program are read there when it changes (or its size or mapping does) and reach the event loop
// with the notice, so the answers its listeners read cost the event loop no round trip; an answer that
// reads as the one before wakes nothing. The X server is busiest just when the active window changes
// (one of the program's own windows opening), and a wait for it there held up the program's drawing.
// The other windows, the list of clients and the desktop picture are read there too: the event loop
// answers every question from what the reading thread last handed on. Other windows are not followed
// (a window that moves, glides or retitles itself in the background costs nothing until someone asks),
// so a question about them also has them read again meanwhile, and an answer that changed is told.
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
    // Read when the window manager changes the list: what names a program is set before its window
    // is listed, so polling the list asks the X server nothing while no window comes or goes.
    QList<ClientWindow> clientWindows() const override;
    // The active window's answer is kept until another window is active.
    std::optional<ClientWindow> clientWindow(WindowId id) const override;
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
    struct ClientQuery;
    ClientQuery askClient(WindowId id) const;
    // None when the window is gone.
    std::optional<ClientWindow> collectClient(const ClientQuery& query) const;
    std::optional<WindowInfo> collectWindow(WindowQuery& query) const;
    WindowId readActiveWindow() const;
    std::optional<int> readCurrentDesktop() const;
    // On the reading thread: reads the stacking list and every window in it, and hands them on when they
    // read differently from the last ones handed on. With `whenRestacked`, the windows are read only when
    // the list itself reads differently (a window manager rewrites it at every click). True when
    // something was handed on.
    bool readWindowList(bool whenRestacked);
    // On the reading thread: the same for the list of clients and for the desktop picture.
    bool readClientList();
    bool readDesktopPicture();
    // On the event loop: has the reading thread read the other windows again, since they are not
    // followed; a change found is told as a restack.
    void askWindowsAgain() const;
    // On the event loop: has the reading thread run `read` (whose result says whether to wake the event
    // loop), unless a reading asked the same way is still to run.
    void askAgainOnce(std::atomic<bool>& asked, std::function<bool()> read) const;
    // On the event loop: what the last answer knows of a window other than the active one.
    std::optional<WindowInfo> listedWindow(WindowId id) const;
    void followWindow(WindowId id) const;
    void forgetWindow(WindowId id);
    void startReading();
    void readEvents(std::vector<X11EventReader::Event> events);

    // What the reading thread knows of the active window, and hands on to the event loop.
    struct ActiveAnswer {
        WindowId id = 0;
        std::optional<WindowInfo> placement; // none when the window is gone or none is active
        std::optional<ClientWindow> client;
        // Its moves are heard (it is the size of a screen), so the place kept is where it is.
        bool placeFollowed = true;
    };
    // On the reading thread (or before it starts): follows `id` as the active window from now on and
    // reads what is kept of it.
    void followActive(WindowId id);
    // On the reading thread: reads the active window's place and state again; true when they read
    // differently from the answer last handed on, which is then handed on.
    bool rereadActive();
    // On the reading thread: follows the active window's own notices (its moves) or only what changes
    // inside its frame.
    void followActivePlace(bool follow);
    void handOnActive();
    // On the event loop: takes the reading thread's latest answer; true when it says something new of
    // the active window's place or state.
    bool takeActiveAnswer(const ActiveAnswer& answer);
    // On the event loop: has the reading thread read the active window again, when what is kept of it
    // may be out of date.
    void askActiveAgain() const;

    // On the reading thread: whether a move or resize reaches the event loop. The three last ones are
    // the reading thread's own memory of the active window's size.
    bool keepConfigureNotice(const xcb_configure_notify_event_t& notice, WindowId& lastWindow, uint16_t& lastWidth,
                             uint16_t& lastHeight);
    bool screenSized(int width, int height) const;
    // After a restack, every kept entry is read afresh when next asked for.
    void forgetLayers() const;
    // The stacking list is read on the reading thread only while someone listens for restacks.
    void connectNotify(const QMetaMethod& signal) override;
    void disconnectNotify(const QMetaMethod& signal) override;
    void noteScreenSizes();
    // Marks stale the kept entries of the windows the reader heard move.
    void takeChangesHeard() const;
    void watchCompositor();
    bool readCompositorOwner() const;
    // X11 reports device pixels; Qt's coordinates are device-independent.
    QRect toQt(const QRect& native) const;

    std::unique_ptr<X11Connection> m_x;
    // Qt's connection to the same display, whose root property notices this object took off and
    // passes on (the work area, the supported hints); null when it took none off.
    X11Connection* m_toolkit = nullptr;
    X11EventReader* m_reader = nullptr;
    bool m_connectionLost = false;
    // _XROOTPMAP_ID and ESETROOT_PMAP_ID, and the pixmap they named when last read.
    xcb_atom_t m_rootPixmapAtoms[2] = {XCB_NONE, XCB_NONE};
    uint32_t m_rootPixmap = 0;
    // Shared with the reading thread, under the lock.
    mutable std::mutex m_heardMutex;
    mutable QSet<WindowId> m_placesHeard;
    mutable bool m_restackHeard = false;
    std::optional<ActiveAnswer> m_activeHeard;
    std::optional<QList<WindowInfo>> m_windowsHeard;
    std::optional<QList<ClientWindow>> m_clientsHeard;
    std::optional<uint32_t> m_rootPixmapHeard;
    QList<QSize> m_screenSizes; // in device pixels
    qreal m_pixelRatio = 1.0;
    std::atomic<bool> m_restacksWanted{false};
    mutable std::atomic<bool> m_activeAskedAgain{false};
    mutable std::atomic<bool> m_windowsAskedAgain{false};
    std::atomic<int> m_currentDesktop{0};
    static constexpr int kScreenSizeSlack = 4;
    // The reading thread's own (and the constructor's, before it starts).
    struct Reading {
        ActiveAnswer active;
        // The window manager's frame around it, whose notices about its children tell the active
        // window's size, mapping and end but none of its moves; 0 when the window has no frame.
        WindowId frame = 0;
        // What was last read of the other windows, the clients and the desktop picture.
        std::optional<std::vector<uint32_t>> stackingIds;
        std::optional<QList<WindowInfo>> windows;
        std::optional<QList<ClientWindow>> clients;
        std::optional<uint32_t> rootPixmap;
    } m_reading;
    // On the event loop: the active window as last handed on.
    WindowId m_activeWindow = 0;
    bool m_activePlaceFollowed = true;
    std::optional<WindowInfo> m_activeAnswered;
    mutable std::optional<ClientWindow> m_activeClient;
    QList<ClientWindow> m_clientList;
    // The stacking order as last handed on, bottom to top.
    QList<WindowInfo> m_windowList;
    xcb_atom_t m_compositorSelection = XCB_NONE;
    uint8_t m_xfixesFirstEvent = 0;
    bool m_compositorActive = false;
    // _GTK_APPLICATION_ID and _KDE_NET_WM_DESKTOP_FILE.
    xcb_atom_t m_applicationIdAtoms[2] = {XCB_NONE, XCB_NONE};
    QHash<xcb_atom_t, QByteArray> m_watchedSelections;
    mutable QHash<WindowId, std::optional<WindowInfo>> m_windowCache;
    mutable QSet<WindowId> m_staleWindows;
};

} // namespace tessarine::platform
