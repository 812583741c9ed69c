#include "platform/x11/X11Connection.h"

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QVersionNumber>

#include <xcb/xinput.h>
// The XKB header names a member "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <cstring>

Q_LOGGING_CATEGORY(lcX11, "tessarine.x11", QtInfoMsg)

namespace tessarine::platform {

X11Connection::X11Connection(xcb_connection_t* connection, int screenNumber, bool owned)
    : m_connection(connection), m_screenNumber(screenNumber), m_owned(owned)
{
    xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(m_connection, &m_ewmh);
    m_ewmhReady = xcb_ewmh_init_atoms_replies(&m_ewmh, cookies, nullptr) != 0;
    if (!m_ewmhReady)
        qCWarning(lcX11) << "Could not intern the EWMH atoms";
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (it.rem)
        m_root = it.data->root;
}

X11Connection::~X11Connection()
{
    if (m_ewmhReady)
        xcb_ewmh_connection_wipe(&m_ewmh);
    if (m_owned)
        xcb_disconnect(m_connection);
}

X11Connection* X11Connection::forApplication()
{
    auto* app = qGuiApp;
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return nullptr;
    // Qt keeps its connection for the life of the application, and so do we.
    static X11Connection* shared = nullptr;
    if (!shared || shared->m_connection != x11->connection()) {
        const QByteArray display = qgetenv("DISPLAY");
        int screen = 0;
        // Qt opens the default screen of $DISPLAY; its number follows the last dot, if any.
        if (const int colon = display.lastIndexOf(':'); colon >= 0) {
            if (const int dot = display.indexOf('.', colon); dot > 0)
                screen = display.mid(dot + 1).toInt();
        }
        shared = new X11Connection(x11->connection(), screen, false);
    }
    return shared;
}

std::unique_ptr<X11Connection> X11Connection::open(const QByteArray& displayName)
{
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screen);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return nullptr;
    }
    return std::unique_ptr<X11Connection>(new X11Connection(connection, screen, true));
}

bool X11Connection::compositorActive() const
{
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(m_screenNumber);
    auto* reply = xcb_get_selection_owner_reply(m_connection,
                                                xcb_get_selection_owner(m_connection, atom(name.constData())), nullptr);
    const bool owned = reply && reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

xcb_atom_t X11Connection::atom(const char* name) const
{
    auto cookie = xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(m_connection, cookie, nullptr);
    if (!reply)
        return XCB_NONE;
    const xcb_atom_t result = reply->atom;
    std::free(reply);
    return result;
}

void X11Connection::selectInputEvents(uint16_t device, uint32_t mask) const
{
    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } selection{};
    selection.head.deviceid = device;
    selection.head.mask_len = 1;
    selection.mask = mask;
    xcb_input_xi_select_events(m_connection, m_root, 1, &selection.head);
}

bool X11Connection::toolkitReadsHeldModifiersFromEvents()
{
    // Qt 6.4.2 sets its keyboard state from the modifier and group bits of every key, button and
    // pointer event before it reads the event; the releases before it that we know of took those only
    // from the state notices, and must keep hearing each modifier go down and up.
    return QLibraryInfo::version() >= QVersionNumber(6, 4, 2);
}

bool X11Connection::limitKeyboardStateNotices() const
{
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(m_connection, &xcb_xkb_id);
    if (!xkb || !xkb->present)
        return false;
    // The server answers XKB requests only after the client said which version it speaks; Qt has
    // said so on its connection, and saying it again changes nothing.
    auto* version = xcb_xkb_use_extension_reply(
        m_connection, xcb_xkb_use_extension(m_connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr);
    const bool supported = version && version->supported;
    std::free(version);
    if (!supported)
        return false;
    constexpr uint16_t kHeld = XCB_XKB_STATE_PART_MODIFIER_STATE | XCB_XKB_STATE_PART_MODIFIER_BASE;
    constexpr uint16_t kKept = XCB_XKB_STATE_PART_MODIFIER_LATCH | XCB_XKB_STATE_PART_MODIFIER_LOCK
                               | XCB_XKB_STATE_PART_GROUP_STATE | XCB_XKB_STATE_PART_GROUP_BASE
                               | XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK;
    // Only the state notices' details are touched: the keyboard map and new keyboard notices stay
    // as the connection chose them.
    xcb_xkb_select_events_details_t details{};
    details.affectState = (XCB_XKB_STATE_PART_POINTER_BUTTONS << 1) - 1; // every part
    details.stateDetails = toolkitReadsHeldModifiersFromEvents() ? kKept : kHeld | kKept;
    xcb_generic_error_t* error = xcb_request_check(
        m_connection, xcb_xkb_select_events_aux_checked(m_connection, XCB_XKB_ID_USE_CORE_KBD,
                                                        XCB_XKB_EVENT_TYPE_STATE_NOTIFY, 0, 0, 0, 0, &details));
    std::free(error);
    return error == nullptr;
}

bool X11Connection::stopRootPropertyNotices()
{
    if (m_rootEventsWithoutProperties)
        return false;
    auto* attributes =
        xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, m_root), nullptr);
    const uint32_t mask = attributes ? attributes->your_event_mask : 0;
    std::free(attributes);
    if (!(mask & XCB_EVENT_MASK_PROPERTY_CHANGE))
        return false;
    m_rootEventsWithoutProperties = mask & ~uint32_t(XCB_EVENT_MASK_PROPERTY_CHANGE);
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &*m_rootEventsWithoutProperties);
    xcb_flush(m_connection);
    return true;
}

void X11Connection::restoreRootPropertyNotices()
{
    if (!m_rootEventsWithoutProperties)
        return;
    const uint32_t mask = *m_rootEventsWithoutProperties | XCB_EVENT_MASK_PROPERTY_CHANGE;
    m_rootEventsWithoutProperties.reset();
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_connection);
}

void X11Connection::tellRootPropertyChanged(xcb_atom_t atom) const
{
    if (!m_rootEventsWithoutProperties)
        return;
    // The server handles a connection's requests in order: the notice is sent while this connection
    // asks for such notices, and the mask is as before right after.
    const uint32_t withProperties = *m_rootEventsWithoutProperties | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &withProperties);
    // The server takes 32 bytes for any event; a property notice is shorter.
    union {
        xcb_property_notify_event_t notice;
        char bytes[32];
    } event{};
    event.notice.response_type = XCB_PROPERTY_NOTIFY;
    event.notice.window = m_root;
    event.notice.atom = atom;
    event.notice.time = XCB_CURRENT_TIME;
    event.notice.state = XCB_PROPERTY_NEW_VALUE;
    xcb_send_event(m_connection, 0, m_root, XCB_EVENT_MASK_PROPERTY_CHANGE, event.bytes);
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &*m_rootEventsWithoutProperties);
    xcb_flush(m_connection);
}

std::optional<uint8_t> X11Connection::selectRawInput(uint32_t mask, RawCopies copies)
{
    const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(m_connection, &xcb_input_id);
    if (!xinput || !xinput->present)
        return std::nullopt;
    xcb_input_xi_query_version_reply_t* version =
        xcb_input_xi_query_version_reply(m_connection, xcb_input_xi_query_version(m_connection, 2, 2), nullptr);
    const bool usable = version && version->major_version >= 2;
    m_rawFromMasters = usable && (version->major_version > 2 || version->minor_version >= 1);
    std::free(version);
    if (!usable)
        return std::nullopt;
    selectInputEvents(copies == RawCopies::onceEach ? rawInputDevicesHeardOnce() : uint16_t(XCB_INPUT_DEVICE_ALL),
                      mask);
    xcb_flush(m_connection);
    return xinput->major_opcode;
}

} // namespace tessarine::platform
