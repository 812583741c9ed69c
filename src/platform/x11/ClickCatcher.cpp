/*
 * Puts an invisible input-only window under the root, turns button presses on it into clicked(),
 * and keeps it stacked below a given set of windows. show() creates the window and installs the
 * native event filter; keepBelow() then records the windows to stay under and restacks at once.
 * The filter queues another restack() when one of them is mapped or reparented. A zero m_window
 * means no catcher is up, and both the filter and restack() then do nothing. Replacing a catcher
 * clears the kept windows, so keepBelow() has to follow each such show().
 */
#include "platform/x11/ClickCatcher.h"

#include "platform/x11/X11Connection.h"

#include <QCoreApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tessarine::platform {

namespace {

// Each window's ancestor that is a child of the root: the frame a window manager put around it. The
// first level is asked together with the root's children, which answer it for a window manager that
// puts each window straight into a frame: one round trip in all. Deeper nestings are walked up side by
// side, one more round trip per level.
struct Stacking {
    QList<xcb_window_t> frames;
    // The root's children, bottom first.
    QList<xcb_window_t> children;
};

Stacking readStacking(xcb_connection_t* c, QList<xcb_window_t> windows, xcb_window_t root)
{
    Stacking stacking;
    // Sends the queries without waiting, so their replies share a round trip. Entries already done
    // keep an empty cookie, which the loop below skips.
    const auto ask = [c](const QList<xcb_window_t>& asked, const QList<bool>& done) {
        QList<xcb_query_tree_cookie_t> cookies(asked.size());
        for (qsizetype i = 0; i < asked.size(); ++i) {
            if (!done[i])
                cookies[i] = xcb_query_tree(c, asked[i]);
        }
        return cookies;
    };
    QList<bool> done(windows.size(), false);
    const xcb_query_tree_cookie_t rootCookie = xcb_query_tree(c, root);
    QList<xcb_query_tree_cookie_t> asked = ask(windows, done);
    if (auto* tree = xcb_query_tree_reply(c, rootCookie, nullptr)) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        stacking.children = QList<xcb_window_t>(children, children + xcb_query_tree_children_length(tree));
        std::free(tree);
    }
    // For a window W in a frame F directly under the root, the first pass replaces W by F, finds F
    // among the children and ends. The limit bounds the climb; an entry unfinished by then stays
    // at the last ancestor reached.
    for (int depth = 0; depth < 16; ++depth) {
        for (qsizetype i = 0; i < windows.size(); ++i) {
            if (done[i])
                continue;
            auto* reply = xcb_query_tree_reply(c, asked[i], nullptr);
            const xcb_window_t parent = reply ? reply->parent : xcb_window_t(XCB_WINDOW_NONE);
            std::free(reply);
            // A window directly under the root is its own frame. A failed query also ends the
            // climb, leaving the entry as it was.
            if (parent == root || parent == XCB_WINDOW_NONE) {
                done[i] = true;
            } else {
                windows[i] = parent;
                done[i] = stacking.children.contains(parent);
            }
        }
        if (!done.contains(false))
            break;
        asked = ask(windows, done);
    }
    stacking.frames = windows;
    return stacking;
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
    // The values must follow the order of the mask bits, override-redirect first. That flag keeps
    // the window manager from framing the catcher, so it stays a direct child of the root, as
    // restack() needs.
    const uint32_t values[] = {1, XCB_EVENT_MASK_BUTTON_PRESS};
    // Each number is scaled and rounded on its own: at a ratio of 1.25, an x of 10 gives 13 and a
    // width of 1281 gives 1601.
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
    m_kept.clear();
    for (QWindow* window : windows) {
        if (window && window->handle())
            m_kept.append(static_cast<xcb_window_t>(window->winId()));
    }
    restack();
}

void ClickCatcher::restack()
{
    // Cleared before the early returns, so that a later notice can queue a restack again.
    m_restackQueued = false;
    if (!m_window || !m_connection || m_kept.isEmpty())
        return;
    xcb_connection_t* c = m_connection->connection();
    const Stacking stacking = readStacking(c, m_kept, m_connection->root());
    // The children run bottom first, so the first match is the lowest: with children A, F1, F2 and
    // kept frames F2 and F1, it is F1.
    const auto lowest = std::find_if(stacking.children.cbegin(), stacking.children.cend(),
                                     [&](xcb_window_t child) { return stacking.frames.contains(child); });
    if (lowest == stacking.children.cend())
        return;
    if (lowest != stacking.children.cbegin() && *(lowest - 1) == m_window)
        return;
    // The sibling must share the catcher's parent, the root, or the server refuses the request;
    // hence the frames and not the windows themselves.
    const uint32_t stack[] = {*lowest, XCB_STACK_MODE_BELOW};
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
    m_kept.clear();
}

bool ClickCatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (!m_window || eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & ~0x80;
    // A window kept above the catcher gets its frame and is mapped by the window manager in its own
    // time, after the opening asked: the catcher follows it then, once for both notices.
    if (type == XCB_MAP_NOTIFY || type == XCB_REPARENT_NOTIFY) {
        const xcb_window_t window = type == XCB_MAP_NOTIFY
                                        ? reinterpret_cast<xcb_map_notify_event_t*>(event)->window
                                        : reinterpret_cast<xcb_reparent_notify_event_t*>(event)->window;
        if (m_kept.contains(window) && !m_restackQueued) {
            m_restackQueued = true;
            // Queued so that the round trips in restack() run after the filter has returned.
            QMetaObject::invokeMethod(this, &ClickCatcher::restack, Qt::QueuedConnection);
        }
        return false;
    }
    if (type != XCB_BUTTON_PRESS)
        return false;
    auto* press = reinterpret_cast<xcb_button_press_event_t*>(event);
    if (press->event != m_window)
        return false;
    // A slot may call hide() here, since the window is not used afterwards. Returning true keeps
    // Qt from handling the press.
    emit clicked();
    return true;
}

} // namespace tessarine::platform

#include "moc_ClickCatcher.cpp"
