#pragma once

#include <QByteArray>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xinput.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace tessarine::platform {

// An xcb connection with its EWMH atoms interned. Either Qt's own connection (the program runs on the
// xcb platform) or one of our own to any display (event watching, tests).
class X11Connection {
public:
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    // Qt's connection, or null when the application does not run on X11 (offscreen, Wayland).
    static X11Connection* forApplication();
    // A new connection of our own; an empty name means $DISPLAY. Null when the display cannot be reached.
    static std::unique_ptr<X11Connection> open(const QByteArray& displayName = {});

    xcb_connection_t* connection() const { return m_connection; }
    xcb_ewmh_connection_t* ewmh() { return &m_ewmh; }
    xcb_window_t root() const { return m_root; }
    int screenNumber() const { return m_screenNumber; }
    // Interns an atom by name (answers are cached by the server, so repeated calls stay cheap).
    xcb_atom_t atom(const char* name) const;
    void flush() const { xcb_flush(m_connection); }
    // A compositing manager runs on this screen (it owns _NET_WM_CM_S<n>), so see-through parts of a
    // window show what lies beneath; without one they show black.
    bool compositorActive() const;
    // Asks for the XInput 2 raw events of `mask` (XCB_INPUT_XI_EVENT_MASK_RAW_...) on the root window,
    // where they come whoever has the focus or a grab: from every device (some come twice), or from the
    // devices that bring each once (see rawInputDevicesHeardOnce). The extension's opcode, which its
    // events carry; none without XInput 2 on the server.
    enum class RawCopies { any, onceEach };
    std::optional<uint8_t> selectRawInput(uint32_t mask, RawCopies copies = RawCopies::any);
    // The devices to ask for raw events so that each comes once. From XInput 2.1 on, the server sends a
    // raw event from the device that made it and again from the master device it drives; the masters
    // alone then hear everything, one copy each. Older servers send raw events from physical devices
    // only, so those ask every device. Known once selectRawInput has run.
    uint16_t rawInputDevicesHeardOnce() const
    {
        return m_rawFromMasters ? XCB_INPUT_DEVICE_ALL_MASTER : XCB_INPUT_DEVICE_ALL;
    }
    // Chooses the input extension's events of `device` (or XCB_INPUT_DEVICE_ALL...) on the root window;
    // a mask of 0 ends them. Not flushed.
    void selectInputEvents(uint16_t device, uint32_t mask) const;
    // A client that asks XKB for every change of the keyboard's state (Qt does) is also told of each
    // mouse button going down or up, since the buttons are part of that state: two notices, and two
    // wake-ups of its reading and main threads, for every click anywhere on the desktop. What a
    // toolkit reads of the state is the modifiers and the layout group; this connection is told of
    // changes of those only. Where the toolkit takes the held modifiers from each event it handles
    // (toolkitReadsHeldModifiersFromEvents), it is not told of them going down and up either: a
    // Control chord in another program then wakes nothing here, and only locks, latches and layout
    // changes are told. False without XKB on the server.
    bool limitKeyboardStateNotices() const;
    static bool toolkitReadsHeldModifiersFromEvents();
    // Qt asks for every change of a root window property, though it reads only the work area and the
    // window manager's list of supported hints; a window manager rewrites the stacking list and the
    // active window at every click, waking Qt's reading and main threads for nothing. Taken off, this
    // connection is told of the two it reads by tellRootPropertyChanged (its root event mask
    // otherwise stays as it was). True when the notices were on and are now off.
    bool stopRootPropertyNotices();
    // Turns the notices on again (after stopRootPropertyNotices).
    void restoreRootPropertyNotices();
    // Brings this connection a notice that the root property `atom` changed, without a round trip:
    // the notices are turned on for the moment the server sends it. Every other client that follows
    // the root's properties hears it too, as a notice sent by a client, and at worst reads the
    // property again.
    void tellRootPropertyChanged(xcb_atom_t atom) const;

private:
    X11Connection(xcb_connection_t* connection, int screenNumber, bool owned);

    xcb_connection_t* m_connection = nullptr;
    xcb_ewmh_connection_t m_ewmh{};
    xcb_window_t m_root = XCB_NONE;
    int m_screenNumber = 0;
    bool m_owned = false;
    bool m_ewmhReady = false;
    bool m_rawFromMasters = false;
    // The root event mask without property notices, while they are off.
    std::optional<uint32_t> m_rootEventsWithoutProperties;
};

} // namespace tessarine::platform
