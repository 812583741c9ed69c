#pragma once

#include "platform/x11/X11Connection.h"
#include "support/X11Session.h"

#include <QRect>
#include <QString>

#include <memory>

namespace tessarine::testing {

// A plain top-level window of another X client than this program's, as a terminal or any program that
// neither keeps the clipboard nor offers a menu would show: its own connection, framed by the window
// manager.
class PlainWindow {
public:
    PlainWindow(X11Session& session, const QRect& geometry, const QString& title) : m_session(session)
    {
        m_x = platform::X11Connection::open(session.display());
        if (!m_x)
            return;
        auto* c = m_x->connection();
        m_window = xcb_generate_id(c);
        const uint32_t background = 0x404040;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, m_x->root(), int16_t(geometry.x()), int16_t(geometry.y()),
                          uint16_t(geometry.width()), uint16_t(geometry.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, &background);
        const QByteArray name = title.toUtf8();
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            uint32_t(name.size()), name.constData());
        xcb_map_window(c, m_window);
        m_x->flush();
    }
    ~PlainWindow()
    {
        if (m_x && m_window != XCB_NONE) {
            xcb_destroy_window(m_x->connection(), m_window);
            m_x->flush();
        }
    }
    PlainWindow(const PlainWindow&) = delete;
    PlainWindow& operator=(const PlainWindow&) = delete;

    xcb_window_t id() const { return m_window; }
    // Shown and made the active window.
    bool activate()
    {
        const QString id = QString::number(m_window);
        // The window manager may still be framing it: asked again until it takes the request.
        return m_window != XCB_NONE && X11Session::waitUntil([&] {
                   return m_session.xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id})
                          && m_session.activeWindow() == m_window;
               });
    }

    // Takes the selection `name` (serving nothing), as a program that copies does.
    void takeSelection(const char* name)
    {
        if (!m_x || m_window == XCB_NONE)
            return;
        xcb_set_selection_owner(m_x->connection(), m_window, m_x->atom(name), XCB_CURRENT_TIME);
        m_x->flush();
    }
    void hide()
    {
        if (!m_x || m_window == XCB_NONE)
            return;
        xcb_unmap_window(m_x->connection(), m_window);
        m_x->flush();
    }

private:
    X11Session& m_session;
    std::unique_ptr<platform::X11Connection> m_x;
    xcb_window_t m_window = XCB_NONE;
};

} // namespace tessarine::testing
