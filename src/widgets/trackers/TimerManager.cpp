/*
 * Runs one countdown from a length in seconds down to zero, then rings an alarm until something
 * stops it. A one-second beat calls tick(), which lowers the remainder and, on the beat that finds
 * nothing left, pauses and queues the alarm. The alarm repeats a sound if enabled and shows an
 * alert; the alert's button, a new start and a reset all end it through stopAlarm(). The state
 * that views read changes through setters that emit a signal. A settings observer reloads the
 * default length when the timer joins the strip.
 */
#include "widgets/trackers/TimerManager.h"

#include "platform/alerts/AlertPresenter.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/sounds/SoundPlayer.h"
#include "platform/x11/AppActivator.h"
#include "settings/FocusGroupManager.h"
#include "settings/SettingsNotifications.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/trackers/TrackerTime.h"
#include "widgets/trackers/TrackersModule.h"
#include "widgets/trackers/TrackersSettings.h"

#include <QPointer>

#include <limits>

namespace tessarine::widgets::trackers {

TimerManager::TimerManager(Services services, QObject* parent)
    : QObject(parent)
    , m_defaults(services.defaults)
    , m_store(services.store)
    , m_focusGroups(services.focusGroups)
    , m_sounds(services.sounds)
    , m_alerts(services.alerts)
    , m_activator(services.activator)
    , m_tick(services.ticker, this, [this] { tick(); })
{
    m_alarmRepeat.setInterval(kAlarmRepeatMs);
    connect(&m_alarmRepeat, &QTimer::timeout, this, &TimerManager::repeatAlarmSound);

    // The fields are written directly, not through the setters, because nothing can be connected
    // to the signals during construction.
    m_targetSeconds = saturatingMinutesToSeconds(trackerSettings::timerDefaultMinutes.get(m_store));
    m_secondsRemaining = m_targetSeconds;
    // Recorded before the observer is added, so a timer that is on the strip from the start does
    // not count as having just joined.
    m_timerWasVisible = timerIsOnStrip();
    // The reaction runs after whatever posted the change has finished (a focus-group switch may post it
    // from inside the focus timer's phase change).
    m_settingsObserver = services.notifications.addObserver(
        settings::tessarineWidgetSettingsDidChange,
        [self = QPointer<TimerManager>(this)](const platform::Notification&) {
            // The QPointer covers a notification that arrives once the manager is gone; Qt itself
            // drops the queued call if the manager dies before delivery.
            if (self)
                QMetaObject::invokeMethod(self, &TimerManager::handleWidgetSettingsChange, Qt::QueuedConnection);
        });
}

TimerManager::~TimerManager()
{
    // The player is borrowed by reference, so destroying the manager would not by itself end a
    // sound it started.
    if (m_alarmSounding)
        m_sounds.stop(kAlarmSound);
}

TimerManager& TimerManager::shared()
{
    return TrackersModule::program().timer();
}

void TimerManager::setSecondsRemaining(qint64 value)
{
    // Equal values return early, so a signal means a real change. The field is written before the
    // signal, so a slot that reads it back gets the new value. The other setters follow the same
    // pattern.
    if (m_secondsRemaining == value)
        return;
    m_secondsRemaining = value;
    emit secondsRemainingChanged();
}

void TimerManager::setIsRunning(bool value)
{
    if (m_isRunning == value)
        return;
    m_isRunning = value;
    emit isRunningChanged();
}

void TimerManager::setTargetSeconds(qint64 value)
{
    if (m_targetSeconds == value)
        return;
    m_targetSeconds = value;
    emit targetSecondsChanged();
}

void TimerManager::setAlarmActive(bool value)
{
    if (m_alarmActive == value)
        return;
    m_alarmActive = value;
    emit isAlarmActiveChanged();
}

void TimerManager::setTimerWasVisible(bool value)
{
    if (m_timerWasVisible == value)
        return;
    m_timerWasVisible = value;
    emit timerWasVisibleChanged();
}

bool TimerManager::timerIsOnStrip() const
{
    return m_focusGroups.effectiveEnabledWidgetIds(m_store).contains(QStringLiteral("timer"));
}

void TimerManager::start()
{
    if (m_secondsRemaining <= 0)
        return;
    stopAlarm();
    setIsRunning(true);
    m_tick.start();
}

void TimerManager::pause()
{
    m_tick.stop();
    setIsRunning(false);
}

void TimerManager::reset()
{
    stopAlarm();
    pause();
    setSecondsRemaining(m_targetSeconds);
}

void TimerManager::setDuration(qint64 minutes)
{
    // The largest whole number of minutes whose seconds still fit in qint64, so the multiplication
    // below cannot overflow. 0 minutes becomes 1 and gives 60 s; 25 gives 1500 s.
    constexpr qint64 kMaxMinutes = std::numeric_limits<qint64>::max() / 60;
    setTargetSeconds(std::clamp<qint64>(minutes, 1, kMaxMinutes) * 60);
    m_defaults.setInteger(kTargetSecondsKey, m_targetSeconds);
    // While running, just the target changes; callers that want the new length at once follow up
    // with reset().
    if (!m_isRunning)
        setSecondsRemaining(m_targetSeconds);
}

void TimerManager::applyDefaultDuration()
{
    if (m_isRunning)
        return;
    setTargetSeconds(saturatingMinutesToSeconds(trackerSettings::timerDefaultMinutes.get(m_store)));
    setSecondsRemaining(m_targetSeconds);
    m_defaults.setInteger(kTargetSecondsKey, m_targetSeconds);
}

QString TimerManager::formattedTime() const
{
    return formatMinutesSeconds(m_secondsRemaining, true);
}

QString TimerManager::menuBarTimeString() const
{
    const auto s = static_cast<long long>(m_secondsRemaining);
    if (s < 3600)
        return formatMinutesSeconds(m_secondsRemaining, false);
    // 3725 s gives 3725 / 3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5, so it reads 1:02:05.
    return QString::asprintf("%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
}

// Zero is shown for a full beat before the alarm: from 1 the remainder drops to 0 and the
// countdown still runs, and the next beat finds less than 1 and ends it.
void TimerManager::tick()
{
    if (m_secondsRemaining < 1) {
        pause();
        // Queued so that the beat's callback returns before the program is activated and the alert
        // is shown.
        QMetaObject::invokeMethod(this, &TimerManager::handleTimerCompletion, Qt::QueuedConnection);
        return;
    }
    setSecondsRemaining(m_secondsRemaining - 1);
}

void TimerManager::handleWidgetSettingsChange()
{
    const bool visible = timerIsOnStrip();
    // Acts on the change from absent to present, so other settings changes leave a paused
    // remainder alone. The new state is recorded afterwards, since recording it first would hide
    // that change.
    if (visible && !m_timerWasVisible)
        applyDefaultDuration();
    setTimerWasVisible(visible);
}

void TimerManager::repeatAlarmSound()
{
    m_sounds.play(kAlarmSound);
}

void TimerManager::handleTimerCompletion()
{
    // A countdown restarted and run out while the last alarm still rang: one alarm, the new one.
    stopAlarm();
    m_activator.activate();
    const bool soundEnabled = trackerSettings::timerSoundEnabled.get(m_store);
    // Remembers whether this alarm really makes sound, so stopAlarm() still silences it if the
    // setting is switched off while it rings.
    m_alarmSounding = soundEnabled && m_sounds.hasSound(kAlarmSound);
    if (m_alarmSounding) {
        m_alarmRepeat.start();
        m_sounds.play(kAlarmSound);
    }
    platform::Alert alert;
    alert.messageText = QStringLiteral("Timer Complete");
    alert.informativeText = soundEnabled ? QStringLiteral("Your timer has finished. Click Stop to silence the alarm.")
                                         : QStringLiteral("Your timer has finished.");
    alert.style = platform::AlertStyle::warning;
    alert.buttons = {QStringLiteral("Stop")};
    // Set before the alert is shown, because stopAlarm() returns early while no alarm is active
    // and an answer would then be lost.
    setAlarmActive(true);
    m_alarmAlert = m_alerts.show(alert, [this](int) { stopAlarm(); });
}

void TimerManager::stopAlarm()
{
    if (!m_alarmActive)
        return;
    m_alarmRepeat.stop();
    // The flag is cleared as it is read, so the player is told to stop once per alarm, and not at
    // all for a silent one.
    if (std::exchange(m_alarmSounding, false))
        m_sounds.stop(kAlarmSound);
    // Off the screen, wherever it waits (the answer that got here may come from it).
    m_alarmAlert.reset();
    // Comes last, so slots on isAlarmActiveChanged run when the sound and the alert are already
    // gone.
    setAlarmActive(false);
}

} // namespace tessarine::widgets::trackers

#include "moc_TimerManager.cpp"
