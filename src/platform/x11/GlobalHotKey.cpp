#include "platform/x11/GlobalHotKey.h"

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11EventReader.h"

#include <QLoggingCategory>

#include <xcb/xcb.h>

#include <cstdlib>
#include <utility>

Q_LOGGING_CATEGORY(lcHotKey, "tessarine.hotkey", QtInfoMsg)

namespace tessarine::platform {

namespace {

constexpr uint32_t kSpaceKeysym = 0x0020;
constexpr uint32_t kNumLockKeysym = 0xff7f;

uint8_t keyCodeFor(xcb_connection_t* c, uint32_t keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    const uint8_t first = setup->min_keycode;
    const int count = setup->max_keycode - first + 1;
    auto* reply = xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, first, count), nullptr);
    if (!reply)
        return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    uint8_t found = 0;
    for (int code = 0; code < count && !found; ++code) {
        for (int i = 0; i < reply->keysyms_per_keycode; ++i) {
            if (syms[code * reply->keysyms_per_keycode + i] == keysym) {
                found = static_cast<uint8_t>(first + code);
                break;
            }
        }
    }
    std::free(reply);
    return found;
}

// The modifier bit NumLock sets (Mod2 on most layouts, but the layout decides).
uint16_t numLockMaskFor(xcb_connection_t* c, uint8_t numLockCode)
{
    if (!numLockCode)
        return XCB_MOD_MASK_2;
    auto* reply = xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
    if (!reply)
        return XCB_MOD_MASK_2;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
    uint16_t mask = 0;
    for (int modifier = 0; modifier < 8 && !mask; ++modifier) {
        for (int i = 0; i < reply->keycodes_per_modifier; ++i) {
            if (codes[modifier * reply->keycodes_per_modifier + i] == numLockCode) {
                mask = static_cast<uint16_t>(1u << modifier);
                break;
            }
        }
    }
    std::free(reply);
    return mask ? mask : uint16_t(XCB_MOD_MASK_2);
}

} // namespace

GlobalHotKey::GlobalHotKey(QObject* parent) : QObject(parent)
{
}

GlobalHotKey::~GlobalHotKey()
{
    unregister();
    if (m_boundThread.joinable()) {
        {
            const std::lock_guard lock(m_boundMutex);
            m_stopBound = true;
        }
        m_boundChanged.notify_all();
        m_boundThread.join();
    }
    m_reader.reset();
    if (m_x && m_noticeWindow != XCB_NONE) {
        xcb_destroy_window(m_x->connection(), m_noticeWindow);
        m_x->flush();
    }
}

QList<uint16_t> GlobalHotKey::grabModifiers() const
{
    QList<uint16_t> variants;
    for (const uint16_t lock : {uint16_t(0), uint16_t(XCB_MOD_MASK_LOCK)}) {
        for (const uint16_t num : {uint16_t(0), m_numLockMask})
            variants.append(uint16_t(m_modifiers | lock | num));
    }
    return variants;
}

bool GlobalHotKey::registerControlSpace()
{
    return registerSpace(Qt::ControlModifier, QStringLiteral("Control-Space"),
                         QStringLiteral("tessarine --toggle-palette"));
}

bool GlobalHotKey::registerSpace(Qt::KeyboardModifiers modifiers, const QString& name, const QString& instead)
{
    if (m_registered)
        return true;
    if (!m_x && X11Connection::forApplication())
        m_x = X11Connection::open();
    if (!m_x) {
        qCWarning(lcHotKey).noquote() << name << "is not available without an X11 session; bind"
                                      << ('"' + instead + '"') << "to a shortcut in the desktop's settings instead";
        return false;
    }
    m_modifiers = 0;
    if (modifiers & Qt::ControlModifier)
        m_modifiers |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::ShiftModifier)
        m_modifiers |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::AltModifier)
        m_modifiers |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier)
        m_modifiers |= XCB_MOD_MASK_4;
    xcb_connection_t* c = m_x->connection();
    m_keyCode = keyCodeFor(c, kSpaceKeysym);
    m_numLockMask = numLockMaskFor(c, keyCodeFor(c, kNumLockKeysym));
    if (!m_keyCode) {
        qCWarning(lcHotKey).noquote() << "The keyboard has no Space key;" << name << "is not registered";
        return false;
    }
    // The keyboard freezes at the key's press until the reading thread lets it go on: any key typed
    // right after it waits in the server until the reading thread has decided where keys go.
    QList<xcb_void_cookie_t> cookies;
    for (const uint16_t variant : grabModifiers()) {
        cookies.append(
            xcb_grab_key_checked(c, 1, m_x->root(), variant, m_keyCode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC));
    }
    bool clash = false;
    for (const xcb_void_cookie_t& cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
            clash = true;
            std::free(error);
        }
    }
    if (clash) {
        for (const uint16_t variant : grabModifiers())
            xcb_ungrab_key(c, m_keyCode, m_x->root(), variant);
        m_x->flush();
        qCWarning(lcHotKey).noquote() << name << "is taken by another program (an input method, say); bind"
                                      << ('"' + instead + '"') << "to a shortcut in the desktop's settings instead";
        return false;
    }
    if (!m_reader) {
        m_noticeWindow = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_noticeWindow, m_x->root(), -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        m_reader = std::make_unique<X11EventReader>(
            c, m_x->root(), "hot key", [this](const xcb_generic_event_t& event) { return readEvent(event); });
        connect(m_reader.get(), &X11EventReader::eventsWaiting, this, &GlobalHotKey::takePresses);
        m_boundThread = std::thread([this] { watchBound(); });
    }
    m_x->flush();
    m_registered = true;
    return true;
}

void GlobalHotKey::unregister()
{
    if (!m_registered)
        return;
    for (const uint16_t modifiers : grabModifiers())
        xcb_ungrab_key(m_x->connection(), m_keyCode, m_x->root(), modifiers);
    m_x->flush();
    m_registered = false;
    m_reader->post([this] {
        m_held = false;
        if (m_hold != Hold::none)
            endHold(false);
        return false;
    });
}

void GlobalHotKey::holdKeysFor(quint32 window)
{
    if (!m_reader)
        return;
    m_reader->post([this, window] {
        if (m_hold == Hold::none)
            return false;
        m_target = window;
        // The toolkit may take the window for active before the server gives it the keyboard (the
        // window manager can focus it and give the focus back): what counts is the server's focus.
        xcb_connection_t* c = m_x->connection();
        const uint32_t focusChanges = XCB_EVENT_MASK_FOCUS_CHANGE;
        xcb_change_window_attributes(c, m_target, XCB_CW_EVENT_MASK, &focusChanges);
        auto* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
        m_targetFocused = focus && focus->focus == m_target;
        std::free(focus);
        handOverWhenFocused();
        return false;
    });
}

void GlobalHotKey::handOverHeldKeys()
{
    if (!m_reader || !m_holding)
        return;
    m_reader->post([this] {
        m_handOverWanted = true;
        handOverWhenFocused();
        return false;
    });
}

void GlobalHotKey::handOverWhenFocused()
{
    if (m_hold != Hold::holding || !m_handOverWanted || !m_targetFocused)
        return;
    // Keys typed up to now may still be on their way here. The keyboard freezes, and the notice sent
    // after the freeze comes after the last of them; the keys typed from then on wait in the server,
    // and reach the window after the kept ones once the keyboard is let go.
    m_hold = Hold::handingOver;
    xcb_grab_keyboard(m_x->connection(), 0, m_x->root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC);
    notice(frozen, m_generation);
}

void GlobalHotKey::letGoOfHeldKeys()
{
    if (!m_reader || !m_holding)
        return;
    m_reader->post([this] {
        if (m_hold != Hold::none)
            endHold(false);
        return false;
    });
}

void GlobalHotKey::takePresses()
{
    for (const X11EventReader::Event& event : m_reader->take())
        emit pressed(reinterpret_cast<const xcb_key_press_event_t*>(event.get())->time);
}

bool GlobalHotKey::readEvent(const xcb_generic_event_t& event)
{
    const uint8_t type = event.response_type & ~0x80;
    if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE)
        return readKey(reinterpret_cast<const xcb_key_press_event_t&>(event));
    if (type == XCB_FOCUS_IN || type == XCB_FOCUS_OUT) {
        // Focus notices share one layout. Those of the pointer's window, or of the focus moving to a
        // window inside, say nothing of the target having the keyboard.
        const auto& focus = reinterpret_cast<const xcb_focus_in_event_t&>(event);
        if (focus.event != m_target || focus.detail == XCB_NOTIFY_DETAIL_POINTER
            || focus.detail == XCB_NOTIFY_DETAIL_INFERIOR)
            return false;
        m_targetFocused = type == XCB_FOCUS_IN;
        handOverWhenFocused();
        return false;
    }
    if (type != XCB_CLIENT_MESSAGE)
        return false;
    const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
    if (message.window != m_noticeWindow || message.data.data32[1] != m_generation || m_hold == Hold::none)
        return false;
    if (message.data.data32[0] == frozen && m_hold == Hold::handingOver) {
        if (m_targetFocused) {
            endHold(true);
        } else {
            // The window lost the keyboard again before the freeze: the keys go on being kept.
            m_hold = Hold::holding;
            xcb_grab_keyboard(m_x->connection(), 0, m_x->root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                              XCB_GRAB_MODE_ASYNC);
            m_x->flush();
        }
    } else if (message.data.data32[0] == boundReached) {
        qCWarning(lcHotKey).noquote() << "The window the keys were held for did not take the focus within"
                                      << kHoldBound.count() << "ms; the keyboard is let go";
        endHold(true);
    }
    return false;
}

bool GlobalHotKey::readKey(const xcb_key_press_event_t& key)
{
    const bool press = (key.response_type & ~0x80) == XCB_KEY_PRESS;
    const uint16_t modifiers = key.state & ~(XCB_MOD_MASK_LOCK | m_numLockMask) & 0xff;
    if (key.detail == m_keyCode && !press && m_held) {
        // Only the release that ends a hold of the hot key is ours: a plain Space released while the
        // keys are held is the user's. The release of a hold may come without Control (the user let
        // go of Control first). A repeat sends a release and a press with the same time; a real
        // release is followed by nothing, or by a press at a later time.
        m_held = false;
        m_lastReleaseTime = key.time;
        return false;
    }
    if (key.detail == m_keyCode && press && modifiers == m_modifiers) {
        const bool repeat = m_held || (m_lastReleaseTime && key.time == m_lastReleaseTime);
        m_held = true;
        if (repeat) {
            // Each new activation of the passive grab froze the keyboard again.
            xcb_allow_events(m_x->connection(), XCB_ALLOW_ASYNC_KEYBOARD, XCB_CURRENT_TIME);
            m_x->flush();
            return false;
        }
        if (m_hold != Hold::none) {
            // Pressed again before the window took the focus: it closes, and what was typed for it
            // goes with it.
            endHold(false);
        } else if (m_holdOnPress) {
            startHold(key.time);
        } else {
            xcb_allow_events(m_x->connection(), XCB_ALLOW_ASYNC_KEYBOARD, XCB_CURRENT_TIME);
            m_x->flush();
        }
        return true;
    }
    if (m_hold != Hold::none)
        m_kept.push_back(key);
    return false;
}

void GlobalHotKey::startHold(xcb_timestamp_t time)
{
    xcb_connection_t* c = m_x->connection();
    // Taken while the key's own grab still holds the keyboard frozen, so no key slips past between
    // the two; the frozen keyboard goes on either way, held by this grab or, refused, as before.
    const xcb_grab_keyboard_cookie_t cookie =
        xcb_grab_keyboard(c, 0, m_x->root(), time, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    xcb_allow_events(c, XCB_ALLOW_ASYNC_KEYBOARD, XCB_CURRENT_TIME);
    m_x->flush();
    auto* reply = xcb_grab_keyboard_reply(c, cookie, nullptr);
    const uint8_t status = reply ? reply->status : uint8_t(XCB_GRAB_STATUS_NOT_VIEWABLE);
    std::free(reply);
    if (status != XCB_GRAB_STATUS_SUCCESS) {
        qCInfo(lcHotKey) << "The keyboard could not be held for the window the hot key opens (status" << status
                         << "); keys typed before it has the focus go where the focus is";
        return;
    }
    m_hold = Hold::holding;
    m_holding = true;
    m_kept.clear();
    m_target = XCB_NONE;
    m_targetFocused = false;
    m_handOverWanted = false;
    ++m_generation;
    setDeadline(std::chrono::steady_clock::now() + kHoldBound);
}

void GlobalHotKey::endHold(bool deliver)
{
    xcb_connection_t* c = m_x->connection();
    if (deliver && m_target != XCB_NONE) {
        // Sent to the window's own client as the server would have sent them, state and all: the
        // toolkit reads keys it is sent with the keyboard map and the modifiers each one carries.
        for (xcb_key_press_event_t key : m_kept) {
            key.event = m_target;
            key.child = XCB_NONE;
            key.same_screen = 1;
            xcb_send_event(c, 0, m_target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&key));
        }
    }
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    if (m_target != XCB_NONE) {
        const uint32_t none = 0;
        xcb_change_window_attributes(c, m_target, XCB_CW_EVENT_MASK, &none);
    }
    m_x->flush();
    m_kept.clear();
    m_target = XCB_NONE;
    m_targetFocused = false;
    m_handOverWanted = false;
    m_hold = Hold::none;
    m_holding = false;
    setDeadline(std::nullopt);
}

void GlobalHotKey::notice(Notice what, uint32_t generation) const
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = m_noticeWindow;
    message.type = XCB_ATOM_NONE;
    message.data.data32[0] = what;
    message.data.data32[1] = generation;
    xcb_send_event(m_x->connection(), 0, m_noticeWindow, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    m_x->flush();
}

void GlobalHotKey::setDeadline(std::optional<std::chrono::steady_clock::time_point> deadline)
{
    {
        const std::lock_guard lock(m_boundMutex);
        m_deadline = deadline;
        m_deadlineGeneration = m_generation;
    }
    m_boundChanged.notify_all();
}

void GlobalHotKey::watchBound()
{
    std::unique_lock lock(m_boundMutex);
    while (!m_stopBound) {
        if (!m_deadline) {
            m_boundChanged.wait(lock);
            continue;
        }
        if (std::chrono::steady_clock::now() < *m_deadline) {
            m_boundChanged.wait_until(lock, *m_deadline);
            continue;
        }
        // Told on the reading thread, in order with the keys: the GUI thread may be stuck.
        m_deadline.reset();
        const uint32_t generation = m_deadlineGeneration;
        lock.unlock();
        notice(boundReached, generation);
        lock.lock();
    }
}

} // namespace tessarine::platform

#include "moc_GlobalHotKey.cpp"
