/*
 * Keeps the habits and the days they were done, in memory and as JSON in the user defaults.
 * Changes replace a whole list or map through setHabits or setCompletions, which store it and then
 * signal if it differs. A tick runs from toggleHabitToday to updateStripVisibility, which may open
 * a short window held as a deadline on the monotonic clock. The list functions at the end combine
 * completions and windows into what a view shows.
 */
#include "widgets/trackers/HabitManager.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/words/TextUnits.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/trackers/TrackerTime.h"
#include "widgets/trackers/TrackersModule.h"
#include "widgets/trackers/TrackersSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <algorithm>

namespace tessarine::widgets::trackers {

// --- Stored forms -------------------------------------------------------------------------------------

QByteArray encodeHabits(const QList<Habit>& habits)
{
    QJsonArray array;
    for (const Habit& habit : habits) {
        QJsonObject object;
        object.insert(QStringLiteral("id"), platform::uuidText(habit.id));
        object.insert(QStringLiteral("name"), habit.name);
        object.insert(QStringLiteral("icon"), habit.icon);
        array.append(object);
    }
    return platform::encodeRecordArray(array);
}

std::optional<QList<Habit>> decodeHabits(const QByteArray& json)
{
    return platform::decodeRecordList<Habit>(json, [](const QJsonObject& object) -> std::optional<Habit> {
        platform::RecordReader reader(object);
        Habit habit;
        habit.id = reader.requiredUuid(QStringLiteral("id"));
        habit.name = reader.requiredString(QStringLiteral("name"));
        habit.icon = reader.requiredString(QStringLiteral("icon"));
        // Asked once, after all three reads: a record gives a habit only when the reader is still
        // ok by then.
        if (!reader.ok())
            return std::nullopt;
        return habit;
    });
}

QByteArray encodeHabitCompletions(const HabitCompletions& completions)
{
    QJsonObject object;
    for (auto it = completions.cbegin(); it != completions.cend(); ++it)
        object.insert(platform::uuidText(it.key()), QJsonArray::fromStringList(it.value()));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<HabitCompletions> decodeHabitCompletions(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    HabitCompletions completions;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // This check comes before the one on the name, so a value that is not an array rejects the
        // whole text even under a name that is no UUID.
        if (!it.value().isArray())
            return std::nullopt;
        QStringList days;
        for (const QJsonValue& day : it.value().toArray()) {
            if (!day.isString())
                return std::nullopt;
            days.append(day.toString());
        }
        const std::optional<QUuid> id = platform::uuidFromText(it.key());
        if (!id)
            continue;
        // The same habit under a second spelling of its id: both lists are kept.
        QStringList& merged = completions[*id];
        // Lists ["a","b"] and ["b","c"] for one habit become a, b, c. A day repeated inside a
        // single list is dropped too, which matters because toggleHabitToday removes just one
        // entry when a day is undone.
        for (const QString& day : std::as_const(days)) {
            if (!merged.contains(day))
                merged.append(day);
        }
    }
    return completions;
}

// --- HabitManager -------------------------------------------------------------------------------------

HabitManager::HabitManager(platform::UserDefaults& defaults, settings::WidgetSettingsStore& store,
                           platform::Clock& clock, platform::DelayScheduler schedule, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_store(store)
    , m_clock(clock)
    , m_schedule(std::move(schedule))
    , m_unreadable(defaults)
{
    loadHabits();
    loadCompletions();
    // A stored list that reads well but holds no habits ends up here like a missing one, so after
    // the last habit is deleted the defaults return at the next start.
    if (m_habits.isEmpty()) {
        // In the unreadable case the field is assigned directly, because setHabits would save at
        // once.
        if (m_unreadable.isUnreadable(habitsKey)) {
            // The stored list stays as it is until the user changes the habits.
            m_habits = defaultHabits();
        } else {
            setHabits(defaultHabits());
        }
    }
}

HabitManager& HabitManager::shared()
{
    return TrackersModule::program().habits();
}

QList<Habit> HabitManager::defaultHabits()
{
    // The ids are new on each call, so two lists from here never compare equal although their
    // names and icons match.
    return {
        {QUuid::createUuid(), QStringLiteral("Drink water"), QStringLiteral("drop.fill")},
        {QUuid::createUuid(), QStringLiteral("Stand"), QStringLiteral("figure.stand")},
        {QUuid::createUuid(), QStringLiteral("Stretch"), QStringLiteral("figure.flexibility")},
    };
}

void HabitManager::loadHabits()
{
    // A missing key returns without being marked unreadable; the constructor relies on this to
    // tell a first start from a value it could not decode.
    if (!m_defaults.contains(habitsKey))
        return;
    const std::optional<QByteArray> stored = m_defaults.data(habitsKey);
    const std::optional<QList<Habit>> decoded = stored ? decodeHabits(*stored) : std::nullopt;
    if (!decoded) {
        m_unreadable.markUnreadable(habitsKey);
        return;
    }
    setHabits(*decoded);
}

void HabitManager::loadCompletions()
{
    if (!m_defaults.contains(completionsKey))
        return;
    const std::optional<QByteArray> stored = m_defaults.data(completionsKey);
    const std::optional<HabitCompletions> decoded = stored ? decodeHabitCompletions(*stored) : std::nullopt;
    if (!decoded) {
        m_unreadable.markUnreadable(completionsKey);
        return;
    }
    // Going through setCompletions writes the decoded map straight back, so lists merged and names
    // dropped while decoding change the stored text as well.
    setCompletions(*decoded);
}

void HabitManager::saveHabits()
{
    // Has to run before setData, which replaces the value under the key, unreadable or not.
    m_unreadable.keepAsideBeforeWrite(habitsKey);
    m_defaults.setData(habitsKey, encodeHabits(m_habits));
}

void HabitManager::saveCompletions()
{
    m_unreadable.keepAsideBeforeWrite(completionsKey);
    m_defaults.setData(completionsKey, encodeHabitCompletions(m_completions));
}

void HabitManager::setHabits(const QList<Habit>& habits)
{
    // Compared before the assignment. The save happens even for an equal list; only the signal
    // depends on the difference, and it goes out last so that listeners find the new list in
    // memory and in the defaults.
    const bool changed = habits != m_habits;
    m_habits = habits;
    saveHabits();
    if (changed)
        emit habitsChanged();
}

void HabitManager::setCompletions(const HabitCompletions& completions)
{
    const bool changed = completions != m_completions;
    m_completions = completions;
    saveCompletions();
    if (changed)
        emit completionsChanged();
}

void HabitManager::setStripDeadlines(const HabitDeadlines& deadlines)
{
    // Deadlines live in memory only: they are monotonic times and are not written to the defaults.
    if (deadlines == m_stripVisibleUntil)
        return;
    m_stripVisibleUntil = deadlines;
    emit habitStripVisibleUntilChanged();
}

QString HabitManager::todayKey() const
{
    // The day is the local one, so what counts as done today starts afresh at local midnight.
    return dayKey(m_clock.now().toLocalTime().date());
}

bool HabitManager::isCompletedToday(const Habit& habit) const
{
    return m_completions.value(habit.id).contains(todayKey());
}

void HabitManager::toggleHabitToday(const Habit& habit)
{
    // Read before the map changes, since updateStripVisibility needs the state on both sides of
    // the toggle.
    const bool wasDone = isCompletedToday(habit);
    const QString today = todayKey();
    HabitCompletions completions = m_completions;
    QStringList days = completions.value(habit.id);
    if (days.contains(today))
        days.removeOne(today);
    else
        days.append(today);
    // A habit whose last day is undone loses its entry instead of keeping an empty list.
    if (days.isEmpty())
        completions.remove(habit.id);
    else
        completions.insert(habit.id, days);
    // completionsChanged goes out here, before the window is opened or closed;
    // habitStripVisibleUntilChanged follows if the deadlines change. A view using filteredHabits
    // depends on both signals.
    setCompletions(completions);
    updateStripVisibility(habit.id, wasDone, isCompletedToday(habit));
}

void HabitManager::updateStripVisibility(const QUuid& id, bool wasDone, bool isDone)
{
    // With hiding off, or the habit no longer done, no window is needed, and one still open is
    // closed.
    if (!(trackerSettings::habitsHideOnComplete.get(m_store) && isDone)) {
        setStripVisibleUntil(id, std::nullopt);
        return;
    }
    // A habit that was done already keeps its running deadline; it is not extended.
    if (wasDone)
        return;
    // Ticked at 5000 the deadline is 7000. Undone and ticked again at 6000 it is 8000, so the
    // first callback, due at 7000, finds another value and leaves the new window open.
    const qint64 deadline = m_clock.monotonicMs() + kStripVisibleMs;
    setStripVisibleUntil(id, deadline);
    // Only this deadline's own expiry removes it: an undo or a later tick has replaced it otherwise.
    m_schedule(std::chrono::milliseconds(kStripVisibleMs), this, [this, id, deadline] {
        if (m_stripVisibleUntil.contains(id) && m_stripVisibleUntil.value(id) == deadline)
            setStripVisibleUntil(id, std::nullopt);
    });
}

void HabitManager::setStripVisibleUntil(const QUuid& id, std::optional<qint64> deadline)
{
    // Works on a copy so that setStripDeadlines can compare old and new: removing an id that has
    // no deadline emits nothing.
    HabitDeadlines deadlines = m_stripVisibleUntil;
    if (deadline)
        deadlines.insert(id, *deadline);
    else
        deadlines.remove(id);
    setStripDeadlines(deadlines);
}

bool HabitManager::isStripVisible(const QUuid& id) const
{
    const auto it = m_stripVisibleUntil.constFind(id);
    // Judged by the clock and not by the entry alone, so a callback that runs late does not
    // lengthen the window. The deadline itself still counts as inside.
    return it != m_stripVisibleUntil.cend() && m_clock.monotonicMs() <= it.value();
}

void HabitManager::addHabit(const QString& name, const QString& icon)
{
    // A name of nothing but spaces and tabs is ignored without any signal; otherwise the trimmed
    // form is stored.
    const QString trimmed = platform::trimmedSpacesAndTabs(name);
    if (trimmed.isEmpty())
        return;
    QList<Habit> habits = m_habits;
    habits.append(Habit{QUuid::createUuid(), trimmed, icon});
    setHabits(habits);
}

void HabitManager::updateHabit(const Habit& habit)
{
    QList<Habit> habits = m_habits;
    // Matched by id and replaced in place, so the habit keeps its position. An unknown id neither
    // saves nor signals.
    const auto it = std::find_if(habits.begin(), habits.end(), [&](const Habit& h) { return h.id == habit.id; });
    if (it == habits.end())
        return;
    *it = habit;
    setHabits(habits);
}

void HabitManager::deleteHabit(const QUuid& id)
{
    // The id has to leave the list, the completions and the deadlines. Each step emits its own
    // signal, so listeners to habitsChanged run while the completions still hold the deleted id.
    QList<Habit> habits = m_habits;
    habits.removeIf([&](const Habit& h) { return h.id == id; });
    setHabits(habits);
    HabitCompletions completions = m_completions;
    completions.remove(id);
    setCompletions(completions);
    setStripVisibleUntil(id, std::nullopt);
}

int HabitManager::completedTodayCount() const
{
    const QString today = todayKey();
    // Counts over the current habits and not over the map, so days stored under an id that is no
    // longer listed add nothing.
    return int(std::count_if(m_habits.cbegin(), m_habits.cend(),
                             [&](const Habit& h) { return m_completions.value(h.id).contains(today); }));
}

int HabitManager::currentStreak() const
{
    if (m_habits.isEmpty())
        return 0;
    const QDateTime now = m_clock.now().toLocalTime();
    // Stops at the first day on which any habit was missed: all done today and yesterday but not
    // the day before gives 2. If today is incomplete the result is 0, whatever came before. Past
    // days are judged by the current habits, so a newly added one, done for the first time today,
    // limits the streak to 1.
    for (int n = 0; n < kMaxStreak; ++n) {
        const QString key = dayKey(now.addDays(-n).date());
        for (const Habit& habit : m_habits) {
            if (!m_completions.value(habit.id).contains(key))
                return n;
        }
    }
    return kMaxStreak;
}

// --- What views list ----------------------------------------------------------------------------------

QList<Habit> filteredHabits(const HabitManager& manager, bool hideOnComplete, std::optional<qint64> limit)
{
    const QList<Habit> all = manager.habits();
    QList<Habit> kept;
    for (const Habit& habit : all) {
        if (hideOnComplete && manager.isCompletedToday(habit) && !manager.isStripVisible(habit.id))
            continue;
        kept.append(habit);
    }
    // Comes before the limit, so the fallback is shortened as well: three habits, all done and
    // hidden, with a limit of 2 show the first two.
    if (kept.isEmpty())
        kept = all;
    // The size check keeps resize from growing a short list with blank habits. A limit of zero or
    // less gives an empty list.
    if (limit && kept.size() > std::max<qint64>(*limit, 0))
        kept.resize(std::max<qint64>(*limit, 0));
    return kept;
}

QList<Habit> habitsNotDoneFirst(const HabitManager& manager)
{
    QList<Habit> habits = manager.habits();
    // The stable form keeps list order within each group: A done, B open, C done, D open becomes
    // B, D, A, C.
    std::stable_partition(habits.begin(), habits.end(), [&](const Habit& h) { return !manager.isCompletedToday(h); });
    return habits;
}

} // namespace tessarine::widgets::trackers

#include "moc_HabitManager.cpp"
