#pragma once

#include <QByteArray>
#include <QObject>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include <cstdint>

#include "platform/x11/X11EventReader.h"

namespace tessarine::platform {

class X11Connection;

// Sees copy gestures anywhere on the desktop, over a connection of its own, and never takes input
// away from anyone. A program that keeps the clipboard (Tk programs) replaces what it holds without
// taking the selection again, so the X server announces nothing; these gestures are the only sign:
//  - a copy chord with Control (C, X or Insert; Shift may join, as terminals want), told when Control
//    is let go; Control with any other key (a word jump, Select All) is no copy;
//  - a menu item picked with the keyboard: Alt tapped alone or with a letter opens a program's menu,
//    and Return, Space or a letter then picks an item;
//  - a click on a menu of that program's (a "Copy" menu item), as XInput 2 raw events; a click in its
//    own window lands in its text and copies nothing.
// The keyboard's modifiers come as XKB state notices, which the server sends only when a modifier
// changes, so typing wakes nothing; which keys are pressed is heard only while Control or Alt is held
// and while a menu opened from the keyboard may be open.
// A copy that leaves the selection with its owner can only be made by the owner itself: any other
// program that copies takes the selection, which the X server announces. So a gesture is told only
// when it reached the program that keeps the clipboard: for a key, its window is the active one; for a
// click, it landed on a menu of that program's (a window of its own that the window manager does not
// frame), asked as the button goes down, and again on the release only when it went down in the
// owner's window and the pointer moved before it was let go (a drag from its menu bar; motion as the
// device reports it, so a pointer a program warps onto an item is not seen moving). Presses alone
// are heard: a release only while a button pressed on the owner's menu is down, or once the pointer
// moved after a press in its window; the pointer's motion, until it first moves, after a press in its
// window. A click in its text costs one question and wakes the watch twice: its press, the answer.
// Clicks that follow it with the pointer still in the same window (not moved, not left: a menu mapped
// under the pointer or a warp out of the window is a leaving the server tells) land where that answer
// looked, and are not heard at all; double clicks are such. The pointer's first move or its leaving
// ends that rest with one question, whether a button is held: one pressed meanwhile is weighed then,
// as a press in the owner's window.
// Most programs take the clipboard again for every copy, which the X server announces: once the owner
// is seen doing so, nothing is heard until the clipboard changes hands.
// Clicks and chords in a terminal while another program keeps the clipboard read nothing. Whether the
// owner's window is the active one is asked as Control or Alt goes down, in the round trip that asks
// which keys are down then; keys are heard only when it is, and the answer holds for a copy key that
// follows within a second. A click while Control or Alt is held asks again.
// Nothing at all is heard while the clipboard has no owner or its owner has no window a click or a key
// could reach: a program such as xclip holds the selection with one window that is never mapped, and
// input goes only to windows on screen. Whether it has others is asked of the server (the X-Resource
// extension counts a client's windows) each time the selection changes hands; a program that makes more
// windows later is asked about at the next change.
// Events are read and weighed on a thread of the watch's own, questions to the X server and all: the
// main thread is woken only to be told of a gesture that may have copied.
class RawInputWatch final : public QObject {
    Q_OBJECT
public:
    // An empty display name means $DISPLAY.
    explicit RawInputWatch(const QByteArray& displayName = {}, QObject* parent = nullptr);
    ~RawInputWatch() override;

    // False without an X server or without XKB and XInput 2 there.
    bool isActive() const { return m_reader != nullptr; }
    // Keys pressed now are heard (Control or Alt is held, or a menu may be open, in a window of the
    // program that keeps the clipboard).
    bool hearsKeys() const { return m_keysHeard.load(); }
    // Clicks and the keyboard's modifiers are heard: the clipboard's owner has a window they could reach.
    bool hearsInput() const { return m_inputHeard.load(); }
    // Presses are heard: input is, and the pointer does not rest where the last left press in the
    // owner's window landed.
    bool hearsClicks() const { return m_clicksHeard.load(); }

    // What the watch has heard and asked since it started: the input extension's events its reading
    // thread took in, clicks weighed (wheel steps left out), the questions to the X server
    // whether a gesture reached the clipboard's owner, and the times the main thread was woken to be
    // told of a gesture.
    struct Counts {
        int inputEvents = 0;
        int clicks = 0;
        int questions = 0;
        int mainThreadBatches = 0;
    };
    Counts counts() const { return {m_rawEvents.load(), m_clicks.load(), m_questions.load(), m_mainThreadBatches}; }

    // How long a menu opened from the keyboard is taken to stay open without a key pressed.
    static constexpr uint32_t kMenuIdleMs = 10000;
    // How long the answer whether the clipboard's owner is the active window, asked as Control goes
    // down, holds for the copy key of that chord.
    static constexpr uint32_t kOwnerAnswerMs = 1000;

signals:
    // `chord`: made with Control and a copy key (else an item picked from a menu).
    void keyCopyGesture(bool chord);
    void pointerCopyGesture();
    // A copy key went down with Control held: a program that takes the clipboard for the copy has done
    // so by the time the chord ends, so a change of owner after this is that copy.
    void copyChordKeyDown();

private:
    enum KeyRole : uint8_t {
        kCopyKey = 1,   // with Control: copy or cut
        kLetter = 2,    // a menu's mnemonic
        kPick = 4,      // picks the highlighted menu item
        kNavigate = 8,  // moves within menus
        kModifier = 16, // changes no menu
        kCancel = 32,   // closes a menu
    };
    // Everything below runs on the reading thread (and in the constructor, before it starts). Always
    // false: no event is kept for the main thread, which is told of gestures instead.
    bool keepEvent(const xcb_generic_event_t& event);
    void modifiersChanged(bool control, bool alt, uint32_t time);
    void keyEvent(uint8_t keycode, uint32_t time);
    void pressed(uint8_t button, uint32_t time);
    // The pointer moved after a button was pressed in the owner's window.
    void moved();
    // `sequence`: the release event's (widened) sequence number.
    void clicked(uint32_t sequence);
    void readKeyboardMap();
    // Whether a click or a key can reach the program that owns the clipboard through `owner`.
    bool ownerWithinReach(xcb_window_t owner);
    // Hears clicks and the modifiers (the keys follow from them), or nothing at all.
    void hearInput(bool on, uint32_t time);
    void selectRawEvents(bool keys);
    // Hears the release of the button pressed, and the pointer's motion until then.
    void hearUntilReleased(bool release, bool motion);
    // Remembers where a left press in the owner's window landed (XCB_NONE forgets it); presses are not
    // heard while it is remembered.
    void stayIn(xcb_window_t window);
    // The pointer moved or left, or the keyboard was used, while it rested: presses are heard again,
    // and a button held then is weighed as pressed in the owner's window.
    void endRest();
    // Hears keys while they can make a copy: Control or Alt held, or a menu open, in a window of the
    // clipboard's owner. Asked once as the first goes down (the keys already down then count as
    // pressed), and again when `askAgain`.
    void updateKeyHearing(uint32_t time, bool askAgain = false);
    // True when the key makes a copy gesture.
    bool keyPressed(uint8_t keycode, uint32_t time);
    void leaveMenu() { m_inMenu = false; }
    // Whether the program that keeps the clipboard may have received a key gesture or a click (see
    // above). The questions go out with ask(), the answers are read with answer(): one round trip with
    // whatever else is asked meanwhile.
    struct Reached {
        bool key = false;
        bool pointer = false;
        bool ownerActive = false;
        // The pointer's buttons held when the pointer was asked about, as the server's state bits.
        std::optional<uint16_t> buttons;
        // The window on the desktop (a frame, a menu) the pointer was over, when asked.
        xcb_window_t under = XCB_NONE;
    };
    struct Question {
        xcb_get_selection_owner_cookie_t owner{};
        xcb_get_property_cookie_t active{};
        std::optional<xcb_query_pointer_cookie_t> pointer;
    };
    Question ask(bool pointer);
    Reached answer(const Question& question, bool key, bool pointer);
    Reached reachedClipboardOwner(bool key, bool pointer) { return answer(ask(pointer), key, pointer); }
    void askAboutOwner(uint32_t time);
    // Queued to the main thread.
    void tellKeyCopyGesture(bool chord);
    void tellCopyChordKeyDown();
    void tellPointerCopyGesture();

    std::unique_ptr<X11Connection> m_x;
    // Declared after the connection, which it reads until it ends.
    std::unique_ptr<X11EventReader> m_reader;
    uint8_t m_xinputOpcode = 0;
    uint8_t m_xkbFirstEvent = 0;
    // None without XFixes: the owner's changes are not followed, and input is always heard.
    uint8_t m_xfixesFirstEvent = 0;
    // The X-Resource extension tells how many windows a client has.
    bool m_canCountWindows = false;
    uint32_t m_clipboard = 0; // atoms
    uint32_t m_activeWindow = 0;
    std::array<uint8_t, 256> m_roles{};
    std::atomic_bool m_keysHeard{false};
    std::atomic_bool m_inputHeard{false};
    std::atomic_bool m_clicksHeard{false};
    bool m_controlHeld = false;
    bool m_copyKeyWithControl = false;
    bool m_altHeld = false;
    // While Alt is held: no key yet, only letters, or something else (Alt-Tab).
    enum class AltChord { none, letters, other } m_altChord = AltChord::none;
    bool m_inMenu = false;
    // The server's time of the last key that kept a menu open.
    uint32_t m_menuTime = 0;
    // Whether the program that keeps the clipboard has the active window, and the server's time when
    // that was asked.
    bool m_ownerActive = false;
    uint32_t m_ownerAskedAt = 0;
    // Asked since Control, Alt or a menu was last taken up.
    bool m_ownerAsked = false;
    // The clipboard's owner as last announced, and whether it took the clipboard again while holding it.
    uint32_t m_owner = 0;
    bool m_ownerTakesAgain = false;
    // Where the button of the click under way went down.
    enum class Press { none, elsewhere, inOwner, onOwnersMenu } m_press = Press::none;
    // The request number of the pointer question asked as that button went down.
    uint32_t m_pressAskedAt = 0;
    // Heard on top of presses: keys, the release of the button down, the pointer's motion until then.
    bool m_keysSelected = false;
    bool m_hearRelease = false;
    bool m_hearMotion = false;
    // The pointer moved after a press in the owner's window.
    bool m_movedWhilePressed = false;
    // The window the last left press in the owner's window landed in, while the next one surely lands
    // there too: the pointer has neither moved nor left it, and no key or modifier came between. Its
    // leaving and the pointer's motion are heard meanwhile, presses not.
    xcb_window_t m_stillIn = XCB_NONE;
    // The click under way was counted as its button went down.
    bool m_pressWeighed = false;
    // Clicks found to reach the clipboard's owner, not yet told.
    std::atomic_int m_pointerCopies{0};
    std::atomic_int m_rawEvents{0};
    std::atomic_int m_clicks{0};
    std::atomic_int m_questions{0};
    int m_mainThreadBatches = 0;
};

} // namespace tessarine::platform
