/*
 * Answers the strip's questions about the desktop from Qt and from direct requests to the X
 * server. Two event filters and a set of Qt connections turn outside changes into the base class's
 * signals: the native filter hears root properties change, the ordinary one hears the palette
 * change. The signals carry no state, and the getters read afresh at each call, so nothing here
 * can go stale. Without an X connection the native filter is not installed and the full-screen
 * answer is false, while screens, pointer and palette still come from Qt.
 */
#include "strip/X11StripEnvironment.h"

#include "platform/x11/X11Connection.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <cstdlib>
#include <unistd.h>

namespace tessarine::strip {

// Both stay XCB_NONE without an X connection, when the native filter that compares against them is
// not installed either.
struct X11StripEnvironment::Atoms {
    xcb_atom_t activeWindow = XCB_NONE;
    xcb_atom_t currentDesktop = XCB_NONE;
};

namespace {

// Owns a reply that xcb allocated with malloc, hence free() and not delete. A null reply, which is
// what a failed request gives, must be tested for before using the arrow. Don't copy one: both
// copies would free the same reply.
template <typename Reply>
struct Freed {
    Reply* reply;
    ~Freed() { std::free(reply); }
    Reply* operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

bool hasAtom(const xcb_ewmh_get_atoms_reply_t& atoms, xcb_atom_t atom)
{
    for (uint32_t i = 0; i < atoms.atoms_len; ++i) {
        if (atoms.atoms[i] == atom)
            return true;
    }
    return false;
}

// The geometry reply gives a position relative to the parent, which is often the window manager's
// frame, so only its size is used. The position comes from translating the window's own (0, 0) to
// the root. Either request can fail when the window closes in between, and the result is then
// empty.
std::optional<QRect> rootGeometry(xcb_connection_t* c, xcb_window_t root, xcb_window_t window)
{
    Freed<xcb_get_geometry_reply_t> geometry{xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr)};
    if (!geometry)
        return std::nullopt;
    Freed<xcb_translate_coordinates_reply_t> origin{
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr)};
    if (!origin)
        return std::nullopt;
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

// Screen frames in device pixels, the unit X11 reports window geometry in.
QList<QRect> nativeScreenFrames()
{
    QList<QRect> frames;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        const double ratio = screen->devicePixelRatio();
        // A 1920 × 1080 screen at ratio 2 becomes 3840 × 2160. Fractions are cut off, so 1537 at
        // 1.25 gives 1921 and not 1921.25; the comparison in isFrontmostAppFullScreen() allows for
        // a few pixels of difference.
        frames.append(QRect(int(g.x() * ratio), int(g.y() * ratio), int(g.width() * ratio), int(g.height() * ratio)));
    }
    return frames;
}

} // namespace

X11StripEnvironment::X11StripEnvironment(QObject* parent) : StripEnvironment(parent), m_atoms(std::make_unique<Atoms>())
{
    if (auto* x = platform::X11Connection::forApplication()) {
        m_atoms->activeWindow = x->ewmh()->_NET_ACTIVE_WINDOW;
        m_atoms->currentDesktop = x->ewmh()->_NET_CURRENT_DESKTOP;
        // Qt already listens to the root window's properties; add the mask in case it does not.
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(x->connection(), x->root(), XCB_CW_EVENT_MASK, &mask);
        x->flush();
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    if (auto* app = qGuiApp) {
        connect(app, &QGuiApplication::screenAdded, this, &StripEnvironment::screensChanged);
        connect(app, &QGuiApplication::screenRemoved, this, &StripEnvironment::screensChanged);
        connect(app, &QGuiApplication::primaryScreenChanged, this, &StripEnvironment::screensChanged);
        for (QScreen* screen : QGuiApplication::screens())
            connect(screen, &QScreen::geometryChanged, this, &StripEnvironment::screensChanged);
        // The loop above reaches only the screens present now; one plugged in later needs its own
        // geometry connection, or its resizes would go unheard.
        connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
            connect(screen, &QScreen::geometryChanged, this, &StripEnvironment::screensChanged);
        });
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                emit applicationBecameActive();
        });
        app->installEventFilter(this);
    }
}

X11StripEnvironment::~X11StripEnvironment()
{
    // The application object may already be gone when this runs, and there is then nothing to
    // remove the filter from.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

QList<QRect> X11StripEnvironment::screens() const
{
    // The primary screen comes first and is skipped in the loop so it isn't listed twice. With no
    // primary, the list is just Qt's own order.
    QList<QRect> result;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        result.append(primary->geometry());
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary)
            result.append(screen->geometry());
    }
    return result;
}

QPoint X11StripEnvironment::pointerPosition() const
{
    return QCursor::pos();
}

std::optional<bool> X11StripEnvironment::darkAppearance() const
{
    // Lightness runs from 0 to 255: a window colour of grey 40 counts as dark, grey 240 as light.
    // An answer is always given, never an empty optional.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

// Works from the cheapest evidence to the dearest: the active window, its process, its own state,
// then the other windows of that process. Each reply is waited for, so the last stage costs
// several round trips to the X server for a matching window. A request that fails early ends in
// false.
bool X11StripEnvironment::isFrontmostAppFullScreen() const
{
    auto* x = platform::X11Connection::forApplication();
    if (!x)
        return false;
    xcb_connection_t* c = x->connection();
    xcb_ewmh_connection_t* ewmh = x->ewmh();
    xcb_window_t active = XCB_NONE;
    if (!xcb_ewmh_get_active_window_reply(ewmh, xcb_ewmh_get_active_window(ewmh, x->screenNumber()), &active, nullptr)
        || active == XCB_NONE)
        return false;

    uint32_t pid = 0;
    const bool hasPid = xcb_ewmh_get_wm_pid_reply(ewmh, xcb_ewmh_get_wm_pid(ewmh, active), &pid, nullptr);
    // For this program's own windows Qt's states settle the answer, and the size comparison
    // further down is not applied to them.
    if (hasPid && pid == uint32_t(::getpid())) {
        for (const QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->isVisible() && (window->windowStates() & Qt::WindowFullScreen))
                return true;
        }
        return false;
    }

    // The window's own full-screen state stands in for the accessibility attribute.
    xcb_ewmh_get_atoms_reply_t state;
    if (xcb_ewmh_get_wm_state_reply(ewmh, xcb_ewmh_get_wm_state(ewmh, active), &state, nullptr)) {
        const bool fullScreen = hasAtom(state, ewmh->_NET_WM_STATE_FULLSCREEN);
        // The wipe frees the memory the atoms point into, so the result is taken out first.
        xcb_ewmh_get_atoms_reply_wipe(&state);
        if (fullScreen)
            return true;
    }
    // Without a process id there is nothing to match the other windows by.
    if (!hasPid)
        return false;

    // Else: a normal-layer window of that process covering a whole screen, compared in one unit.
    xcb_ewmh_get_windows_reply_t stacking;
    if (!xcb_ewmh_get_client_list_stacking_reply(ewmh, xcb_ewmh_get_client_list_stacking(ewmh, x->screenNumber()),
                                                 &stacking, nullptr))
        return false;
    const QList<QRect> frames = nativeScreenFrames();
    bool result = false;
    // The break further down leaves only the loop over frames; testing the result here is what
    // ends this one. Nothing inside may return early, because the stacking list is wiped after the
    // loop.
    for (uint32_t i = 0; i < stacking.windows_len && !result; ++i) {
        const xcb_window_t window = stacking.windows[i];
        uint32_t owner = 0;
        if (!xcb_ewmh_get_wm_pid_reply(ewmh, xcb_ewmh_get_wm_pid(ewmh, window), &owner, nullptr) || owner != pid)
            continue;
        xcb_ewmh_get_atoms_reply_t types;
        // Docks, desktops, and windows kept above, kept below or hidden don't count as covering a
        // screen. A window whose type or state can't be read is not excluded on that ground.
        bool otherLayer = false;
        if (xcb_ewmh_get_wm_window_type_reply(ewmh, xcb_ewmh_get_wm_window_type(ewmh, window), &types, nullptr)) {
            otherLayer = hasAtom(types, ewmh->_NET_WM_WINDOW_TYPE_DOCK) || hasAtom(types, ewmh->_NET_WM_WINDOW_TYPE_DESKTOP);
            xcb_ewmh_get_atoms_reply_wipe(&types);
        }
        xcb_ewmh_get_atoms_reply_t states;
        if (xcb_ewmh_get_wm_state_reply(ewmh, xcb_ewmh_get_wm_state(ewmh, window), &states, nullptr)) {
            otherLayer = otherLayer || hasAtom(states, ewmh->_NET_WM_STATE_ABOVE) || hasAtom(states, ewmh->_NET_WM_STATE_BELOW)
                         || hasAtom(states, ewmh->_NET_WM_STATE_HIDDEN);
            xcb_ewmh_get_atoms_reply_wipe(&states);
        }
        if (otherLayer)
            continue;
        const std::optional<QRect> bounds = rootGeometry(c, x->root(), window);
        if (!bounds || bounds->width() <= 100 || bounds->height() <= 100)
            continue;
        for (const QRect& frame : frames) {
            // The position may be off by up to 2 pixels and the size by up to 3. On a 1920 × 1080
            // screen at (0, 0), a window of 1918 × 1080 at (1, 0) matches, while one of 1920 ×
            // 1050 that leaves room for a panel does not.
            if (std::abs(frame.x() - bounds->x()) < 3 && std::abs(frame.y() - bounds->y()) < 3
                && std::abs(frame.width() - bounds->width()) < 4 && std::abs(frame.height() - bounds->height()) < 4) {
                result = true;
                break;
            }
        }
    }
    xcb_ewmh_get_windows_reply_wipe(&stacking);
    return result;
}

bool X11StripEnvironment::eventFilter(QObject* watched, QEvent* event)
{
    // A filter on the application object sees the events of its other objects too, so the receiver
    // is checked to keep one palette change from being announced for other receivers as well.
    if (event->type() == QEvent::ApplicationPaletteChange && watched == QCoreApplication::instance())
        emit appearanceChanged();
    return StripEnvironment::eventFilter(watched, event);
}

bool X11StripEnvironment::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client rather than the server; masking it off
    // lets both kinds through.
    if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
        return false;
    auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
    if (property->atom == m_atoms->activeWindow || property->atom == m_atoms->currentDesktop)
        emit activeApplicationChanged();
    // False on every path, so Qt still handles the event itself.
    return false;
}

} // namespace tessarine::strip
