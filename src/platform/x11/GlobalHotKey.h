#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>

namespace tessarine::platform {

class X11Connection;

// A Space combination for the whole desktop (Control-Space for the palette, Control-Alt-Space for the
// strip): a passive grab on the root window, in every combination of NumLock and CapsLock, so either
// lock leaves it working while any other modifier does not match. Held keys repeat as presses on X11;
// only the first press of each hold counts. Without X11, or when another client holds the grab,
// registration fails and says so in the log, naming the command line that does the same.
class GlobalHotKey : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // `connection` null: the application's X11 connection, if it has one.
    explicit GlobalHotKey(X11Connection* connection = nullptr, QObject* parent = nullptr);
    ~GlobalHotKey() override;

    // Space with `modifiers` (Control, Alt, Shift, Meta). `name` ("Control-Space") and `instead` (the
    // command a user can bind in the desktop's settings when the grab fails) are for the log.
    bool registerSpace(Qt::KeyboardModifiers modifiers, const QString& name, const QString& instead);
    bool registerControlSpace();
    void unregister();
    bool isRegistered() const { return m_registered; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    // The key's X server time, for taking focus with it.
    void pressed(quint32 time);

private:
    QList<uint16_t> grabModifiers() const;

    X11Connection* m_connection;
    uint8_t m_keyCode = 0;
    uint16_t m_modifiers = 0;
    uint16_t m_numLockMask = 0;
    bool m_registered = false;
    bool m_held = false;
    quint32 m_lastReleaseTime = 0;
    bool m_filterInstalled = false;
};

} // namespace tessarine::platform
