#pragma once

#include "platform/x11/WindowSystem.h"
#include "strip/StripItemActions.h"

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>

class QKeyEvent;
class QWidget;

namespace tessarine::platform {
class ClickCatcher;
class GlobalHotKey;
} // namespace tessarine::platform

namespace tessarine::strip {

class StripPanelController;

// The strip's keyboard mode, as a desktop panel has one. Control-Alt-Space (or the tray menu, or
// `tessarine --focus-strip`) gives the keyboard to the strip: the arrows, Tab, Home and End move a
// ring between its items (and between the controls of an item made of several, such as the quick
// controls or the video remote), Return, Enter or Space press the ring's item (opening its popover, whose
// controls then take the keys until it closes), the menu key or Shift-F10 opens the item's menu, and
// Escape gives the keyboard back. The user's window stays the active window all along: the strip only
// holds the keyboard, so Escape, a click anywhere, or another window coming forward ends the mode and
// the keys go where they went before.
class StripKeyboardFocus : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    static constexpr Qt::KeyboardModifiers kHotKeyModifiers = Qt::ControlModifier | Qt::AltModifier;
    // How long the keyboard is asked for while another program still holds it (the menu or the
    // shortcut that asked, until its key is released).
    static constexpr int kGrabRetryMs = 50;
    static constexpr int kGrabPatienceMs = 1500;

    // `windows` may be null (tests without a desktop): the mode then does not end when another window
    // comes forward.
    StripKeyboardFocus(StripPanelController& controller, platform::WindowSystem* windows, QObject* parent = nullptr);
    ~StripKeyboardFocus() override;

    // Control-Alt-Space. False (logged) when the grab fails: --focus-strip then stays the way in.
    bool registerHotKey();
    void unregisterHotKey();
    bool isHotKeyRegistered() const;

    // Gives the keyboard to the strip, with the ring on its first item (or the one it was on last).
    // While the mode is on, it ends it instead.
    void toggle();
    void enter();
    void leave();
    bool isActive() const { return m_active; }
    // While the mode starts: the keyboard is asked for again until another program lets it go.
    bool isEntering() const { return m_grabTimer.isActive(); }

    // The item the ring is on (an item, or the overflow item); null while the mode is off.
    QWidget* currentItem() const;
    // Where the ring is: a whole item (no widget), or one control of an item made of several.
    StripItemControl currentControl() const;
    // Presses the ring's item (the left button opens its popover, the right one its menu).
    void pressCurrent(Qt::MouseButton button = Qt::LeftButton);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void activeChanged(bool active);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One place the ring can be: a whole item, or one of its controls.
    struct Stop {
        QWidget* item = nullptr;
        StripItemControl control;
    };
    QList<Stop> stops() const;
    int indexOfCurrent(const QList<Stop>& all) const;
    void tryGrab();
    bool grabKeyboard();
    void releaseKeyboard();
    void handleKey(QKeyEvent* event);
    void moveTo(int index);
    void moveBy(int step);
    void showRing(bool shown);
    void contentRebuilt();
    void popupClosed();
    void focusFirstControl(QWidget* popup);
    void removeNativeFilter();

    StripPanelController& m_controller;
    platform::WindowSystem* m_windows;
    std::unique_ptr<platform::GlobalHotKey> m_hotKey;
    std::unique_ptr<platform::ClickCatcher> m_catcher;
    QTimer m_grabTimer;
    int m_grabAttempts = 0;
    bool m_active = false;
    bool m_grabbed = false;
    // A popover or menu that a press opened holds the keyboard; the mode waits for it to close.
    bool m_popupOpen = false;
    bool m_pressedInPopup = false;
    bool m_pressing = false;
    bool m_nativeFilterInstalled = false;
    quintptr m_panelWindow = 0;
    QPointer<QWidget> m_current;
    QPointer<QWidget> m_currentControl;
    int m_currentPainted = -1;
    // The item's object name (its widget id) and the control's place in it, to find them again after
    // the strip is rebuilt.
    QString m_currentName;
    int m_currentControlIndex = -1;
    int m_currentIndex = 0;
    platform::WindowId m_previousWindow = 0;
    QMetaObject::Connection m_rebuiltConnection;
    QMetaObject::Connection m_windowConnection;
};

} // namespace tessarine::strip
