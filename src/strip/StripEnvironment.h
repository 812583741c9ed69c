#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>

#include <optional>

namespace tessarine::strip {

// What the strip panel asks of the desktop: the screens, the pointer, whether the frontmost
// application shows a full-screen window, the desktop's light or dark look and whether a compositor
// blends translucent windows. Changes arrive as signals, so nothing needs polling but the pointer. All
// geometry is in Qt's global coordinates (top-left origin). The program uses
// WindowSystemStripEnvironment; tests use a fake.
class StripEnvironment : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Every screen's full frame; the main screen first.
    virtual QList<QRect> screens() const = 0;
    virtual QPoint pointerPosition() const = 0;
    virtual bool isFrontmostAppFullScreen() const = 0;
    // Whether pointer motion can be watched without polling. X11 has no permission for it.
    virtual bool isAccessibilityTrusted() const { return true; }
    // Dark (true) or light (false); none when the look cannot be sampled.
    virtual std::optional<bool> darkAppearance() const = 0;
    // Whether see-through parts of a window show what lies beneath (a compositing manager runs).
    virtual bool compositorActive() const { return true; }
    // Starts (or stops) notices of pointer motion anywhere on the desktop, as pointerMoved(): every move
    // when `zones` is empty, else only a move into, out of or inside one of them (frames in the screens'
    // coordinates). Called again while on, it takes the new zones. False when the desktop cannot give
    // the notices; the pointer must then be polled.
    virtual bool watchPointerMotion(bool on, const QList<QRect>& zones = {})
    {
        (void)on;
        (void)zones;
        return false;
    }

    // The main screen, else none.
    std::optional<QRect> targetScreen() const;
    // The first screen holding the pointer, else the target screen.
    std::optional<QRect> screenUnderPointer() const;

signals:
    void screensChanged();
    // Another application was activated, the active window changed its state (entering or leaving
    // full screen), or the current desktop changed.
    void activeApplicationChanged();
    // This application became active.
    void applicationBecameActive();
    void appearanceChanged();
    void compositorChanged();
    // The pointer moved (at most one notice per batch of motion), while motion is watched.
    void pointerMoved();
};

} // namespace tessarine::strip
