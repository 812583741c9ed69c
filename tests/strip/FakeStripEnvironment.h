#pragma once

#include "strip/StripEnvironment.h"

namespace tessarine::strip::testing {

// Screens, pointer and full-screen state as a test sets them. The setters report the change as the
// desktop would.
class FakeStripEnvironment : public StripEnvironment {
public:
    void setFullScreen(bool value)
    {
        fullScreen = value;
        emit activeApplicationChanged();
    }
    void setCompositor(bool value)
    {
        compositor = value;
        emit compositorChanged();
    }
    // Moves the pointer; a desktop that gives motion notices reports it while it is watched.
    void movePointer(QPoint to)
    {
        pointer = to;
        if (motionWatched)
            emit pointerMoved();
    }

    QList<QRect> screenFrames{QRect(0, 0, 1440, 900)};
    QPoint pointer{720, 450};
    bool fullScreen = false;
    bool trusted = true;
    std::optional<bool> dark = true;
    bool compositor = true;
    // Whether this desktop gives motion notices, and whether they are asked for now.
    bool motionNotices = false;
    bool motionWatched = false;
    QList<QRect> watchedZones;

    QList<QRect> screens() const override { return screenFrames; }
    QPoint pointerPosition() const override { return pointer; }
    bool isFrontmostAppFullScreen() const override { return fullScreen; }
    bool isAccessibilityTrusted() const override { return trusted; }
    std::optional<bool> darkAppearance() const override { return dark; }
    bool compositorActive() const override { return compositor; }
    bool watchPointerMotion(bool on, const QList<QRect>& zones) override
    {
        motionWatched = on && motionNotices;
        watchedZones = motionWatched ? zones : QList<QRect>();
        return motionWatched;
    }
};

} // namespace tessarine::strip::testing
