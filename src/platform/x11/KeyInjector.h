#pragma once

#include <QList>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace tessarine::platform {

class X11Connection;

// A key combination as stored: the original platform's virtual key code (a position on the
// keyboard, not a character) and its four modifiers.
struct KeyCombination {
    quint16 keyCode = 0;
    bool command = false; // Super here
    bool shift = false;
    bool option = false; // Alt here
    bool control = false;

    bool operator==(const KeyCombination&) const = default;
};

// The stored key codes mapped to Linux input (evdev) codes by keyboard position, and back. The X11
// key code of an evdev code is that code plus 8 on every X server with the evdev or libinput driver.
std::optional<quint32> evdevForKeyCode(quint16 keyCode);
std::optional<quint16> keyCodeForEvdev(quint32 evdev);
// Every stored key code the table knows, ascending.
QList<quint16> mappedKeyCodes();
inline constexpr quint32 kX11KeycodeOffset = 8;

// Posts key combinations to whatever window has the keyboard focus.
class KeyInjector {
public:
    virtual ~KeyInjector() = default;
    // The program's shared instance: XTest on the display.
    static KeyInjector& shared();
    // Presses the modifiers, presses and releases the key, then releases the modifiers. False when
    // nothing could be posted (no X11 session, no XTest, a key the table lacks).
    virtual bool post(const KeyCombination& keys) = 0;
};

// Synthetic keys through the XTest extension. Missing pieces are logged once and leave post() false.
class XTestKeyInjector final : public KeyInjector {
public:
    // On Qt's own connection when the program runs on X11 (so the keys follow any request Qt sent
    // before, a popover's ungrab included), else on a connection of its own to $DISPLAY.
    XTestKeyInjector();
    // On a given connection (tests).
    explicit XTestKeyInjector(X11Connection* connection);
    ~XTestKeyInjector() override;

    bool isAvailable() const;
    bool post(const KeyCombination& keys) override;

private:
    std::unique_ptr<X11Connection> m_owned;
    X11Connection* m_connection = nullptr;
    mutable bool m_reported = false;
};

} // namespace tessarine::platform
