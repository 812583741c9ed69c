#include "widgets/desk/QuickControlActions.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/x11/AppearanceSource.h"
#include "platform/x11/WindowSystem.h"
#include "widgets/desk/QuickSettingsStore.h"

#include <QCoreApplication>
#include <QDBusConnection>

namespace tessarine::widgets::desk {

QuickControlHooks& QuickControlHooks::program()
{
    static QuickControlHooks hooks;
    return hooks;
}

QuickControlActions::QuickControlActions(QuickControlBackendSet backends, platform::UserDefaults& defaults,
                                         QuickControlHooks& hooks, QObject* parent)
    : QObject(parent), m_backends(backends), m_defaults(defaults), m_hooks(hooks)
{
}

QuickControlActions& QuickControlActions::shared()
{
    static DesktopAppearanceBackend appearance(platform::AppearanceSource::shared());
    static DBusSleepInhibitor sleep(QDBusConnection::sessionBus(), QDBusConnection::systemBus());
    static PulseMicrophoneBackend microphone;
    static X11WindowMinimiser windows(platform::WindowSystem::shared(), QCoreApplication::applicationPid());
    static auto* instance =
        new QuickControlActions({appearance, sleep, microphone, windows}, platform::UserDefaults::shared(),
                                QuickControlHooks::program());
    return *instance;
}

void QuickControlActions::toggleDarkMode()
{
    m_backends.appearance.toggle();
}

void QuickControlActions::togglePreventSleep()
{
    if (m_preventSleepAssertionID != 0) {
        m_backends.sleep.release(m_preventSleepAssertionID);
        m_preventSleepAssertionID = 0;
        return;
    }
    m_preventSleepAssertionID = m_backends.sleep.inhibit();
}

void QuickControlActions::toggleMicrophoneMute()
{
    const std::optional<MicrophoneReading> reading = m_backends.microphone.read();
    if (!reading)
        return;
    const bool live = reading->volume && *reading->volume > 0 && !reading->muted;
    if (live) {
        m_lastMicrophoneVolume = *reading->volume;
        m_backends.microphone.write(0, false);
        return;
    }
    // A source muted by its own switch keeps its level; one turned down to 0 gets the last level back.
    double level = m_lastMicrophoneVolume > 0 ? m_lastMicrophoneVolume : 1.0;
    if (reading->volume && *reading->volume > 0)
        level = *reading->volume;
    m_backends.microphone.write(level, true);
}

void QuickControlActions::minimizeAllWindows()
{
    if (m_hooks.dismissPalette)
        m_hooks.dismissPalette();
    m_backends.windows.minimizeAll();
}

void QuickControlActions::toggleDesktopClutter()
{
    const bool hidden = isDesktopClutterHidden();
    m_defaults.setBool(QuickSettingsStore::kHiddenMirrorKey, !hidden);
    if (m_hooks.rebuildDesktopClutter)
        m_hooks.rebuildDesktopClutter();
}

bool QuickControlActions::isDarkAppearance()
{
    return m_backends.appearance.isDark();
}

std::optional<bool> QuickControlActions::isMicrophoneMuted()
{
    const std::optional<MicrophoneReading> reading = m_backends.microphone.read();
    if (!reading)
        return std::nullopt;
    return !reading->volume || *reading->volume <= 0 || reading->muted;
}

bool QuickControlActions::isDesktopClutterHidden() const
{
    return m_defaults.boolValue(QuickSettingsStore::kHiddenMirrorKey);
}

} // namespace tessarine::widgets::desk
