#include "platform/x11/RawInputWatch.h"

#include "platform/x11/X11Connection.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <xcb/xinput.h>

#include <algorithm>
#include <cstdlib>

Q_DECLARE_LOGGING_CATEGORY(lcX11)

namespace tessarine::platform {

namespace {

constexpr uint32_t kControlLeftKeysym = 0xffe3;
constexpr uint32_t kControlRightKeysym = 0xffe4;

struct GestureReplyFree {
    void operator()(void* p) const { std::free(p); }
};

} // namespace

RawInputWatch::RawInputWatch(int kinds, const QByteArray& displayName, QObject* parent) : QObject(parent)
{
    const QByteArray display = displayName.isEmpty() ? qgetenv("DISPLAY") : displayName;
    if (display.isEmpty())
        return;
    m_x = X11Connection::open(display);
    if (!m_x)
        return;
    auto* c = m_x->connection();
    const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(c, &xcb_input_id);
    if (!xinput || !xinput->present) {
        qCInfo(lcX11) << "The X server has no XInput; input anywhere on the desktop goes unseen";
        return;
    }
    std::unique_ptr<xcb_input_xi_query_version_reply_t, GestureReplyFree> version(
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
    if (!version || version->major_version < 2)
        return;
    m_xinputOpcode = xinput->major_opcode;
    readControlKeys();

    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } selection{};
    // Raw events go to the root window alone, whoever has the focus; from version 2.1 on also while a
    // menu holds a grab. Every device is named, since some servers send raw events for physical ones
    // only; the doubles this brings change nothing.
    selection.head.deviceid = XCB_INPUT_DEVICE_ALL;
    selection.head.mask_len = 1;
    if (kinds & copyGestures)
        selection.mask |= XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE
                        | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE;
    if (kinds & pointerMotion)
        selection.mask |= XCB_INPUT_XI_EVENT_MASK_RAW_MOTION;
    xcb_input_xi_select_events(c, m_x->root(), 1, &selection.head);
    m_x->flush();
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &RawInputWatch::readEvents);
}

RawInputWatch::~RawInputWatch() = default;

void RawInputWatch::readControlKeys()
{
    auto* c = m_x->connection();
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, GestureReplyFree> mapping(xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<uint8_t>(count)), nullptr));
    if (!mapping)
        return;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perKeycode = mapping->keysyms_per_keycode;
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < perKeycode; ++k) {
            const xcb_keysym_t keysym = keysyms[i * perKeycode + k];
            if (keysym == kControlLeftKeysym || keysym == kControlRightKeysym) {
                m_controlKeycodes.push_back(uint32_t(setup->min_keycode + i));
                break;
            }
        }
    }
}

void RawInputWatch::readEvents()
{
    auto* c = m_x->connection();
    bool keyGesture = false;
    bool pointerGesture = false;
    bool moved = false;
    while (xcb_generic_event_t* raw = xcb_poll_for_event(c)) {
        std::unique_ptr<xcb_generic_event_t, GestureReplyFree> event(raw);
        if ((event->response_type & ~0x80) != XCB_GE_GENERIC)
            continue;
        auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event.get());
        if (generic->extension != m_xinputOpcode)
            continue;
        switch (generic->event_type) {
        case XCB_INPUT_RAW_KEY_PRESS: {
            const uint32_t key = reinterpret_cast<xcb_input_raw_key_press_event_t*>(event.get())->detail;
            if (std::find(m_controlKeycodes.begin(), m_controlKeycodes.end(), key) != m_controlKeycodes.end())
                m_heldControlKeys.insert(key);
            else if (!m_heldControlKeys.empty())
                keyGesture = true;
            break;
        }
        case XCB_INPUT_RAW_KEY_RELEASE:
            m_heldControlKeys.erase(reinterpret_cast<xcb_input_raw_key_release_event_t*>(event.get())->detail);
            break;
        case XCB_INPUT_RAW_BUTTON_RELEASE: {
            // Wheel steps (buttons 4 to 7) pick nothing from a menu.
            const uint32_t button = reinterpret_cast<xcb_input_raw_button_release_event_t*>(event.get())->detail;
            if (button < 4 || button > 7)
                pointerGesture = true;
            break;
        }
        case XCB_INPUT_RAW_MOTION:
            moved = true;
            break;
        default:
            break;
        }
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
    if (moved)
        emit pointerMoved();
}

} // namespace tessarine::platform
