/*
 * Runs the quick controls' actions and keeps the states they report. Slow work is queued as
 * three-part steps: a step reads this object on the main thread, its work talks to a backend on a
 * worker, and the returned function applies the result back on the main thread. One step finishes
 * before the next is prepared, so each sees what the previous one left. Minimising windows and
 * toggling the desktop clutter bypass the queue and act at once.
 */
#include "widgets/desk/QuickControlActions.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/work/WorkerPool.h"
#include "platform/x11/AppearanceSource.h"
#include "platform/x11/WindowSystem.h"
#include "widgets/desk/QuickSettingsStore.h"

#include <QCoreApplication>
#include <QDBusConnection>

namespace tessarine::widgets::desk {

QuickControlHooks& QuickControlHooks::program()
{
    // The shared actions hold a reference to this one object, so hooks filled in after shared()
    // was first called still take effect.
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
    // The actions keep references to these backends, so they are statics that outlive the call.
    // The instance itself is created once and never deleted.
    static DesktopAppearanceBackend appearance(platform::AppearanceSource::shared());
    static DBusSleepInhibitor sleep(QDBusConnection::sessionBus(), QDBusConnection::systemBus());
    static PulseMicrophoneBackend microphone;
    static X11WindowMinimiser windows(platform::WindowSystem::shared(), QCoreApplication::applicationPid());
    static auto* instance = new QuickControlActions({appearance, sleep, microphone, windows},
                                                    platform::UserDefaults::shared(), QuickControlHooks::program());
    return *instance;
}

void QuickControlActions::enqueue(Step step)
{
    m_steps.enqueue(std::move(step));
    if (!m_running)
        runNextStep();
}

void QuickControlActions::runNextStep()
{
    if (m_steps.isEmpty()) {
        m_running = false;
        return;
    }
    m_running = true;
    // A step is prepared when its turn comes, not when it was queued. Two quick sleep toggles show
    // why: the second must see the id the first one obtained, so that it releases it.
    Work work = m_steps.dequeue()();
    platform::runInBackground(this, std::move(work), [this](Apply apply) {
        // Work that has nothing to apply returns an empty function, which must not be called. The
        // result is applied before the next step is prepared from the same fields.
        if (apply)
            apply();
        runNextStep();
    });
}

void QuickControlActions::toggleDarkMode()
{
    enqueue([this]() -> Work {
        AppearanceBackend& appearance = m_backends.appearance;
        // Hints and the remembered themes are read here on the main thread, and the worker gets
        // copies.
        const AppearanceHints hints = appearance.hints();
        const QString remembered = m_defaults.string(kRestoreThemeKey).value_or(QString());
        return [&appearance, hints, remembered, this]() -> Apply {
            const QString keep = appearance.toggle(hints, remembered);
            return [this, keep, remembered] {
                // An unchanged string means there is nothing new to store, as after a failed
                // switch. An empty one removes the key.
                if (keep == remembered)
                    return;
                if (keep.isEmpty())
                    m_defaults.remove(kRestoreThemeKey);
                else
                    m_defaults.setString(kRestoreThemeKey, keep);
            };
        };
    });
}

void QuickControlActions::togglePreventSleep()
{
    enqueue([this]() -> Work {
        SleepInhibitor& sleep = m_backends.sleep;
        const quint32 held = m_preventSleepAssertionID;
        return [&sleep, held, this]() -> Apply {
            // A held id is released and becomes 0; otherwise a new one is requested, and 0 comes
            // back when that fails. A failed request therefore compares equal to the old 0 below
            // and emits no signal.
            if (held != 0)
                sleep.release(held);
            const quint32 granted = held != 0 ? 0 : sleep.inhibit();
            return [this, granted] {
                if (m_preventSleepAssertionID == granted)
                    return;
                m_preventSleepAssertionID = granted;
                emit preventSleepChanged();
            };
        };
    });
}

void QuickControlActions::toggleMicrophoneMute()
{
    enqueue([this]() -> Work {
        MicrophoneBackend& microphone = m_backends.microphone;
        const double last = m_lastMicrophoneVolume;
        return [&microphone, last, this]() -> Apply {
            const std::optional<MicrophoneReading> reading = microphone.read();
            if (!reading)
                return {};
            // Live means a readable level above 0 with the mute switch off. Muting sets the level
            // to 0 and leaves the switch alone: a source at 0.6 goes to 0 and 0.6 is remembered,
            // and the next toggle writes 0.6 back.
            const bool live = reading->volume && *reading->volume > 0 && !reading->muted;
            if (live) {
                const double replaced = *reading->volume;
                microphone.write(0, false);
                return [this, replaced] { m_lastMicrophoneVolume = replaced; };
            }
            // A source muted by its own switch keeps its level; one turned down to 0 gets the last level back.
            double level = last > 0 ? last : 1.0;
            if (reading->volume && *reading->volume > 0)
                level = *reading->volume;
            microphone.write(level, true);
            return {};
        };
    });
}

// The cached dark and microphone states change here and not in the toggles. A refresh queued after
// a toggle reads the outcome of that toggle.
void QuickControlActions::refreshStates()
{
    enqueue([this]() -> Work {
        AppearanceBackend& appearance = m_backends.appearance;
        MicrophoneBackend& microphone = m_backends.microphone;
        const AppearanceHints hints = appearance.hints();
        return [&appearance, &microphone, hints, this]() -> Apply {
            const bool dark = appearance.isDark(hints);
            std::optional<bool> muted;
            // Without an input source the value stays empty, which is different from not muted.
            if (const std::optional<MicrophoneReading> reading = microphone.read())
                muted = !reading->volume || *reading->volume <= 0 || reading->muted;
            return [this, dark, muted] {
                m_isDarkAppearance = dark;
                m_isMicrophoneMuted = muted;
                emit statesChanged();
            };
        };
    });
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
    // Stored before the hook runs, so a rebuild that reads the setting finds the new value.
    m_defaults.setBool(QuickSettingsStore::kHiddenMirrorKey, !hidden);
    if (m_hooks.rebuildDesktopClutter)
        m_hooks.rebuildDesktopClutter();
}

bool QuickControlActions::isDesktopClutterHidden() const
{
    return m_defaults.boolValue(QuickSettingsStore::kHiddenMirrorKey);
}

} // namespace tessarine::widgets::desk

#include "moc_QuickControlActions.cpp"
