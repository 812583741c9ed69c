// What happens when a focus-timer phase runs out: a sound, then the alert or the short countdown to the
// next phase, and the focus group tied to work or breaks.
#include "widgets/trackers/PomodoroManager.h"

#include "platform/alerts/AlertPresenter.h"
#include "platform/sounds/SoundPlayer.h"
#include "platform/x11/AppActivator.h"
#include "settings/FocusGroupManager.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/trackers/TrackerTime.h"
#include "widgets/trackers/TrackersSettings.h"

#include <QPointer>

#include <algorithm>

namespace tessarine::widgets::trackers {

// One run of the countdown to the next phase. The lambda connected to the timer holds the lasting
// shared reference, while m_countdown and the panel's close handler hold weak ones, so deleting
// the timer frees this state and the panel with it.
struct PomodoroManager::Countdown {
    qint64 remaining = 0;
    // Set before the panel is closed at zero, so that countdownClosed can tell a count that ran
    // out from one the user cancelled.
    bool finished = false;
    // Cleared by the first close: later closes of the same panel do nothing.
    bool observingClose = true;
    // What comes next is fixed when the countdown is shown and carried to its last tick, not
    // worked out again there.
    bool nextIsWork = false;
    bool nextIsLongBreak = false;
    QString name;
    // A child of the manager; deleted once the countdown ends, which releases the panel.
    QTimer* timer = nullptr;
    std::unique_ptr<CountdownPanel> panel;

    QString text() const
    {
        return QStringLiteral("Starting ") + name + QStringLiteral(" in ") + QString::number(remaining)
               + QStringLiteral("...");
    }
    // Stopping makes isAutoStartCountdownRunning false at once. Deletion is deferred because the
    // last tick calls this from inside the timer's own timeout, and deleting the timer there would
    // destroy the lambda still running.
    void end()
    {
        if (timer) {
            timer->stop();
            timer->deleteLater();
        }
    }
};

namespace {

// These labels are also the identity of the choice: carryOutPhaseEndChoice compares the pressed
// button's text with them, so the alert and the comparison must keep using the same constants.
const QString kStartBreak = QStringLiteral("Start Break");
const QString kSkipBreak = QStringLiteral("Skip break");
const QString kStartWork = QStringLiteral("Start Work");

} // namespace

// Runs after tick has paused the timer. The phase flags still describe the phase that ended, and
// they stay so until a choice or the countdown begins the next one.
void PomodoroManager::completePomodoroPhase()
{
    m_activator.activate();
    m_sounds.play(kPhaseEndSound);
    if (m_isBreak) {
        if (shouldAutoStart(true, false))
            showAutoStartCountdown(true, false);
        else
            showPhaseEndAlert();
        return;
    }
    // The finished session is not counted yet, hence the + 1. With a long break after 4 cycles and
    // 3 counted, (3 + 1) % 4 is 0 and the long break is due; with 2 counted the result is 3 and a
    // short one follows.
    const bool longBreak = (m_cyclesCompleted + 1) % cyclesPerLongBreak() == 0;
    if (shouldAutoStart(false, longBreak))
        showAutoStartCountdown(false, longBreak);
    else
        showPhaseEndAlert();
}

// Auto-start depends on focus groups: with them off, or with the automatic switch off, each phase
// end asks through the alert whatever the per-phase settings say. The long-break argument has no
// effect when work is next.
bool PomodoroManager::shouldAutoStart(bool nextIsWork, bool nextIsLongBreak) const
{
    if (!m_store.useFocusGroups() || !trackerSettings::pomodoroAutoSwitchFocusGroups.get(m_store))
        return false;
    if (nextIsWork)
        return trackerSettings::pomodoroAutoSwitchToWork.get(m_store);
    return nextIsLongBreak ? trackerSettings::pomodoroAutoSwitchToLongBreak.get(m_store)
                           : trackerSettings::pomodoroAutoSwitchToBreak.get(m_store);
}

// Picks the group from m_isBreak, so callers set the phase flags first. Short and long breaks
// share one group, and a phase with no group chosen leaves the active one alone.
void PomodoroManager::applyPhaseFocusGroup()
{
    if (!m_store.useFocusGroups())
        return;
    const std::optional<QString> groupId = m_isBreak ? trackerSettings::pomodoroBreakFocusGroupId.get(m_store)
                                                     : trackerSettings::pomodoroWorkFocusGroupId.get(m_store);
    if (groupId)
        m_focusGroups.activate(*groupId);
}

// The kind of break is passed in because counting the cycle here changes the sum that chose it: at
// 4 cycles per long break, 3 counted gives a long break, but after the increment (4 + 1) % 4 would
// say short. The time must be set before start(), which refuses to run at 0.
void PomodoroManager::beginBreakAfterWork(bool longBreak)
{
    setCyclesCompleted(m_cyclesCompleted + 1);
    recordCompletedCycle();
    setPhaseFlags(true, longBreak);
    setTimeRemaining(longBreak ? longBreakDuration() : breakDuration());
    applyPhaseFocusGroup();
    start();
}

void PomodoroManager::beginWork()
{
    setPhaseFlags(false, false);
    setTimeRemaining(workDuration());
    applyPhaseFocusGroup();
    start();
}

void PomodoroManager::showPhaseEndAlert()
{
    // Both facts are taken now and longBreakNext travels with the callback, so the answer matches
    // the question that was shown.
    const bool breakEnded = m_isBreak;
    const bool longBreakNext = !breakEnded && (m_cyclesCompleted + 1) % cyclesPerLongBreak() == 0;
    const QString addTime = QStringLiteral("Add ") + QString::number(trackerSettings::pomodoroAddMinutes.get(m_store))
                            + QStringLiteral(" min");

    platform::Alert alert;
    if (breakEnded) {
        alert.messageText = QStringLiteral("Break over");
        alert.informativeText = QStringLiteral("Time to focus!");
        alert.buttons = {kStartWork, addTime};
    } else {
        alert.messageText = QStringLiteral("Work session complete");
        alert.informativeText =
            longBreakNext ? QStringLiteral("Time for a long break.") : QStringLiteral("Time for a short break.");
        // Two buttons in each case: before a long break the second one adds minutes, before a
        // short break it skips the break.
        alert.buttons = {kStartBreak, longBreakNext ? addTime : kSkipBreak};
    }
    // The choice comes later; the beat goes on meanwhile (the countdown timer shares it).
    setPhaseEndAlert(m_alerts.show(alert, [this, buttons = alert.buttons, longBreakNext](int pressed) {
        setPhaseEndAlert(nullptr);
        // An index outside the list falls back to the first button, which starts the next phase:
        // "Start Break" after work, "Start Work" after a break.
        carryOutPhaseEndChoice(buttons.value(pressed, buttons.first()), longBreakNext);
    }));
}

// Signals only when the alert appears or goes away; replacing one alert with another is silent.
// The member is updated before the signal, so slots read the new state.
void PomodoroManager::setPhaseEndAlert(std::unique_ptr<platform::ShownAlert> alert)
{
    const bool wasShown = m_phaseEndAlert != nullptr;
    m_phaseEndAlert = std::move(alert);
    if (wasShown != (m_phaseEndAlert != nullptr))
        emit isPhaseEndAlertShownChanged();
}

void PomodoroManager::bringPhaseEndAlertForward()
{
    if (m_phaseEndAlert)
        m_phaseEndAlert->bringForward();
}

// The label for extra minutes contains a number from the settings, so it is recognised by matching
// none of the constants. A setting of 5 gives 300 seconds, and 0 is raised to 1 minute so that
// start() has time to run. With the flags unchanged, the same phase ends again once the extra time
// is up.
void PomodoroManager::carryOutPhaseEndChoice(const QString& button, bool longBreakNext)
{
    if (button == kStartBreak) {
        beginBreakAfterWork(longBreakNext);
    } else if (button == kSkipBreak || button == kStartWork) {
        beginWork();
    } else {
        // The phase that ended goes on for the extra minutes; nothing counted, the group untouched.
        setTimeRemaining(
            saturatingMinutesToSeconds(std::max<qint64>(trackerSettings::pomodoroAddMinutes.get(m_store), 1)));
        start();
    }
}

void PomodoroManager::showAutoStartCountdown(bool nextIsWork, bool nextIsLongBreak)
{
    auto countdown = std::make_shared<Countdown>();
    // Held between 1 and 60 seconds: a setting of 0 counts from 1, and 300 counts from 60.
    countdown->remaining = std::clamp<qint64>(trackerSettings::pomodoroAutoSwitchCountdownSeconds.get(m_store), 1, 60);
    countdown->nextIsWork = nextIsWork;
    countdown->nextIsLongBreak = nextIsLongBreak;
    countdown->name = nextIsWork        ? QStringLiteral("Work")
                      : nextIsLongBreak ? QStringLiteral("Long break")
                                        : QStringLiteral("Break");
    countdown->panel = m_countdownPanels ? m_countdownPanels(QStringLiteral("Pomodoro"), countdown->text()) : nullptr;
    if (!countdown->panel) {
        // No window to count down in: the user decides in the alert instead.
        showPhaseEndAlert();
        return;
    }
    countdown->timer = new QTimer(this);
    countdown->timer->setInterval(kTickIntervalMs);
    // Points m_countdown at this timer's own state before the tick, since autoStartCountdownTick
    // works on whatever m_countdown refers to.
    connect(countdown->timer, &QTimer::timeout, this, [this, countdown] {
        m_countdown = countdown;
        autoStartCountdownTick();
    });
    // The panel belongs to the countdown, so a strong reference in its close handler would form a
    // cycle and neither would be freed. The QPointer covers a close that arrives after the manager
    // is gone.
    const std::weak_ptr<Countdown> weak = countdown;
    countdown->panel->setCloseHandler([self = QPointer<PomodoroManager>(this), weak] {
        if (const auto state = weak.lock(); state && self)
            self->countdownClosed(state);
    });
    m_countdown = countdown;
    countdown->timer->start();
}

bool PomodoroManager::isAutoStartCountdownRunning() const
{
    const auto countdown = m_countdown.lock();
    return countdown && countdown->timer && countdown->timer->isActive();
}

// Starting from 3, the ticks leave 2, 1 and 0, and the third one begins the next phase. That last
// tick returns true as well, because a countdown was running when it came.
bool PomodoroManager::autoStartCountdownTick()
{
    const auto countdown = m_countdown.lock();
    if (!countdown || !countdown->timer || !countdown->timer->isActive())
        return false;
    countdown->remaining -= 1;
    if (countdown->panel)
        countdown->panel->setText(countdown->text());
    if (countdown->remaining >= 1)
        return true;
    // Marked finished before the panel closes; the close can lead to countdownClosed, which would
    // otherwise treat it as a cancellation. The local shared reference keeps the state readable
    // afterwards.
    countdown->finished = true;
    countdown->end();
    if (countdown->panel)
        countdown->panel->close();
    if (countdown->nextIsWork)
        beginWork();
    else
        beginBreakAfterWork(countdown->nextIsLongBreak);
    return true;
}

void PomodoroManager::countdownClosed(const std::shared_ptr<Countdown>& countdown)
{
    if (!countdown->observingClose)
        return;
    countdown->observingClose = false;
    // The count ran out by itself and the tick begins the next phase, so there is nothing left to
    // ask.
    if (countdown->finished || countdown->remaining < 1)
        return;
    countdown->end();
    // Cancelling hands the decision to the alert, after the close has finished.
    QMetaObject::invokeMethod(this, &PomodoroManager::showPhaseEndAlert, Qt::QueuedConnection);
}

} // namespace tessarine::widgets::trackers
