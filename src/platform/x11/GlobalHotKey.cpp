#include "platform/x11/GlobalHotKey.h"

#include "platform/x11/X11Connection.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <xcb/xcb.h>

#include <cstdlib>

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

GlobalHotKey::GlobalHotKey(X11Connection* connection, QObject* parent)
    : QObject(parent), m_connection(connection ? connection : X11Connection::forApplication())
{
}

GlobalHotKey::~GlobalHotKey()
{
    unregister();
    if (m_filterInstalled && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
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
    if (!m_connection) {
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
    xcb_connection_t* c = m_connection->connection();
    m_keyCode = keyCodeFor(c, kSpaceKeysym);
    m_numLockMask = numLockMaskFor(c, keyCodeFor(c, kNumLockKeysym));
    if (!m_keyCode) {
        qCWarning(lcHotKey).noquote() << "The keyboard has no Space key;" << name << "is not registered";
        return false;
    }
    QList<xcb_void_cookie_t> cookies;
    for (const uint16_t variant : grabModifiers()) {
        cookies.append(xcb_grab_key_checked(c, 1, m_connection->root(), variant, m_keyCode, XCB_GRAB_MODE_ASYNC,
                                            XCB_GRAB_MODE_ASYNC));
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
            xcb_ungrab_key(c, m_keyCode, m_connection->root(), variant);
        m_connection->flush();
        qCWarning(lcHotKey).noquote() << name << "is taken by another program (an input method, say); bind"
                                      << ('"' + instead + '"') << "to a shortcut in the desktop's settings instead";
        return false;
    }
    m_connection->flush();
    if (!m_filterInstalled && QCoreApplication::instance()) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_filterInstalled = true;
    }
    m_registered = true;
    return true;
}

void GlobalHotKey::unregister()
{
    if (!m_registered || !m_connection)
        return;
    for (const uint16_t modifiers : grabModifiers())
        xcb_ungrab_key(m_connection->connection(), m_keyCode, m_connection->root(), modifiers);
    m_connection->flush();
    m_registered = false;
    m_held = false;
}

bool GlobalHotKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (!m_registered || eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    // The grab reports owner events: while one of our own windows has the focus (the palette, just
    // after it opened) the key comes reported to that window instead of the root. Missing the release
    // there would leave the key counted as held and swallow the next press as a repeat.
    if (key->detail != m_keyCode)
        return false;
    const uint16_t modifiers = key->state & ~(XCB_MOD_MASK_LOCK | m_numLockMask) & 0xff;
    if (type == XCB_KEY_RELEASE) {
        // Only the release that ends a hold of the hot key is ours: a plain Space released in one of
        // our windows must reach it, or no check box and no button would ever take Space. The release
        // of a hold may come without Control (the user let go of Control first).
        if (!m_held)
            return false;
        // A repeat sends a release and a press with the same time; a real release is followed by
        // nothing, or by a press at a later time.
        m_held = false;
        m_lastReleaseTime = key->time;
        return true;
    }
    if (modifiers != m_modifiers)
        return false;
    const bool repeat = m_held || (m_lastReleaseTime && key->time == m_lastReleaseTime);
    m_held = true;
    if (!repeat)
        emit pressed(key->time);
    return true;
}

} // namespace tessarine::platform

#include "moc_GlobalHotKey.cpp"
