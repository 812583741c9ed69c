#pragma once

#include "platform/clock/Clock.h"
#include "platform/defaults/StoredRecords.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace tessarine::platform {
class UserDefaults;
}

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::trackers {

// One daily habit. `icon` names a symbol.
struct Habit {
    QUuid id;
    QString name;
    QString icon;

    bool operator==(const Habit&) const = default;
};

using HabitCompletions = QMap<QUuid, QStringList>;
// Monotonic milliseconds (Clock::monotonicMs) until which a habit just ticked stays in view.
using HabitDeadlines = QMap<QUuid, qint64>;

// The stored forms: an array of {"id","name","icon"} and an object of upper-case id -> day keys.
QByteArray encodeHabits(const QList<Habit>& habits);
std::optional<QList<Habit>> decodeHabits(const QByteArray& json);
QByteArray encodeHabitCompletions(const HabitCompletions& completions);
// Members whose name is not a UUID are dropped; two names for one UUID have their lists merged, in
// order, each day once. None when the text is not an object of string arrays.
std::optional<HabitCompletions> decodeHabitCompletions(const QByteArray& json);

// The habits, the days each was done, and the short window in which a habit just done stays on the
// strip when done habits hide. One instance runs in the program.
class HabitManager : public QObject {
    Q_OBJECT
public:
    static inline const QString habitsKey = QStringLiteral("tessarine_habits");
    static inline const QString completionsKey = QStringLiteral("tessarine_habit_completions");
    static constexpr qint64 kStripVisibleMs = 2000;
    static constexpr int kMaxStreak = 365;

    HabitManager(platform::UserDefaults& defaults, settings::WidgetSettingsStore& store, platform::Clock& clock,
                 platform::DelayScheduler schedule = platform::scheduleOnTimer, QObject* parent = nullptr);

    static HabitManager& shared();
    static QList<Habit> defaultHabits();

    QList<Habit> habits() const { return m_habits; }
    void setHabits(const QList<Habit>& habits);
    HabitCompletions completions() const { return m_completions; }
    void setCompletions(const HabitCompletions& completions);
    HabitDeadlines habitStripVisibleUntil() const { return m_stripVisibleUntil; }

    platform::Clock& clock() const { return m_clock; }
    settings::WidgetSettingsStore& settingsStore() const { return m_store; }
    QString todayKey() const;

    bool isCompletedToday(const Habit& habit) const;
    void toggleHabitToday(const Habit& habit);
    void updateStripVisibility(const QUuid& id, bool wasDone, bool isDone);
    void setStripVisibleUntil(const QUuid& id, std::optional<qint64> deadline);
    // Whether a done habit is still inside its window at the moment of asking.
    bool isStripVisible(const QUuid& id) const;

    void addHabit(const QString& name, const QString& icon);
    void updateHabit(const Habit& habit);
    void deleteHabit(const QUuid& id);

    int completedTodayCount() const;
    // Days in a row, counting back from today, on which every current habit was done (at most 365).
    int currentStreak() const;

signals:
    void habitsChanged();
    void completionsChanged();
    void habitStripVisibleUntilChanged();

private:
    void loadHabits();
    void loadCompletions();
    void saveHabits();
    void saveCompletions();
    void setStripDeadlines(const HabitDeadlines& deadlines);

    platform::UserDefaults& m_defaults;
    settings::WidgetSettingsStore& m_store;
    platform::Clock& m_clock;
    platform::DelayScheduler m_schedule;
    platform::UnreadableValueKeeper m_unreadable;
    QList<Habit> m_habits;
    HabitCompletions m_completions;
    HabitDeadlines m_stripVisibleUntil;
};

// The habits a view lists. Filter mode (the strip and the full view): done habits drop out when
// `hideOnComplete` is on, unless still inside their window; when nothing is left, all habits show.
// `limit` (the strip's count) keeps the first ones. Show-all mode (the popover): every habit, those not
// done today first, each group in list order.
QList<Habit> filteredHabits(const HabitManager& manager, bool hideOnComplete,
                            std::optional<qint64> limit = std::nullopt);
QList<Habit> habitsNotDoneFirst(const HabitManager& manager);

// The habits popover: 228 wide, 40 per habit plus 60 up to 300 (108 with none); it scrolls beyond.
constexpr int kHabitsPopoverWidth = 228;
constexpr int habitsPopoverHeight(qint64 count)
{
    if (count <= 0)
        return 108;
    return count >= 6 ? 300 : int(40 * count + 60);
}
constexpr bool habitsPopoverScrolls(qint64 count)
{
    return count > 6;
}

} // namespace tessarine::widgets::trackers
