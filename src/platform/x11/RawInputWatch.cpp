#include "platform/x11/RawInputWatch.h"

#include "platform/x11/X11Connection.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <xcb/xinput.h>
// The XKB header names a member "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>

Q_DECLARE_LOGGING_CATEGORY(lcX11)

namespace tessarine::platform {

namespace {

struct ReplyFree {
    void operator()(void* p) const { std::free(p); }
};

} // namespace

RawInputWatch::RawInputWatch(const QByteArray& displayName, QObject* parent) : QObject(parent)
{
    m_x = X11Connection::open(displayName);
    if (!m_x)
        return;
    auto* c = m_x->connection();
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(c, &xcb_xkb_id);
    std::unique_ptr<xcb_xkb_use_extension_reply_t, ReplyFree> xkbVersion(
        xkb && xkb->present ? xcb_xkb_use_extension_reply(
            c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr)
                            : nullptr);
    // A released button: a "Copy" menu item picked, also while the menu holds a grab.
    const std::optional<uint8_t> opcode = xkbVersion && xkbVersion->supported
                                              ? m_x->selectRawInput(XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE)
                                              : std::nullopt;
    if (!opcode) {
        qCInfo(lcX11) << "The X server lacks XInput 2 or XKB; copies made with the keyboard or a menu go unseen";
        return;
    }
    m_xinputOpcode = *opcode;
    m_xkbFirstEvent = xkb->first_event;

    // Only changes of the modifiers, and of nothing else the keyboard holds.
    xcb_xkb_select_events_details_t details{};
    details.affectState = XCB_XKB_STATE_PART_MODIFIER_STATE;
    details.stateDetails = XCB_XKB_STATE_PART_MODIFIER_STATE;
    xcb_xkb_select_events_aux(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_STATE_NOTIFY, 0, 0, 0, 0, &details);
    std::unique_ptr<xcb_xkb_get_state_reply_t, ReplyFree> state(
        xcb_xkb_get_state_reply(c, xcb_xkb_get_state(c, XCB_XKB_ID_USE_CORE_KBD), nullptr));
    m_controlHeld = state && (state->mods & XCB_MOD_MASK_CONTROL);
    m_x->flush();
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &RawInputWatch::readEvents);
}

RawInputWatch::~RawInputWatch() = default;

void RawInputWatch::readEvents()
{
    auto* c = m_x->connection();
    bool keyGesture = false;
    bool pointerGesture = false;
    while (xcb_generic_event_t* raw = xcb_poll_for_event(c)) {
        std::unique_ptr<xcb_generic_event_t, ReplyFree> event(raw);
        const uint8_t type = event->response_type & ~0x80;
        if (type == m_xkbFirstEvent) {
            const auto* state = reinterpret_cast<xcb_xkb_state_notify_event_t*>(event.get());
            if (state->xkbType != XCB_XKB_STATE_NOTIFY)
                continue;
            const bool held = state->mods & XCB_MOD_MASK_CONTROL;
            // A chord with Control ends when Control is let go; by then the program has made its copy.
            if (m_controlHeld && !held)
                keyGesture = true;
            m_controlHeld = held;
            continue;
        }
        if (type != XCB_GE_GENERIC)
            continue;
        auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event.get());
        if (generic->extension != m_xinputOpcode || generic->event_type != XCB_INPUT_RAW_BUTTON_RELEASE)
            continue;
        // Wheel steps (buttons 4 to 7) pick nothing from a menu.
        const uint32_t button = reinterpret_cast<xcb_input_raw_button_release_event_t*>(event.get())->detail;
        if (button < 4 || button > 7)
            pointerGesture = true;
    }
    if (xcb_connection_has_error(c)) {
        qCWarning(lcX11) << "Lost the connection to the X server; input on the desktop is no longer seen";
        m_notifier->setEnabled(false);
        return;
    }
    if (keyGesture)
        emit keyCopyGesture();
    if (pointerGesture)
        emit pointerCopyGesture();
}

} // namespace tessarine::platform
