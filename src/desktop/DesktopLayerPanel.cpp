#include "desktop/DesktopLayerPanel.h"

#include "platform/x11/X11Connection.h"

#include <QEvent>
#include <QWindow>

#include <xcb/xcb_icccm.h>

#include <cstdlib>

namespace tessarine::desktop {

namespace {

constexpr uint32_t kAllDesktops = 0xFFFFFFFF;

} // namespace

DesktopLayerPanel::DesktopLayerPanel(const QRect& screenGeometry, QWidget* parent) : QWidget(parent)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint | Qt::WindowDoesNotAcceptFocus
                   | Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(screenGeometry);
}

// The window manager holds a desktop-type window in its layer, so a panel is restacked only when it
// goes on screen: restacking an unmoved window on every tick makes the window manager rewrite its
// stacking list and wakes every client that follows it.
void DesktopLayerPanel::orderFront()
{
    if (isVisible())
        return;
    show();
    raise();
}

void DesktopLayerPanel::orderBack()
{
    if (isVisible())
        return;
    show();
    lower();
}

void DesktopLayerPanel::orderOut()
{
    hide();
}

bool DesktopLayerPanel::event(QEvent* event)
{
    // Show arrives before the native window is mapped, so the window manager sees the hints at once;
    // they are written again at every show because a window manager drops them on withdrawal.
    if ((event->type() == QEvent::Show || event->type() == QEvent::WinIdChange) && windowHandle())
        applyDesktopLayerHints(windowHandle());
    return QWidget::event(event);
}

bool DesktopLayerPanel::applyDesktopLayerHints(QWindow* window)
{
    platform::X11Connection* x = platform::X11Connection::forApplication();
    if (!x || !window || !window->handle())
        return false;
    const auto id = static_cast<xcb_window_t>(window->winId());
    xcb_ewmh_connection_t* ewmh = x->ewmh();

    // The desktop type puts the window in the window manager's lowest layer, under every ordinary
    // window, dock and tray, unframed; the below state alone still leaves a frame that can catch
    // clicks and rise over docks.
    xcb_atom_t desktopType = ewmh->_NET_WM_WINDOW_TYPE_DESKTOP;
    xcb_ewmh_set_wm_window_type(ewmh, id, 1, &desktopType);

    xcb_icccm_wm_hints_t hints{};
    if (!xcb_icccm_get_wm_hints_reply(x->connection(), xcb_icccm_get_wm_hints(x->connection(), id), &hints, nullptr))
        hints = xcb_icccm_wm_hints_t{};
    xcb_icccm_wm_hints_set_input(&hints, 0);
    xcb_icccm_set_wm_hints(x->connection(), id, &hints);

    xcb_atom_t states[] = {ewmh->_NET_WM_STATE_BELOW, ewmh->_NET_WM_STATE_STICKY, ewmh->_NET_WM_STATE_SKIP_TASKBAR,
                           ewmh->_NET_WM_STATE_SKIP_PAGER};
    auto* attributes =
        xcb_get_window_attributes_reply(x->connection(), xcb_get_window_attributes(x->connection(), id), nullptr);
    const bool mapped = attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    std::free(attributes);
    if (mapped) {
        xcb_ewmh_request_change_wm_desktop(ewmh, x->screenNumber(), id, kAllDesktops,
                                           XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
        xcb_ewmh_request_change_wm_state(ewmh, x->screenNumber(), id, XCB_EWMH_WM_STATE_ADD, states[0], states[1],
                                         XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
        xcb_ewmh_request_change_wm_state(ewmh, x->screenNumber(), id, XCB_EWMH_WM_STATE_ADD, states[2], states[3],
                                         XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
    } else {
        xcb_ewmh_set_wm_desktop(ewmh, id, kAllDesktops);
        xcb_ewmh_set_wm_state(ewmh, id, 4, states);
    }
    x->flush();
    return true;
}

bool DesktopLayerPanel::compositorActive()
{
    platform::X11Connection* x = platform::X11Connection::forApplication();
    return x && x->compositorActive();
}

} // namespace tessarine::desktop

#include "moc_DesktopLayerPanel.cpp"
