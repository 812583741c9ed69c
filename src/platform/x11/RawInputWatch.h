#pragma once

#include <QByteArray>
#include <QObject>

#include <memory>
#include <set>
#include <vector>

#include <cstdint>

class QSocketNotifier;

namespace tessarine::platform {

class X11Connection;

// Sees what the user does anywhere on the desktop, as XInput 2 raw events on the root window over a
// connection of its own: it wakes only when the user types, clicks or moves the pointer (only for the
// kinds asked for), and never takes input away from anyone.
//  - copy gestures: a key pressed while Control is held (Control-C, Control-Insert, Control-Shift-C in
//    terminals) and a released mouse button (a "Copy" menu item);
//  - pointer motion: one notice per batch of motion events.
class RawInputWatch final : public QObject {
    Q_OBJECT
public:
    enum Kind { copyGestures = 1, pointerMotion = 2 };

    // An empty display name means $DISPLAY.
    explicit RawInputWatch(int kinds = copyGestures, const QByteArray& displayName = {}, QObject* parent = nullptr);
    ~RawInputWatch() override;

    // False without an X server or without XInput 2 there.
    bool isActive() const { return m_notifier != nullptr; }

signals:
    void keyCopyGesture();
    void pointerCopyGesture();
    void pointerMoved();

private:
    void readEvents();
    void readControlKeys();

    std::unique_ptr<X11Connection> m_x;
    QSocketNotifier* m_notifier = nullptr;
    uint8_t m_xinputOpcode = 0;
    std::vector<uint32_t> m_controlKeycodes;
    std::set<uint32_t> m_heldControlKeys;
};

} // namespace tessarine::platform
