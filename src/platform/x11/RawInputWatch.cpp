#include "platform/x11/RawInputWatch.h"

#include "platform/x11/X11Connection.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QScopeGuard>

#include <xcb/res.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>
// The XKB header names a member "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcX11)

namespace tessarine::platform {

namespace {

constexpr uint32_t kClickEvents = XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE;
// The pointer buttons whose state the server reports (Button1Mask to Button5Mask).
constexpr uint8_t kButtonsWithState = 5;

struct ReplyFree {
    void operator()(void* p) const { std::free(p); }
};

// The keysyms (X11/keysymdef.h) that matter to a copy gesture.
uint8_t roleOf(xcb_keysym_t sym, uint8_t copyKey, uint8_t letter, uint8_t pick, uint8_t navigate, uint8_t modifier,
               uint8_t cancel)
{
    switch (sym) {
    case 'c':
    case 'C':
    case 'x':
    case 'X':
        return copyKey | letter;
    case 0xff63: // Insert
    case 0xff9e: // KP_Insert
        return copyKey;
    case 0xff0d: // Return
    case 0xff8d: // KP_Enter
    case ' ':
    case 0xff80: // KP_Space
        return pick;
    case 0xff1b: // Escape
        return cancel;
    case 0xff09: // Tab
    case 0xfe20: // ISO_Left_Tab
    case 0xffc7: // F10, which moves to the menu bar
        return navigate;
    case 0xfe03: // ISO_Level3_Shift
    case 0xfe08: // ISO_Next_Group
    case 0xfe11: // ISO_Level5_Shift
    case 0xff7e: // Mode_switch
    case 0xff7f: // Num_Lock
        return modifier;
    default:
        break;
    }
    if ((sym >= 'a' && sym <= 'z') || (sym >= 'A' && sym <= 'Z'))
        return letter;
    if ((sym >= 0xff50 && sym <= 0xff58) || (sym >= 0xff95 && sym <= 0xff9c)) // arrows, Home, End, pages
        return navigate;
    if (sym >= 0xffe1 && sym <= 0xffee) // Shift, Control, Caps Lock, Meta, Alt, Super, Hyper
        return modifier;
    return 0;
}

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
    // A button pressed and released: a "Copy" menu item picked, also while the menu holds a grab.
    const std::optional<uint8_t> opcode = xkbVersion && xkbVersion->supported
                                              ? m_x->selectRawInput(kClickEvents, X11Connection::RawCopies::onceEach)
                                              : std::nullopt;
    if (!opcode) {
        qCInfo(lcX11) << "The X server lacks XInput 2 or XKB; copies made with the keyboard or a menu go unseen";
        return;
    }
    m_xinputOpcode = *opcode;
    m_xkbFirstEvent = xkb->first_event;
    m_clipboard = m_x->atom("CLIPBOARD");
    m_activeWindow = m_x->ewmh()->_NET_ACTIVE_WINDOW;
    readKeyboardMap();

    // Each change of the clipboard's owner, to hear input only while the owner can be reached by it.
    // (A request of an extension the server lacks would end the connection.)
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    const xcb_query_extension_reply_t* res = xcb_get_extension_data(c, &xcb_res_id);
    const bool hasXfixes = xfixes && xfixes->present;
    const bool hasRes = res && res->present;
    const auto xfixesVersion = hasXfixes
                                   ? xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION)
                                   : xcb_xfixes_query_version_cookie_t{};
    const auto resVersion = hasRes ? xcb_res_query_version(c, XCB_RES_MAJOR_VERSION, XCB_RES_MINOR_VERSION)
                                   : xcb_res_query_version_cookie_t{};
    const auto ownerCookie = xcb_get_selection_owner(c, m_clipboard);
    std::unique_ptr<xcb_xfixes_query_version_reply_t, ReplyFree> xfixesAnswer(
        hasXfixes ? xcb_xfixes_query_version_reply(c, xfixesVersion, nullptr) : nullptr);
    std::unique_ptr<xcb_res_query_version_reply_t, ReplyFree> resAnswer(
        hasRes ? xcb_res_query_version_reply(c, resVersion, nullptr) : nullptr);
    std::unique_ptr<xcb_get_selection_owner_reply_t, ReplyFree> owner(
        xcb_get_selection_owner_reply(c, ownerCookie, nullptr));
    m_canCountWindows = resAnswer != nullptr;
    m_owner = owner ? owner->owner : XCB_NONE;
    if (xfixesAnswer) {
        m_xfixesFirstEvent = xfixes->first_event;
        xcb_xfixes_select_selection_input(c, m_x->root(), m_clipboard,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                              | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                              | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    }
    // Before the reading thread starts, which owns this state from then on.
    hearInput(!m_xfixesFirstEvent || !owner || ownerWithinReach(owner->owner), XCB_CURRENT_TIME);
    m_x->flush();
    m_reader = std::make_unique<X11EventReader>(c, m_x->root(), "input watch",
                                                [this](const xcb_generic_event_t& event) { return keepEvent(event); });
    connect(m_reader.get(), &X11EventReader::connectionLost, this,
            [] { qCWarning(lcX11) << "Lost the connection to the X server; input on the desktop is no longer seen"; });
}

RawInputWatch::~RawInputWatch()
{
    // The reading thread ends before the connection it reads.
    m_reader.reset();
}

void RawInputWatch::readKeyboardMap()
{
    auto* c = m_x->connection();
    const xcb_setup_t* setup = xcb_get_setup(c);
    const uint8_t first = setup->min_keycode;
    const int count = int(setup->max_keycode) - first + 1;
    m_roles.fill(0);
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, ReplyFree> map(
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, first, uint8_t(count)), nullptr));
    if (!map || map->keysyms_per_keycode == 0)
        return;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    const int perKey = map->keysyms_per_keycode;
    const int length = xcb_get_keyboard_mapping_keysyms_length(map.get());
    for (int key = 0; key < count; ++key) {
        // The first group, plain and shifted: shortcuts keep to it whatever layout is in use.
        for (int column = 0; column < std::min(perKey, 2) && key * perKey + column < length; ++column)
            m_roles[size_t(first + key)] |=
                roleOf(syms[key * perKey + column], kCopyKey, kLetter, kPick, kNavigate, kModifier, kCancel);
    }
}

void RawInputWatch::updateKeyHearing(uint32_t time, bool askAgain)
{
    if (!m_x)
        return;
    const bool wanted = m_inputHeard.load() && (m_controlHeld || m_altHeld || m_inMenu);
    const auto hearKeys = [this](bool on) { selectRawEvents(on); };
    if (!wanted) {
        m_ownerAsked = false;
        if (m_keysHeard.load()) {
            hearKeys(false);
            m_x->flush();
            m_keysHeard = false;
        }
        return;
    }
    if (m_ownerAsked && !askAgain)
        return;
    m_ownerAsked = true;
    // A key pressed right after Control may have gone down before the server heard the wish; asked
    // after it, the server names the keys down now, and every later press comes as an event. Whether
    // the clipboard's owner has the active window is asked in the same round trip.
    auto* c = m_x->connection();
    hearKeys(true);
    const auto keymapCookie = xcb_query_keymap(c);
    const Question question = ask(false);
    std::unique_ptr<xcb_query_keymap_reply_t, ReplyFree> keymap(xcb_query_keymap_reply(c, keymapCookie, nullptr));
    ++m_questions;
    m_ownerActive = answer(question, true, false).key;
    m_ownerAskedAt = time;
    if (!m_ownerActive) {
        // Keys typed in another program's window make no copy the X server leaves unannounced: they
        // are not heard until a click may have made the owner's window the active one.
        hearKeys(false);
        m_x->flush();
        m_keysHeard = false;
        return;
    }
    m_keysHeard = true;
    if (!keymap)
        return;
    for (int key = 0; key < 256; ++key) {
        if (keymap->keys[key / 8] & (1 << (key % 8)))
            keyPressed(uint8_t(key), time);
    }
}

void RawInputWatch::selectRawEvents(bool keys)
{
    m_keysSelected = keys;
    uint32_t mask = 0;
    const bool still = m_stillIn != XCB_NONE;
    if (m_inputHeard.load()) {
        // While the pointer rests where the last left press in the owner's window landed, a press
        // lands there too: it is not heard, and the pointer's motion or its leaving the window ends
        // that rest.
        if (!still)
            mask = XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS;
        if (keys)
            mask |= XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS;
        if (m_hearRelease)
            mask |= XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE;
        if (m_hearMotion || still)
            mask |= XCB_INPUT_XI_EVENT_MASK_RAW_MOTION;
    }
    m_clicksHeard = m_inputHeard.load() && !still;
    m_x->selectInputEvents(m_x->rawInputDevicesHeardOnce(), mask);
}

void RawInputWatch::stayIn(xcb_window_t window)
{
    if (window == m_stillIn)
        return;
    auto* c = m_x->connection();
    // Another client's window (the window manager's frame): the events asked of it are this
    // connection's own, beside its owner's.
    if (m_stillIn != XCB_NONE) {
        const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(c, m_stillIn, XCB_CW_EVENT_MASK, &none);
    }
    if (window != XCB_NONE) {
        const uint32_t leaving = XCB_EVENT_MASK_LEAVE_WINDOW;
        xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &leaving);
    }
    const bool wasStill = m_stillIn != XCB_NONE;
    m_stillIn = window;
    if (wasStill != (window != XCB_NONE))
        selectRawEvents(m_keysSelected);
    m_x->flush();
}

void RawInputWatch::endRest()
{
    if (m_stillIn == XCB_NONE)
        return;
    stayIn(XCB_NONE);
    // A button held now went down unheard, in the owner's window: it is weighed as a press there, so
    // that a drag from it onto a menu item is still heard letting go.
    auto* c = m_x->connection();
    const auto cookie = xcb_query_pointer(c, m_x->root());
    std::unique_ptr<xcb_query_pointer_reply_t, ReplyFree> pointer(xcb_query_pointer_reply(c, cookie, nullptr));
    const auto counted = qScopeGuard([this] { ++m_questions; });
    // The wheel's buttons are held only for an instant, and pick nothing.
    constexpr uint16_t kAnyButton = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3;
    if (!pointer)
        return;
    if ((pointer->mask & kAnyButton) == 0) {
        // Let go already, where it went down.
        m_press = Press::none;
        hearUntilReleased(false, false);
        return;
    }
    // Still held: the press that began the rest, or one made during it.
    if (m_press != Press::none)
        return;
    m_press = Press::inOwner;
    m_pressAskedAt = cookie.sequence;
    m_movedWhilePressed = false;
    m_pressWeighed = true;
    ++m_clicks;
    hearUntilReleased(false, true);
}

void RawInputWatch::hearUntilReleased(bool release, bool motion)
{
    if (release == m_hearRelease && motion == m_hearMotion)
        return;
    m_hearRelease = release;
    m_hearMotion = motion;
    selectRawEvents(m_keysSelected);
    m_x->flush();
}

bool RawInputWatch::ownerWithinReach(xcb_window_t owner)
{
    // Without an owner, whoever copies takes the selection, and that is announced.
    if (owner == XCB_NONE)
        return false;
    if (!m_canCountWindows)
        return true;
    auto* c = m_x->connection();
    const auto resourcesCookie = xcb_res_query_client_resources(c, owner);
    const auto attributesCookie = xcb_get_window_attributes(c, owner);
    std::unique_ptr<xcb_res_query_client_resources_reply_t, ReplyFree> resources(
        xcb_res_query_client_resources_reply(c, resourcesCookie, nullptr));
    std::unique_ptr<xcb_get_window_attributes_reply_t, ReplyFree> attributes(
        xcb_get_window_attributes_reply(c, attributesCookie, nullptr));
    // Gone meanwhile: the change that follows is announced and asked about in turn.
    if (!resources || !attributes)
        return true;
    uint32_t windows = 0;
    for (auto it = xcb_res_query_client_resources_types_iterator(resources.get()); it.rem; xcb_res_type_next(&it)) {
        // The server names its resource types with atoms; a window's is the predefined WINDOW.
        if (it.data->resource_type == XCB_ATOM_WINDOW)
            windows += it.data->count;
    }
    // Clicks and keys go only to windows on screen (a grab needs one too).
    return windows > 1 || attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

void RawInputWatch::hearInput(bool on, uint32_t time)
{
    auto* c = m_x->connection();
    m_inputHeard = on;
    stayIn(XCB_NONE);
    // The modifiers' changes while input is heard; a new keyboard map, which moves the keys that
    // matter, always (it comes seldom). Only the modifiers, and nothing else the keyboard holds.
    xcb_xkb_select_events_details_t details{};
    details.affectState = XCB_XKB_STATE_PART_MODIFIER_STATE;
    details.stateDetails = XCB_XKB_STATE_PART_MODIFIER_STATE;
    const uint16_t keyboardChanges = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
    xcb_xkb_select_events_aux(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_STATE_NOTIFY | keyboardChanges,
                              on ? 0 : XCB_XKB_EVENT_TYPE_STATE_NOTIFY, keyboardChanges, 0, 0, &details);
    if (!on) {
        m_controlHeld = m_altHeld = m_copyKeyWithControl = false;
        m_altChord = AltChord::none;
        leaveMenu();
        m_ownerAsked = false;
        m_keysHeard = false;
        m_press = Press::none;
        m_hearRelease = m_hearMotion = false;
        selectRawEvents(false);
        m_x->flush();
        return;
    }
    selectRawEvents(false);
    std::unique_ptr<xcb_xkb_get_state_reply_t, ReplyFree> state(
        xcb_xkb_get_state_reply(c, xcb_xkb_get_state(c, XCB_XKB_ID_USE_CORE_KBD), nullptr));
    m_controlHeld = state && (state->mods & XCB_MOD_MASK_CONTROL);
    m_altHeld = state && (state->mods & XCB_MOD_MASK_1);
    m_ownerAsked = false;
    m_keysHeard = false;
    updateKeyHearing(time);
    m_x->flush();
}

bool RawInputWatch::keyPressed(uint8_t keycode, uint32_t time)
{
    const uint8_t role = m_roles[keycode];
    if (role & kModifier)
        return false;
    if (m_controlHeld) {
        if ((role & kCopyKey) && !m_copyKeyWithControl) {
            m_copyKeyWithControl = true;
            // Control held long before the key (another window may have been clicked meanwhile).
            if (time != XCB_CURRENT_TIME && time - m_ownerAskedAt > kOwnerAnswerMs)
                askAboutOwner(time);
            if (m_ownerActive)
                tellCopyChordKeyDown();
        }
        return false;
    }
    if (m_altHeld) {
        m_altChord = (role & kLetter) && m_altChord != AltChord::other ? AltChord::letters : AltChord::other;
        return false;
    }
    if (!m_inMenu)
        return false;
    if (role & (kPick | kLetter)) {
        leaveMenu();
        return true;
    }
    if (role & kNavigate)
        m_menuTime = time;
    else
        leaveMenu();
    return false;
}

void RawInputWatch::askAboutOwner(uint32_t time)
{
    ++m_questions;
    m_ownerActive = reachedClipboardOwner(true, false).key;
    m_ownerAskedAt = time;
}

RawInputWatch::Question RawInputWatch::ask(bool pointer)
{
    auto* c = m_x->connection();
    const xcb_window_t root = m_x->root();
    // Every question goes out before the first answer is read: one round trip.
    Question question;
    question.owner = xcb_get_selection_owner(c, m_clipboard);
    question.active = xcb_get_property(c, 0, root, m_activeWindow, XCB_ATOM_WINDOW, 0, 1);
    if (pointer)
        question.pointer = xcb_query_pointer(c, root);
    return question;
}

RawInputWatch::Reached RawInputWatch::answer(const Question& question, bool key, bool pointer)
{
    auto* c = m_x->connection();
    std::unique_ptr<xcb_get_selection_owner_reply_t, ReplyFree> owner(
        xcb_get_selection_owner_reply(c, question.owner, nullptr));
    std::unique_ptr<xcb_get_property_reply_t, ReplyFree> active(xcb_get_property_reply(c, question.active, nullptr));
    std::unique_ptr<xcb_query_pointer_reply_t, ReplyFree> under(
        question.pointer ? xcb_query_pointer_reply(c, *question.pointer, nullptr) : nullptr);
    const std::optional<uint16_t> buttons = under ? std::optional<uint16_t>(under->mask) : std::nullopt;
    const xcb_window_t child = under ? under->child : xcb_window_t(XCB_NONE);
    // No answer: better one read too many than a copy missed.
    if (!owner)
        return {key, pointer, false, buttons, child};
    // Without an owner, whoever copies takes the selection, and that is announced.
    if (owner->owner == XCB_NONE)
        return {false, false, false, buttons, child};
    // A client's windows carry the server's number for that client in the bits above the mask.
    const uint32_t mask = xcb_get_setup(c)->resource_id_mask;
    const auto owners = [&](xcb_window_t window) {
        return window != XCB_NONE && (window & ~mask) == (owner->owner & ~mask);
    };
    // Keys go to the active window. A click copies only through a menu item of the owner's, and a menu
    // is a window of the owner's that the window manager does not frame, over any program's window: a
    // click in the owner's own (framed) window lands in its text, which it copies only with a key or
    // from a menu.
    const bool ownerActive = active && active->format == 32 && xcb_get_property_value_length(active.get()) >= 4
                             && owners(*static_cast<const xcb_window_t*>(xcb_get_property_value(active.get())));
    return {key && ownerActive, pointer && under && owners(under->child), ownerActive, buttons, child};
}

bool RawInputWatch::keepEvent(const xcb_generic_event_t& event)
{
    const uint8_t type = event.response_type & ~0x80;
    if (type == m_xkbFirstEvent) {
        const auto& notice = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(event);
        if (notice.xkbType == XCB_XKB_MAP_NOTIFY || notice.xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY)
            readKeyboardMap();
        else if (notice.xkbType == XCB_XKB_STATE_NOTIFY)
            modifiersChanged(notice.mods & XCB_MOD_MASK_CONTROL, notice.mods & XCB_MOD_MASK_1, notice.time);
        return false;
    }
    if (m_xfixesFirstEvent != 0 && type == m_xfixesFirstEvent + XCB_XFIXES_SELECTION_NOTIFY) {
        const auto& notice = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
        // A program that takes the clipboard again while it holds it announces each copy that way, and
        // that announcement is heard: its input can tell nothing more until another program takes the
        // clipboard. Only one that keeps it (Tk) changes what it holds unannounced.
        const uint32_t mask = xcb_get_setup(m_x->connection())->resource_id_mask;
        m_ownerTakesAgain = notice.subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && notice.owner != XCB_NONE
                            && m_owner != XCB_NONE && (notice.owner & ~mask) == (m_owner & ~mask);
        m_owner = notice.owner;
        stayIn(XCB_NONE);
        const bool reachable = !m_ownerTakesAgain && ownerWithinReach(notice.owner);
        if (reachable != m_inputHeard.load())
            hearInput(reachable, notice.timestamp);
        return false;
    }
    if (type == XCB_LEAVE_NOTIFY) {
        // Into a window inside it (the program's own, from the frame's border) is no leaving; nor are
        // the crossings a grab of the window manager's, between the frame and the window it frames.
        const auto& notice = reinterpret_cast<const xcb_leave_notify_event_t&>(event);
        if (notice.event == m_stillIn && notice.detail != XCB_NOTIFY_DETAIL_INFERIOR)
            endRest();
        return false;
    }
    if (type != XCB_GE_GENERIC)
        return false;
    const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
    if (generic.extension != m_xinputOpcode)
        return false;
    // Each click or key comes once (the devices asked are those that send one copy of each). Counted
    // once handled, with what it asked of the server sent.
    const auto counted = qScopeGuard([this] { ++m_rawEvents; });
    if (generic.event_type == XCB_INPUT_RAW_KEY_PRESS) {
        const auto& press = reinterpret_cast<const xcb_input_raw_key_press_event_t&>(event);
        keyEvent(uint8_t(press.detail), press.time);
    } else if (generic.event_type == XCB_INPUT_RAW_BUTTON_PRESS || generic.event_type == XCB_INPUT_RAW_BUTTON_RELEASE) {
        // Wheel steps (buttons 4 to 7) pick nothing from a menu.
        const auto& button = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event);
        if (button.detail >= 4 && button.detail <= 7)
            return false;
        if (generic.event_type == XCB_INPUT_RAW_BUTTON_PRESS)
            pressed(uint8_t(button.detail), button.time);
        else
            clicked(button.full_sequence);
    } else if (generic.event_type == XCB_INPUT_RAW_MOTION) {
        moved();
    }
    return false;
}

void RawInputWatch::modifiersChanged(bool control, bool alt, uint32_t time)
{
    endRest();
    if (control && !m_controlHeld)
        m_copyKeyWithControl = false;
    // A chord with Control ends when Control is let go; by then the program has made its copy.
    if (!control && m_controlHeld && m_copyKeyWithControl && m_ownerActive)
        tellKeyCopyGesture(true);
    if (alt && !m_altHeld)
        m_altChord = AltChord::none;
    // Alt tapped, or held with a letter, opens a menu; Alt-Tab and the like do not. Only a menu of the
    // clipboard's owner matters, and only then were the keys with Alt heard.
    if (!alt && m_altHeld && !control && m_altChord != AltChord::other && m_keysHeard.load()) {
        m_inMenu = true;
        m_menuTime = time;
    }
    m_controlHeld = control;
    m_altHeld = alt;
    updateKeyHearing(time);
}

void RawInputWatch::keyEvent(uint8_t keycode, uint32_t time)
{
    endRest();
    // A menu left alone that long has been closed some other way; the key is typing.
    if (m_inMenu && time - m_menuTime > kMenuIdleMs)
        leaveMenu();
    const bool picked = keyPressed(keycode, time);
    updateKeyHearing(time);
    if (picked) {
        ++m_questions;
        if (reachedClipboardOwner(true, false).key)
            tellKeyCopyGesture(false);
    }
}

void RawInputWatch::pressed(uint8_t button, uint32_t time)
{
    // A click while a menu may be open ends the menu.
    if (m_inMenu) {
        leaveMenu();
        updateKeyHearing(time);
    }
    // What follows the press is heard only while it can still tell a copy: the release of a press on
    // the owner's menu, and the pointer moving from its window towards a menu it opened. Both are
    // asked for once the answer says where the press was, so a quick click elsewhere or in the owner's
    // text brings no release to read.
    m_movedWhilePressed = false;
    m_pressWeighed = false;
    if (button == 1 && m_stillIn != XCB_NONE && !m_ownerAsked) {
        // Where the last left press landed in the owner's window: the answer would be the same.
        m_press = Press::inOwner;
        ++m_clicks;
        m_pressWeighed = true;
        hearUntilReleased(false, true);
        return;
    }
    stayIn(XCB_NONE);
    // Asked as the button goes down, when a menu clicked is surely still on screen: one that closes on
    // the release may be gone by the time a question about the release arrives.
    const Question question = ask(true);
    m_pressAskedAt = question.pointer->sequence;
    const Reached reached = answer(question, true, true);
    // Counted once what the answer decided has gone to the server.
    const auto counted = qScopeGuard([this] { ++m_questions; });
    m_press = reached.pointer ? Press::onOwnersMenu : reached.ownerActive ? Press::inOwner : Press::elsewhere;
    const bool stillDown =
        !reached.buttons || button > kButtonsWithState || (*reached.buttons & (1u << (7 + button))) != 0;
    if (m_press == Press::elsewhere || !stillDown) {
        // Pressed in another program's window, nothing the release lands on was opened by the owner;
        // released already, it was where the answer looked. The click is weighed now, and its release,
        // should it still come, is passed over.
        const bool copies = std::exchange(m_press, Press::none) == Press::onOwnersMenu;
        hearUntilReleased(false, false);
        ++m_clicks;
        if (copies)
            tellPointerCopyGesture();
    } else if (m_press == Press::onOwnersMenu) {
        // On the owner's menu the release alone matters, wherever it lands. One that came before the
        // server heard it is wanted shows in the buttons held after that: the item was picked then.
        hearUntilReleased(true, false);
        auto* c = m_x->connection();
        std::unique_ptr<xcb_query_pointer_reply_t, ReplyFree> after(
            xcb_query_pointer_reply(c, xcb_query_pointer(c, m_x->root()), nullptr));
        if (!after || button > kButtonsWithState || (after->mask & (1u << (7 + button))) == 0) {
            m_press = Press::none;
            hearUntilReleased(false, false);
            ++m_clicks;
            tellPointerCopyGesture();
        }
    } else {
        // In the owner's window a release where the button went down copies nothing: only one after
        // the pointer moved (onto a menu the press opened) may. So the click is weighed now, and its
        // release is heard only from the pointer's first move on: a click in the owner's text wakes
        // the watch with its press and the question's answer alone.
        ++m_clicks;
        m_pressWeighed = true;
        hearUntilReleased(false, true);
    }
    // Its window, not a menu of its own (a double click, a click after a pause), and the next left
    // press lands there too unless the pointer moves or leaves the window, which is heard.
    if (button == 1 && !m_ownerAsked && reached.ownerActive && !reached.pointer)
        stayIn(reached.under);
    // With Control or Alt held, the click may have made the owner's window the active one, or another.
    if (m_ownerAsked && reached.key != m_ownerActive)
        updateKeyHearing(time, true);
}

void RawInputWatch::moved()
{
    endRest();
    // One motion is enough to know the button is not let go where it went down, and the release is
    // heard from now on. The move may come after a release that was not heard: the release then
    // awaited comes with the next click, whose press starts afresh. A drag from the window onto a menu
    // item takes a hand far longer than this request takes to reach the server.
    if (m_press == Press::inOwner) {
        m_movedWhilePressed = true;
        hearUntilReleased(true, false);
        return;
    }
    hearUntilReleased(m_hearRelease, false);
}

void RawInputWatch::clicked(uint32_t sequence)
{
    // Weighed when it went down.
    if (m_press == Press::none)
        return;
    stayIn(XCB_NONE);
    if (!std::exchange(m_pressWeighed, false))
        ++m_clicks;
    const Press press = std::exchange(m_press, Press::none);
    hearUntilReleased(false, false);
    // Pressed in the owner's window, released on a menu of its own: dragged from its menu bar to an
    // item. No toolkit takes an item from a menu the press opened at a release where the press was:
    // the pointer has to move onto it, so only a pointer that moved meanwhile is asked about again.
    // An event carries the number of the last request the server
    // had handled when it made the event: a release made before the press's question was handled is
    // where that answer already looked.
    bool copies = press == Press::onOwnersMenu;
    const bool releasedAfterAsking = static_cast<int32_t>(sequence - m_pressAskedAt) >= 0;
    if (press == Press::inOwner && m_movedWhilePressed && releasedAfterAsking) {
        ++m_questions;
        copies = reachedClipboardOwner(false, true).pointer;
    }
    if (copies)
        tellPointerCopyGesture();
}

void RawInputWatch::tellKeyCopyGesture(bool chord)
{
    QMetaObject::invokeMethod(
        this,
        [this, chord] {
            ++m_mainThreadBatches;
            emit keyCopyGesture(chord);
        },
        Qt::QueuedConnection);
}

void RawInputWatch::tellCopyChordKeyDown()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            ++m_mainThreadBatches;
            emit copyChordKeyDown();
        },
        Qt::QueuedConnection);
}

void RawInputWatch::tellPointerCopyGesture()
{
    // One notice for the clicks read before the main thread hears of the first: each would read the
    // same clipboard.
    if (m_pointerCopies.fetch_add(1) > 0)
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            ++m_mainThreadBatches;
            if (m_pointerCopies.exchange(0) > 0)
                emit pointerCopyGesture();
        },
        Qt::QueuedConnection);
}

} // namespace tessarine::platform

#include "moc_RawInputWatch.cpp"
