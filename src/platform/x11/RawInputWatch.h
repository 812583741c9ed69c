#pragma once

#include <QByteArray>
#include <QObject>

#include <memory>

#include <cstdint>

class QSocketNotifier;

namespace tessarine::platform {

class X11Connection;

// Sees copy gestures anywhere on the desktop, over a connection of its own, and never takes input
// away from anyone:
//  - a chord with Control (Control-C, Control-Insert, Control-Shift-C in terminals), told when Control
//    is let go: the keyboard's modifiers come as XKB state notices, which the server sends only when
//    a modifier changes, so typing wakes nothing;
//  - a released mouse button (a "Copy" menu item), as an XInput 2 raw event.
class RawInputWatch final : public QObject {
    Q_OBJECT
public:
    // An empty display name means $DISPLAY.
    explicit RawInputWatch(const QByteArray& displayName = {}, QObject* parent = nullptr);
    ~RawInputWatch() override;

    // False without an X server or without XKB and XInput 2 there.
    bool isActive() const { return m_notifier != nullptr; }

signals:
    void keyCopyGesture();
    void pointerCopyGesture();

private:
    void readEvents();

    std::unique_ptr<X11Connection> m_x;
    QSocketNotifier* m_notifier = nullptr;
    uint8_t m_xinputOpcode = 0;
    uint8_t m_xkbFirstEvent = 0;
    bool m_controlHeld = false;
};

} // namespace tessarine::platform
