#pragma once

#include <QObject>
#include <QString>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tessarine::platform {

class X11Connection;
class X11EventReader;

// A Space combination for the whole desktop (Control-Space for the palette, Control-Alt-Space for the
// strip): a passive grab on the root window, in every combination of NumLock and CapsLock, so either
// lock leaves it working while any other modifier does not match. Held keys repeat as presses on X11;
// only the first press of each hold counts. Without X11, or when another client holds the grab,
// registration fails and says so in the log, naming the command line that does the same.
//
// The grab lives on a connection of its own, read on a thread of its own, so that what happens at the
// key's press does not wait for the GUI thread. Asked to (setHoldKeysOnPress), a press also takes the
// whole keyboard there, before the server lets a further key through: what the user types while the
// window the key opens is still on its way to the focus is kept, in order, and handed to that window
// once it has the focus (handOverHeldKeys), as the key events the server would have sent it.
class GlobalHotKey : public QObject {
    Q_OBJECT
public:
    // The longest the keyboard stays held, whatever the GUI thread is doing: the keys kept then go to
    // the window named by holdKeysFor (or nowhere), and the user has the keyboard back.
    static constexpr std::chrono::milliseconds kHoldBound{3000};

    explicit GlobalHotKey(QObject* parent = nullptr);
    ~GlobalHotKey() override;

    // Space with `modifiers` (Control, Alt, Shift, Meta). `name` ("Control-Space") and `instead` (the
    // command a user can bind in the desktop's settings when the grab fails) are for the log.
    bool registerSpace(Qt::KeyboardModifiers modifiers, const QString& name, const QString& instead);
    bool registerControlSpace();
    void unregister();
    bool isRegistered() const { return m_registered; }

    // Whether the next press holds the keyboard until handOverHeldKeys or letGoOfHeldKeys.
    void setHoldKeysOnPress(bool hold) { m_holdOnPress = hold; }
    // The X window the keys held since the last press are for; they go there at the latest when the
    // hold's bound is reached.
    void holdKeysFor(quint32 window);
    // That window's field has the focus: the keys held go to it, in order, ahead of any typed after,
    // once the server has given it the keyboard too.
    void handOverHeldKeys();
    // The window is not coming (the palette failed to open, or closed): the keys held are dropped.
    void letGoOfHeldKeys();
    // Whether the keyboard is held now (the reading thread's view, for tests and the log).
    bool isHoldingKeys() const { return m_holding; }

signals:
    // The key's X server time, for taking focus with it.
    void pressed(quint32 time);

private:
    enum class Hold { none, holding, handingOver };
    enum Notice : uint32_t { frozen = 1, boundReached = 2 };

    QList<uint16_t> grabModifiers() const;
    // On the reading thread: true keeps the event for the GUI thread (a press of the hot key).
    bool readEvent(const xcb_generic_event_t& event);
    bool readKey(const xcb_key_press_event_t& key);
    void startHold(xcb_timestamp_t time);
    // Sends the keys kept to the target window (when there is one) and lets go of the keyboard.
    void endHold(bool deliver);
    // Begins handing the keys over once the GUI thread has asked and the server gives the target the
    // keyboard, whichever comes last.
    void handOverWhenFocused();
    void notice(Notice what, uint32_t generation) const;
    void watchBound();
    void setDeadline(std::optional<std::chrono::steady_clock::time_point> deadline);
    void takePresses();

    std::unique_ptr<X11Connection> m_x;
    std::unique_ptr<X11EventReader> m_reader;
    // A window of the hot key's connection, where it sends itself notices that arrive in order with
    // the key events.
    xcb_window_t m_noticeWindow = XCB_NONE;
    uint8_t m_keyCode = 0;
    uint16_t m_modifiers = 0;
    uint16_t m_numLockMask = 0;
    bool m_registered = false;
    std::atomic_bool m_holdOnPress{false};
    std::atomic_bool m_holding{false};

    // The reading thread's own.
    bool m_held = false;
    xcb_timestamp_t m_lastReleaseTime = 0;
    Hold m_hold = Hold::none;
    uint32_t m_generation = 0;
    std::vector<xcb_key_press_event_t> m_kept;
    xcb_window_t m_target = XCB_NONE;
    bool m_targetFocused = false;
    bool m_handOverWanted = false;

    // The thread that ends a hold at its bound, and the deadline it waits for.
    std::thread m_boundThread;
    std::mutex m_boundMutex;
    std::condition_variable m_boundChanged;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    uint32_t m_deadlineGeneration = 0;
    bool m_stopBound = false;
};

} // namespace tessarine::platform
