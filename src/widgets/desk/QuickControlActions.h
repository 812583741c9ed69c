#pragma once

#include "widgets/desk/QuickControlBackends.h"

#include <QObject>
#include <QQueue>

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
//
// Everything that asks the desktop (pactl, gsettings and its kin, the session bus) runs on the program's
// worker pool, one step after another in the order asked, and its result is applied on the main thread
// when it comes: a slow or hung service never holds the strip or the palette. The states read last are
// kept and announced with statesChanged().
class QuickControlActions : public QObject {
    Q_OBJECT

public:
    // The user's own light and dark themes, kept for the way back (across restarts too).
    static inline const QString kRestoreThemeKey = QStringLiteral("tessarine_quicksettings_restore_theme");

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
    // Reads the dark look and the microphone again; statesChanged() follows.
    void refreshStates();

    // As read last (false and none before the first read).
    bool isDarkAppearance() const { return m_isDarkAppearance; }
    // None without an input source; muted when its level is 0 or unreadable, or its mute switch is on.
    std::optional<bool> isMicrophoneMuted() const { return m_isMicrophoneMuted; }
    bool isDesktopClutterHidden() const;
    // True while a step is running or waiting.
    bool isBusy() const { return m_running || !m_steps.isEmpty(); }

signals:
    void statesChanged();
    void preventSleepChanged();

private:
    // A step is prepared on the main thread (where it may read this object), works on a worker and hands
    // back what to apply on the main thread.
    using Apply = std::function<void()>;
    using Work = std::function<Apply()>;
    using Step = std::function<Work()>;
    void enqueue(Step step);
    void runNextStep();

    QuickControlBackendSet m_backends;
    platform::UserDefaults& m_defaults;
    quint32 m_preventSleepAssertionID = 0;
    double m_lastMicrophoneVolume = 1.0;
    bool m_isDarkAppearance = false;
    std::optional<bool> m_isMicrophoneMuted;
    QuickControlHooks& m_hooks;
    QQueue<Step> m_steps;
    bool m_running = false;
};

} // namespace tessarine::widgets::desk
