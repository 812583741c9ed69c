/*
 * Counts the current phase down one second per tick and keeps the cycle counts for each day.
 * tick() lowers the time left and, once it finds none, pauses and hands over to
 * completePomodoroPhase. State changes go through the private setters, which signal only when a
 * value differs, so views can refresh on the signals alone. Today's count is stored beside the
 * date of the last cycle, and that date decides whether the count still belongs to today. Both
 * recordCompletedCycle and checkDayRollover file the old count under its own day before a new day
 * begins.
 */
#include "widgets/trackers/PomodoroManager.h"

#include "platform/alerts/AlertPresenter.h"
#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/sounds/SoundPlayer.h"
#include "platform/x11/AppActivator.h"
#include "settings/FocusGroupManager.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/trackers/PhaseCountdownPanel.h"
#include "widgets/trackers/TrackerTime.h"
#include "widgets/trackers/TrackersModule.h"
#include "widgets/trackers/TrackersSettings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcPomodoro, "tessarine.pomodoro", QtInfoMsg)

namespace tessarine::widgets::trackers {

namespace {

// A JSON object whose every member is a whole number, else none.
std::optional<QMap<QString, qint64>> decodeCounts(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    // One unsuitable member rejects the whole object, so counts are never loaded in part. An empty
    // object is valid and gives an empty map, which differs from none.
    QMap<QString, qint64> counts;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // For 2.5 the two calls return 0 and 1, so the value is rejected; for 3 both return 3.
        const QJsonValue value = it.value();
        // toInteger gives its default for anything that is not a whole number in range: two defaults tell.
        if (!value.isDouble() || value.toInteger(0) != value.toInteger(1))
            return std::nullopt;
        counts.insert(it.key(), value.toInteger());
    }
    return counts;
}

} // namespace

PomodoroManager::PomodoroManager(Services services, QObject* parent)
    : QObject(parent)
    , m_defaults(services.defaults)
    , m_store(services.store)
    , m_focusGroups(services.focusGroups)
    , m_clock(services.clock)
    , m_sounds(services.sounds)
    , m_alerts(services.alerts)
    , m_activator(services.activator)
    , m_countdownPanels(std::move(services.countdownPanels))
    , m_tick(services.ticker, this, [this] { tick(); })
{
    // Assigned directly, as nothing can be connected to the signals yet. The length comes from the
    // settings, so m_store must already be initialised.
    m_timeRemaining = workDuration();
    loadDailyState();
    m_dailyCheckTimer.setInterval(kDayCheckIntervalMs);
    connect(&m_dailyCheckTimer, &QTimer::timeout, this, &PomodoroManager::checkDayRollover);
    m_dailyCheckTimer.start();
}

// Defined here because the header only forward-declares platform::ShownAlert, and the unique_ptr
// holding it needs the complete type to delete it.
PomodoroManager::~PomodoroManager() = default;

PomodoroManager& PomodoroManager::shared()
{
    return TrackersModule::program().pomodoro();
}

// --- State ------------------------------------------------------------------------------------------

void PomodoroManager::setTimeRemaining(qint64 value)
{
    if (m_timeRemaining == value)
        return;
    m_timeRemaining = value;
    emit timeRemainingChanged();
}

void PomodoroManager::setIsRunning(bool value)
{
    if (m_isRunning == value)
        return;
    m_isRunning = value;
    emit isRunningChanged();
}

void PomodoroManager::setPhaseFlags(bool isBreak, bool isLongBreak)
{
    // Both flags are stored before either signal goes out. On the way from a long break to work, a
    // slot on isBreakChanged already finds the long-break flag cleared and reads a consistent
    // phase().
    const bool breakChanged = m_isBreak != isBreak;
    const bool longChanged = m_isLongBreak != isLongBreak;
    m_isBreak = isBreak;
    m_isLongBreak = isLongBreak;
    if (breakChanged)
        emit isBreakChanged();
    if (longChanged)
        emit isLongBreakChanged();
}

void PomodoroManager::setCyclesCompleted(qint64 value)
{
    if (m_cyclesCompleted == value)
        return;
    m_cyclesCompleted = value;
    emit cyclesCompletedChanged();
}

void PomodoroManager::setCyclesCompletedToday(qint64 value)
{
    if (m_cyclesCompletedToday == value)
        return;
    m_cyclesCompletedToday = value;
    emit cyclesCompletedTodayChanged();
}

void PomodoroManager::setCyclesByDate(const QMap<QString, qint64>& value)
{
    // The signal depends on a difference, but the save happens each time, so loading the counts
    // also writes them back.
    const bool changed = m_cyclesByDate != value;
    m_cyclesByDate = value;
    if (changed)
        emit cyclesByDateChanged();
    saveCyclesByDate();
}

void PomodoroManager::setCyclesForDayKey(const QString& key, qint64 value)
{
    // Works on a copy so that setCyclesByDate can still compare the new map with the old one.
    QMap<QString, qint64> counts = m_cyclesByDate;
    counts.insert(key, value);
    setCyclesByDate(counts);
}

// --- Durations --------------------------------------------------------------------------------------

qint64 PomodoroManager::workDuration() const
{
    return saturatingMinutesToSeconds(trackerSettings::pomodoroWorkMinutes.get(m_store));
}

qint64 PomodoroManager::breakDuration() const
{
    return saturatingMinutesToSeconds(trackerSettings::pomodoroBreakMinutes.get(m_store));
}

qint64 PomodoroManager::longBreakDuration() const
{
    return saturatingMinutesToSeconds(trackerSettings::pomodoroLongBreakMinutes.get(m_store));
}

qint64 PomodoroManager::currentPhaseDuration() const
{
    if (m_isBreak)
        return m_isLongBreak ? longBreakDuration() : breakDuration();
    return workDuration();
}

qint64 PomodoroManager::cyclesPerLongBreak() const
{
    // Used as a divisor when the next break is chosen, so a setting of 0 must not get through.
    // With 1, each finished session leads to a long break.
    return std::max<qint64>(trackerSettings::pomodoroLongBreakAfterCycles.get(m_store), 1);
}

// --- Operations -------------------------------------------------------------------------------------

void PomodoroManager::start()
{
    // At 0 this returns before the alert is taken away, so a start cannot drop a question that
    // still waits. Code that begins a phase therefore sets the time first.
    if (m_timeRemaining <= 0)
        return;
    // Running again settles the question the phase end asked.
    setPhaseEndAlert(nullptr);
    setIsRunning(true);
    m_tick.start();
}

void PomodoroManager::pause()
{
    m_tick.stop();
    setIsRunning(false);
}

void PomodoroManager::reset()
{
    setPhaseEndAlert(nullptr);
    pause();
    setTimeRemaining(currentPhaseDuration());
}

// Enters the phase paused, without counting a cycle; the user starts it. The flags are set before
// applyPhaseFocusGroup, which reads them to choose the group.
void PomodoroManager::switchToWork()
{
    setPhaseEndAlert(nullptr);
    pause();
    setPhaseFlags(false, false);
    setTimeRemaining(workDuration());
    applyPhaseFocusGroup();
}

void PomodoroManager::switchToBreak()
{
    setPhaseEndAlert(nullptr);
    pause();
    setPhaseFlags(true, false);
    setTimeRemaining(breakDuration());
    applyPhaseFocusGroup();
}

void PomodoroManager::switchToLongBreak()
{
    setPhaseEndAlert(nullptr);
    pause();
    setPhaseFlags(true, true);
    setTimeRemaining(longBreakDuration());
    applyPhaseFocusGroup();
}

// Idle means not running, so a phase paused halfway is refilled too: 10:00 left of 25:00 becomes
// the full length again.
void PomodoroManager::syncDurationIfIdle()
{
    if (!m_isRunning)
        setTimeRemaining(currentPhaseDuration());
}

void PomodoroManager::setRunning(bool running)
{
    running ? start() : pause();
}

void PomodoroManager::setPhase(Phase phase)
{
    setPhaseFlags(phase != Phase::work, phase == Phase::longBreak);
}

QString PomodoroManager::formattedTime(TimeFormat format) const
{
    return formatMinutesSeconds(m_timeRemaining, format == TimeFormat::padded);
}

double PomodoroManager::remainingFraction() const
{
    const qint64 duration = currentPhaseDuration();
    if (duration < 1)
        return 0.0;
    // The time left can exceed the length, for instance when a setting is shortened during a run:
    // 1500 seconds left of 600 would give 2.5 and is held at 1.
    return std::clamp(static_cast<double>(m_timeRemaining) / static_cast<double>(duration), 0.0, 1.0);
}

void PomodoroManager::tick()
{
    // The phase ends on the tick after the one that reached 0, so 0:00 stays visible for a beat:
    // with 1 second left, the first tick shows 0 and the second ends the phase. The pause comes
    // first, or further ticks at 0 would end the phase again while the question waits.
    if (m_timeRemaining < 1) {
        pause();
        completePomodoroPhase();
        return;
    }
    setTimeRemaining(m_timeRemaining - 1);
}

// --- Days -------------------------------------------------------------------------------------------

QDate PomodoroManager::today() const
{
    return m_clock.now().toLocalTime().date();
}

// The stored value is a moment, turned into a local calendar day at each read. A missing date and
// an invalid one both count as no cycle yet.
std::optional<QDate> PomodoroManager::lastCycleDay() const
{
    const auto stored = m_defaults.date(kLastCycleDateKey);
    if (!stored || !stored->isValid())
        return std::nullopt;
    return stored->toLocalTime().date();
}

qint64 PomodoroManager::cyclesForDay(const QString& key) const
{
    // Today is answered from the live counter, other days from the map, where an unknown day reads
    // 0.
    if (key == dayKey(today()))
        return m_cyclesCompletedToday;
    return m_cyclesByDate.value(key, 0);
}

// Covers a cycle that ends before the minute check has noticed midnight. With 5 counted on Monday
// and a session ending at 00:00:20 on Tuesday, 5 is filed under Monday, the counter drops to 0 and
// then rises to 1 for Tuesday.
void PomodoroManager::recordCompletedCycle()
{
    const QDate day = today();
    if (const auto last = lastCycleDay(); last && *last != day) {
        if (m_cyclesCompletedToday >= 1)
            setCyclesForDayKey(dayKey(*last), m_cyclesCompletedToday);
        setCyclesCompletedToday(0);
    }
    setCyclesCompletedToday(m_cyclesCompletedToday + 1);
    setCyclesForDayKey(dayKey(day), m_cyclesCompletedToday);
    // The count and its date are stored together, because loadDailyState accepts the count only
    // when the date falls on today.
    m_defaults.setInteger(kCyclesCompletedTodayKey, m_cyclesCompletedToday);
    m_defaults.setDate(kLastCycleDateKey, m_clock.now());
}

void PomodoroManager::checkDayRollover()
{
    const auto last = lastCycleDay();
    if (!last || *last == today())
        return;
    // A zero is not filed. After a launch on a new day the counter is already 0 while the stored
    // date is still the old one, and writing it would overwrite that day's real count in the map.
    if (m_cyclesCompletedToday >= 1)
        setCyclesForDayKey(dayKey(*last), m_cyclesCompletedToday);
    setCyclesCompletedToday(0);
    m_defaults.setInteger(kCyclesCompletedTodayKey, 0);
    // Moving the date to today keeps the following checks from treating the same change of day as
    // new.
    m_defaults.setDate(kLastCycleDateKey, m_clock.now());
}

void PomodoroManager::loadDailyState()
{
    const auto last = lastCycleDay();
    if (last && *last == today())
        setCyclesCompletedToday(m_defaults.integer(kCyclesCompletedTodayKey, 0));
    else
        setCyclesCompletedToday(0);
    loadCyclesByDate();
}

void PomodoroManager::loadCyclesByDate()
{
    // A first run has no stored value, which is not an error: the map stays empty and nothing is
    // marked unreadable.
    if (!m_defaults.contains(kCyclesByDateKey))
        return;
    const auto bytes = m_defaults.data(kCyclesByDateKey);
    const auto counts = bytes ? decodeCounts(*bytes) : std::nullopt;
    if (!counts) {
        // Past days read 0 for now; the stored value stays as it is until a save keeps it aside.
        m_cyclesByDateUnreadable = true;
        qCWarning(lcPomodoro) << "Stored value under" << kCyclesByDateKey << "is unreadable; past days read 0";
        return;
    }
    setCyclesByDate(*counts);
}

void PomodoroManager::saveCyclesByDate()
{
    // The stored value is copied aside before setData below replaces it. The flag is cleared
    // first, so this happens once per failed load and later saves go straight to writing.
    if (m_cyclesByDateUnreadable) {
        m_cyclesByDateUnreadable = false;
        const QVariant raw = m_defaults.object(kCyclesByDateKey);
        if (raw.isValid()) {
            m_defaults.setObject(kCyclesByDateUnreadableKey, raw);
            qCWarning(lcPomodoro) << "Unreadable value under" << kCyclesByDateKey << "kept under"
                                  << kCyclesByDateUnreadableKey;
        }
    }
    QJsonObject object;
    for (auto it = m_cyclesByDate.cbegin(); it != m_cyclesByDate.cend(); ++it)
        object.insert(it.key(), it.value());
    m_defaults.setData(kCyclesByDateKey, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace tessarine::widgets::trackers

#include "moc_PomodoroManager.cpp"
