/*
 * Gives a widget's X11 window the properties of a dock and, separately, reserves a band of the
 * screen edge for it. makeDockWindow() sets the Qt side, and applyDockHints() writes the window
 * type, focus hint, desktop and states; DockHintsApplier calls it again when its widget is shown
 * or its native window changes. setEdgeReservation() turns a rectangle into strut values through
 * strutPartialValues() and writes them once. The filter does not repeat that step, so a new native
 * window or a changed root size needs another call.
 */
#include "platform/x11/DockWindow.h"

#include "platform/x11/X11Connection.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <cstdlib>
#include <vector>

namespace tessarine::platform {

namespace {

constexpr uint32_t kAllDesktops = 0xFFFFFFFF;

// Watches the widget that is also its parent, so it is destroyed along with it.
class DockHintsApplier final : public QObject {
public:
    explicit DockHintsApplier(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // QWidget sends Show before it maps the native window, so the properties are in place when the
        // window manager first looks at the window.
        if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange) {
            // The id also changes when the native window goes away, and there may be no window
            // handle to write to then.
            if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->windowHandle())
                applyDockHints(widget->windowHandle());
        }
        return false;
    }
};

// The atoms are copied out because wiping the reply frees them. A missing property or failed query
// gives an empty list.
std::vector<xcb_atom_t> currentStates(X11Connection& x, xcb_window_t window)
{
    std::vector<xcb_atom_t> result;
    xcb_ewmh_get_atoms_reply_t states;
    if (xcb_ewmh_get_wm_state_reply(x.ewmh(), xcb_ewmh_get_wm_state(x.ewmh(), window), &states, nullptr)) {
        result.assign(states.atoms, states.atoms + states.atoms_len);
        xcb_ewmh_get_atoms_reply_wipe(&states);
    }
    return result;
}

// A window that is mapped inside an unmapped ancestor counts as mapped too. A failed query counts
// as unmapped.
bool isMapped(X11Connection& x, xcb_window_t window)
{
    auto* reply =
        xcb_get_window_attributes_reply(x.connection(), xcb_get_window_attributes(x.connection(), window), nullptr);
    if (!reply)
        return false;
    const bool mapped = reply->map_state != XCB_MAP_STATE_UNMAPPED;
    std::free(reply);
    return mapped;
}

} // namespace

// For a bottom dock at (460, 1040), 1000 by 40, on a 1920 by 1080 root at ratio 1, the thickness
// is 1080 - 1040 = 40 and the span 460 to 1459. These land in values[3], values[10] and
// values[11]; the rest stay zero.
std::array<uint32_t, 12> strutPartialValues(const EdgeReservation& reservation, const QSize& rootSize,
                                            double devicePixelRatio)
{
    std::array<uint32_t, 12> values{};
    const double r = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const auto px = [r](int v) { return static_cast<long>(std::lround(v * r)); };
    const long left = px(reservation.frame.left());
    const long top = px(reservation.frame.top());
    const long right = px(reservation.frame.left() + reservation.frame.width()); // one past the last pixel
    const long bottom = px(reservation.frame.top() + reservation.frame.height());
    const long rootWidth = rootSize.width();
    const long rootHeight = rootSize.height();
    // A band along an edge spans the dock's own length, clipped to the root window.
    const auto span = [](long from, long to, long limit) -> std::pair<uint32_t, uint32_t> {
        // The end is inclusive, hence to - 1: a dock from -100 to 300 gives 0 to 299. The max()
        // keeps a band clipped to nothing at 0 from wrapping to a huge unsigned number.
        from = std::clamp(from, 0L, limit);
        to = std::clamp(to, 0L, limit);
        return {static_cast<uint32_t>(from), static_cast<uint32_t>(std::max(from, to - 1))};
    };
    long thickness = 0;
    // Thickness is measured from the root's edge, not the dock's own: a left dock 40 wide at x =
    // 10 reserves 50, gap included.
    switch (reservation.edge) {
    case ScreenEdge::left:
        thickness = right;
        break;
    case ScreenEdge::right:
        thickness = rootWidth - left;
        break;
    case ScreenEdge::top:
        thickness = bottom;
        break;
    case ScreenEdge::bottom:
        thickness = rootHeight - top;
        break;
    }
    const bool horizontal = reservation.edge == ScreenEdge::top || reservation.edge == ScreenEdge::bottom;
    const long limit = horizontal ? rootHeight : rootWidth;
    // This must come before span(), whose clamps need a limit that is not negative; an unknown
    // root size of -1 by -1 ends here.
    if (thickness <= 0 || thickness > limit || reservation.frame.isEmpty())
        return values;
    const auto [from, to] = horizontal ? span(left, right, rootWidth) : span(top, bottom, rootHeight);
    // The property's order is left, right, top, bottom, which differs from the order of
    // ScreenEdge, so the enum value cannot serve as the index.
    const int index = static_cast<int>(reservation.edge == ScreenEdge::left    ? 0
                                       : reservation.edge == ScreenEdge::right ? 1
                                       : reservation.edge == ScreenEdge::top   ? 2
                                                                               : 3);
    values[index] = static_cast<uint32_t>(thickness);
    values[4 + 2 * index] = from;
    values[5 + 2 * index] = to;
    return values;
}

bool setEdgeReservation(QWindow* window, const std::optional<EdgeReservation>& reservation)
{
    X11Connection* x = X11Connection::forApplication();
    // The handle is checked before winId(), which would otherwise create the native window as a
    // side effect.
    if (!x || !window || !window->handle())
        return false;
    const auto id = static_cast<xcb_window_t>(window->winId());
    xcb_ewmh_connection_t* ewmh = x->ewmh();
    if (!reservation) {
        xcb_delete_property(x->connection(), id, ewmh->_NET_WM_STRUT_PARTIAL);
        xcb_delete_property(x->connection(), id, ewmh->_NET_WM_STRUT);
        x->flush();
        return true;
    }
    // Starts as -1 by -1. If the geometry query fails, the values come out all zero and nothing is
    // reserved.
    QSize rootSize;
    if (auto* geometry =
            xcb_get_geometry_reply(x->connection(), xcb_get_geometry(x->connection(), x->root()), nullptr)) {
        rootSize = QSize(geometry->width, geometry->height);
        std::free(geometry);
    }
    const std::array<uint32_t, 12> values = strutPartialValues(*reservation, rootSize, window->devicePixelRatio());
    xcb_change_property(x->connection(), XCB_PROP_MODE_REPLACE, id, ewmh->_NET_WM_STRUT_PARTIAL, XCB_ATOM_CARDINAL, 32,
                        12, values.data());
    // Window managers that predate the partial form read the first four values alone.
    xcb_change_property(x->connection(), XCB_PROP_MODE_REPLACE, id, ewmh->_NET_WM_STRUT, XCB_ATOM_CARDINAL, 32, 4,
                        values.data());
    x->flush();
    return true;
}

void makeDockWindow(QWidget* widget)
{
    // Changing the flags hides a visible widget, so the caller has to show it afterwards.
    widget->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                           | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
    widget->setAttribute(Qt::WA_ShowWithoutActivating);
    widget->setAttribute(Qt::WA_X11DoNotAcceptFocus);
    widget->setFocusPolicy(Qt::NoFocus);
    if (!widget->findChild<DockHintsApplier*>(QString(), Qt::FindDirectChildrenOnly))
        new DockHintsApplier(widget);
    // A widget that already has a window handle gets its hints now, without waiting for the next
    // Show.
    if (widget->windowHandle())
        applyDockHints(widget->windowHandle());
}

bool applyDockHints(QWindow* window)
{
    X11Connection* x = X11Connection::forApplication();
    if (!x || !window || !window->handle())
        return false;
    const auto id = static_cast<xcb_window_t>(window->winId());
    xcb_ewmh_connection_t* ewmh = x->ewmh();

    xcb_atom_t dock = ewmh->_NET_WM_WINDOW_TYPE_DOCK;
    xcb_ewmh_set_wm_window_type(ewmh, id, 1, &dock);

    // WM_HINTS: keep what Qt wrote (icon, group), only refuse input focus.
    xcb_icccm_wm_hints_t hints{};
    // With no hints to read, start from an empty set, so that only the input field is flagged as
    // present.
    if (!xcb_icccm_get_wm_hints_reply(x->connection(), xcb_icccm_get_wm_hints(x->connection(), id), &hints, nullptr))
        hints = xcb_icccm_wm_hints_t{};
    xcb_icccm_wm_hints_set_input(&hints, 0);
    xcb_icccm_set_wm_hints(x->connection(), id, &hints);

    const xcb_atom_t wanted[] = {ewmh->_NET_WM_STATE_STICKY, ewmh->_NET_WM_STATE_ABOVE};
    // Once a window is mapped, the window manager owns its desktop and states, and a client has to
    // ask for changes. Before that, the manager reads the properties as the initial wishes.
    if (isMapped(*x, id)) {
        xcb_ewmh_request_change_wm_desktop(ewmh, x->screenNumber(), id, kAllDesktops,
                                           XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
        // One state message carries up to two atoms, so both wanted states fit in a single
        // request.
        xcb_ewmh_request_change_wm_state(ewmh, x->screenNumber(), id, XCB_EWMH_WM_STATE_ADD, wanted[0], wanted[1],
                                         XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
    } else {
        xcb_ewmh_set_wm_desktop(ewmh, id, kAllDesktops);
        // Setting the property replaces the whole list, so states already there are merged in: a
        // list holding only ABOVE becomes ABOVE, STICKY.
        std::vector<xcb_atom_t> states = currentStates(*x, id);
        for (xcb_atom_t state : wanted) {
            if (std::find(states.begin(), states.end(), state) == states.end())
                states.push_back(state);
        }
        xcb_ewmh_set_wm_state(ewmh, id, static_cast<uint32_t>(states.size()), states.data());
    }
    x->flush();
    return true;
}

} // namespace tessarine::platform
