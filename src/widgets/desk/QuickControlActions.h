#pragma once

#include "widgets/desk/QuickControlBackends.h"

#include <QObject>

#include <functional>
#include <optional>

namespace tessarine::platform {
class UserDefaults;
}

namespace tessarine::widgets::desk {

struct QuickControlBackendSet {
    AppearanceBackend& appearance;
    SleepInhibitor& sleep;
    MicrophoneBackend& microphone;
    WindowMinimiser& windows;
};

// What the program wires in from the layers above: closing the palette at once, and making the
// desktop-clutter overlay rebuild its cover. Empty hooks do nothing.
struct QuickControlHooks {
    std::function<void()> dismissPalette;
    std::function<void()> rebuildDesktopClutter;

    // The running program's hooks, which the shared actions use.
    static QuickControlHooks& program();
};

// The five operations behind the quick controls, and the readers of their states. The strip and the
// command palette share the one instance, so both act on the same sleep inhibition and remember the
// same microphone level.
class QuickControlActions : public QObject {
    Q_OBJECT

public:
    QuickControlActions(QuickControlBackendSet backends, platform::UserDefaults& defaults, QuickControlHooks& hooks,
                        QObject* parent = nullptr);
    static QuickControlActions& shared();

    // The held sleep inhibition, 0 when none.
    quint32 preventSleepAssertionID() const { return m_preventSleepAssertionID; }
    // The level the last mute replaced; 1.0 until the first mute.
    double lastMicrophoneVolume() const { return m_lastMicrophoneVolume; }

    void toggleDarkMode();
    void togglePreventSleep();
    void toggleMicrophoneMute();
    void minimizeAllWindows();
    void toggleDesktopClutter();

    bool isDarkAppearance();
    // None without an input source; muted when its level is 0 or unreadable, or its mute switch is on.
    std::optional<bool> isMicrophoneMuted();
    bool isDesktopClutterHidden() const;

private:
    QuickControlBackendSet m_backends;
    platform::UserDefaults& m_defaults;
    quint32 m_preventSleepAssertionID = 0;
    double m_lastMicrophoneVolume = 1.0;
    QuickControlHooks& m_hooks;
};

} // namespace tessarine::widgets::desk
