#pragma once

#include "platform/x11/X11Connection.h"
#include "support/WaitUntil.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tessarine::testing {

// An X server for tests, with its own xcb connection for reading back what windows carry.
//
// Tests built with tessarine_test(... X11) already run inside one (tests/support/run-x11 sets DISPLAY
// before the QApplication exists): take it with current(). start() runs a private Xvfb with openbox on
// a free display, for a test that needs a server of its own, e.g. to run the program as a child.
class X11Session {
public:
    ~X11Session();
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    // The server named by $DISPLAY, or null when there is none.
    static X11Session* current();
    // Xvfb (screen as "WxHxD") on a display it picks itself, then openbox; waits at most a few
    // seconds for each. Null, with the reason in error, when either does not come up.
    static std::unique_ptr<X11Session> start(QString* error = nullptr,
                                             const QString& screen = QStringLiteral("1512x982x24"));

    QByteArray display() const { return m_display; }
    // The X server's process when start() ran it, else 0: a test can stop or kill it under a client.
    qint64 serverProcessId() const { return m_server ? m_server->processId() : 0; }
    // The current environment with DISPLAY pointing here and no Wayland display.
    QProcessEnvironment environment() const;
    platform::X11Connection& x() { return *m_x; }

    xcb_window_t activeWindow();
    QList<xcb_window_t> clientList();
    QList<xcb_atom_t> windowTypes(xcb_window_t window);
    QList<xcb_atom_t> states(xcb_window_t window);
    std::optional<uint32_t> desktop(xcb_window_t window);
    std::optional<uint32_t> pid(xcb_window_t window);
    // WM_HINTS input flag, when the window has WM_HINTS with the input field set.
    std::optional<bool> acceptsInput(xcb_window_t window);
    // Geometry in root coordinates.
    std::optional<QRect> geometry(xcb_window_t window);
    // Mapped with all its ancestors, as the X server sees it: a toolkit calls a window visible as soon
    // as it asked for the map, which a loaded server may not have read yet.
    bool viewable(xcb_window_t window);
    // The managed window (in _NET_CLIENT_LIST) of a process, or XCB_NONE.
    xcb_window_t clientOfProcess(qint64 pid);

    // Runs xdotool with this display; true when it exits with status 0 within the timeout. A search
    // that met a window going away is made again.
    bool xdotool(const QStringList& arguments, int timeoutMs = kEventBoundMs) const;
    // The same, with what it printed (the window ids a search found); nothing when it failed.
    std::optional<QByteArray> xdotoolOutput(const QStringList& arguments, int timeoutMs = kEventBoundMs) const;

    // A compositing manager (xcompmgr) on this display, for tests of translucency and stacking as a
    // desktop session shows them; x11 tests run without one unless they start it. Waits until it owns
    // the compositor selection; false, with the reason in error, when it does not come up.
    bool startCompositor(QString* error = nullptr);
    // Stops it, if one was started, and waits until the selection has no owner.
    void stopCompositor();
    bool compositorRunning();

    // Processes Qt events until the condition holds or the time is up; returns the condition's last answer.
    static bool waitUntil(const std::function<bool()>& condition, int timeoutMs = kEventBoundMs);

private:
    X11Session() = default;
    // True once the window manager answers from its event loop.
    bool waitForWindowManagerLoop();

    QByteArray m_display;
    std::unique_ptr<platform::X11Connection> m_x;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_windowManager;
    std::unique_ptr<QProcess> m_compositor;
};

} // namespace tessarine::testing
