#include "platform/x11/ClickCatcher.h"

#include "platform/x11/X11Connection.h"

#include <QCoreApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>

namespace tessarine::platform {

namespace {

// Each window's ancestor that is a child of the root: the frame a window manager put around it. The
// windows are walked up side by side, one round trip to the display per level, not one per window and
// level.
QList<xcb_window_t> topLevelsOf(xcb_connection_t* c, QList<xcb_window_t> windows, xcb_window_t root)
{
    QList<bool> done(windows.size(), false);
    for (int depth = 0; depth < 16 && done.contains(false); ++depth) {
        QList<xcb_query_tree_cookie_t> asked(windows.size());
        for (qsizetype i = 0; i < windows.size(); ++i) {
            if (!done[i])
                asked[i] = xcb_query_tree(c, windows[i]);
        }
        for (qsizetype i = 0; i < windows.size(); ++i) {
            if (done[i])
                continue;
            auto* reply = xcb_query_tree_reply(c, asked[i], nullptr);
            const xcb_window_t parent = reply ? reply->parent : xcb_window_t(XCB_WINDOW_NONE);
            std::free(reply);
            if (parent == root || parent == XCB_WINDOW_NONE)
                done[i] = true;
            else
                windows[i] = parent;
        }
    }
    return windows;
}

} // namespace

ClickCatcher::ClickCatcher(X11Connection* connection, QObject* parent)
    : QObject(parent), m_connection(connection ? connection : X11Connection::forApplication())
{
}

ClickCatcher::~ClickCatcher()
{
    hide();
    if (m_filterInstalled && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool ClickCatcher::show(const QRect& rect, double devicePixelRatio)
{
    if (!m_connection)
        return false;
    hide();
    xcb_connection_t* c = m_connection->connection();
    const double r = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    m_window = xcb_generate_id(c);
    const uint32_t mask = XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK;
    const uint32_t values[] = {1, XCB_EVENT_MASK_BUTTON_PRESS};
    xcb_create_window(c, 0, m_window, m_connection->root(), static_cast<int16_t>(std::lround(rect.x() * r)),
                      static_cast<int16_t>(std::lround(rect.y() * r)),
                      static_cast<uint16_t>(std::lround(rect.width() * r)),
                      static_cast<uint16_t>(std::lround(rect.height() * r)), 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, mask, values);
    xcb_map_window(c, m_window);
    m_connection->flush();
    if (!m_filterInstalled && QCoreApplication::instance()) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_filterInstalled = true;
    }
    return true;
}

void ClickCatcher::keepBelow(const QList<QWindow*>& windows)
{
    if (!m_window || !m_connection)
        return;
    xcb_connection_t* c = m_connection->connection();
    QList<xcb_window_t> ids;
    for (QWindow* window : windows) {
        if (window && window->handle())
            ids.append(static_cast<xcb_window_t>(window->winId()));
    }
    // The stacking order is asked for together with the walk's first level: no round trip of its own.
    const xcb_query_tree_cookie_t stacking = xcb_query_tree(c, m_connection->root());
    const QList<xcb_window_t> frames = topLevelsOf(c, ids, m_connection->root());
    auto* tree = xcb_query_tree_reply(c, stacking, nullptr);
    if (!tree)
        return;
    // The root's children come bottom first.
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    xcb_window_t lowest = XCB_WINDOW_NONE;
    for (int i = 0; i < count && lowest == XCB_WINDOW_NONE; ++i) {
        if (frames.contains(children[i]))
            lowest = children[i];
    }
    std::free(tree);
    if (lowest == XCB_WINDOW_NONE)
        return;
    const uint32_t stack[] = {lowest, XCB_STACK_MODE_BELOW};
    xcb_configure_window(c, m_window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, stack);
    m_connection->flush();
}

void ClickCatcher::hide()
{
    if (!m_window || !m_connection)
        return;
    xcb_destroy_window(m_connection->connection(), m_window);
    m_connection->flush();
    m_window = 0;
}

bool ClickCatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (!m_window || eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) != XCB_BUTTON_PRESS)
        return false;
    auto* press = reinterpret_cast<xcb_button_press_event_t*>(event);
    if (press->event != m_window)
        return false;
    emit clicked();
    return true;
}

} // namespace tessarine::platform

#include "moc_ClickCatcher.cpp"
