#pragma once

#include <memory>

#include "strip/StripEnvironment.h"

namespace tessarine::platform {
class AppearanceSource;
class PointerZoneWatch;
class WindowSystem;
} // namespace tessarine::platform

namespace tessarine::strip {

// The desktop as the strip sees it, over the platform's window system and appearance source: screens
// and pointer, the full-screen rule for the frontmost application, activation and desktop switches,
// the light or dark look and the compositing manager.
class WindowSystemStripEnvironment : public StripEnvironment {
    Q_OBJECT
public:
    WindowSystemStripEnvironment(platform::WindowSystem& windows, platform::AppearanceSource& appearance,
                                 QObject* parent = nullptr);
    ~WindowSystemStripEnvironment() override;

    QList<QRect> screens() const override;
    QPoint pointerPosition() const override;
    // This program frontmost: one of its windows is full screen. Another program: its active window
    // is full screen, or one of its normal windows covers a whole screen.
    bool isFrontmostAppFullScreen() const override;
    std::optional<bool> darkAppearance() const override;
    bool compositorActive() const override;
    // XInput 2 raw motion over a connection of its own, read off the main thread and open only while
    // watched: a pointer moving outside the zones costs the main thread nothing.
    bool watchPointerMotion(bool on, const QList<QRect>& zones = {}) override;

private:
    struct Frontmost {
        bool ownProgram = false;
        bool fullScreen = false;
        // A window of the program covers a screen, or the answer is yes: a change of a window's layer
        // or state alone, which is heard only as a restack, may change the answer.
        bool restacksMatter = false;
    };
    Frontmost readFrontmost() const;
    // Keeps the answer, and follows restacks only while they can change it: told of them, the window
    // system reads the stacking list at every click in another window.
    void keepAnswer(const Frontmost& answer) const;
    void activeWindowStateMayMatter();
    // A window came or went, or the windows restacked.
    void windowsMayMatter();
    void forgetFullScreen();

    platform::WindowSystem& m_windows;
    platform::AppearanceSource& m_appearance;
    // Kept until the window system reports a change: the strip asks on every pointer step while it
    // hides, and each fresh answer about another program costs round trips to the X server.
    mutable std::optional<Frontmost> m_frontmost;
    // The answer the strip last read; a restack drops the kept one but not this, so a later change of
    // the active window is still compared with what the strip shows.
    mutable std::optional<Frontmost> m_lastAnswer;
    mutable QMetaObject::Connection m_restacks;
    std::unique_ptr<platform::PointerZoneWatch> m_motion;
};

} // namespace tessarine::strip
