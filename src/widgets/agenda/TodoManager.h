#pragma once

#include "widgets/agenda/TodoItem.h"

#include "platform/clock/Clock.h"
#include "platform/defaults/StoredRecords.h"
#include "platform/work/Offload.h"

#include <QHash>
#include <QList>
#include <QObject>

#include <functional>

namespace tessarine::platform {
class UserDefaults;
}

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::agenda {

class RemindersManager;

// The todos widget's model: the local task list, stored in "tessarine_todos", and, while
// "todos.useReminders" is on, the user's open tasks, read again every 60 s from the first use for the
// life of the process. The strip line, the popover, the full view, the settings section and the
// command palette share it. A read of thousands of tasks is made into items, marked and compared with
// what is shown on `offload` (the program's workers): a read that finds nothing new costs the main
// thread nothing but the hand-over, and tells no view.
class TodoManager : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kKey = "tessarine_todos";
    // The repeating tasks of the user's list ticked here and still shown as done, so a restart keeps
    // the tick: by identifier, the occurrence ticked ("due", absent for none) and when ("tickedAt").
    static constexpr const char* kDoneOccurrencesKey = "tessarine_todos_done_occurrences";
    // More than this many stored ticks are not read back (a tick lasts a day or two at most).
    static constexpr qsizetype kMostDoneOccurrences = 1000;
    static constexpr qint64 kReminderPollMs = 60'000;

    TodoManager(platform::UserDefaults& defaults, settings::WidgetSettingsStore& settings, RemindersManager& reminders,
                platform::Clock& clock, platform::DelayScheduler schedule = platform::scheduleOnTimer,
                platform::Offload offload = platform::offloadToWorkers(), QObject* parent = nullptr);
    static TodoManager& shared();

    const QList<TodoItem>& localTodos() const { return m_localTodos; }
    // Every assignment saves, also of an equal list; observers hear only of a real change.
    void setLocalTodos(QList<TodoItem> todos);
    // Changes the local list in place (one change, one save).
    void modifyLocalTodos(const std::function<void(QList<TodoItem>&)>& change);
    const QList<TodoItem>& reminderTodos() const { return m_reminderTodos; }

    // Appends a task with the title trimmed of white space and line breaks; an empty title adds nothing.
    void addTodo(const QString& title);
    // A local task is ticked or unticked; a task from the user's list is only ever completed, there too.
    void toggleTodo(const TodoItem& item);
    // Open tasks first from the user's list (when on), then the local ones, at most
    // "todos.count" clamped to 1...20.
    QList<TodoItem> visibleTodos() const;
    // Moves the local tasks at `fromOffsets` to before `toOffset`, keeping their order, then saves.
    void moveTodos(const QList<int>& fromOffsets, int toOffset);
    // Reads the user's open tasks again when the setting is on, else empties them. Returns at once.
    void refreshReminders();

    void load();
    void save();

signals:
    void localTodosChanged();
    void reminderTodosChanged();

private:
    void setReminderTodos(QList<TodoItem> todos);
    void pollReminders();
    // Takes a fresh read of the user's tasks: marked and compared off the main thread.
    void takeReminderTodos(QList<TodoItem> todos);
    struct DoneTick;
    // The rows of repeating tasks ticked here stay ticked (see the .cpp); returns the ticks still in force.
    static QHash<QString, DoneTick> markDoneOccurrences(QList<TodoItem>& todos, const QHash<QString, DoneTick>& done,
                                                        const QDateTime& now);
    void setDoneSeries(QHash<QString, DoneTick> done);
    void loadDoneSeries();

    platform::UserDefaults& m_defaults;
    settings::WidgetSettingsStore& m_settings;
    RemindersManager& m_reminders;
    platform::Clock& m_clock;
    platform::DelayScheduler m_schedule;
    platform::Offload m_offload;
    platform::UnreadableValueKeeper m_unreadable;
    QList<TodoItem> m_localTodos;
    QList<TodoItem> m_reminderTodos;
    // Repeating tasks ticked here, by identifier: the due date of the occurrence ticked and when.
    struct DoneTick {
        std::optional<QDateTime> due;
        QDateTime tickedAt;
        friend bool operator==(const DoneTick&, const DoneTick&) = default;
    };
    QHash<QString, DoneTick> m_doneSeries;
    // Moves with every change of the shown tasks or the ticks made here, so a read marked and compared
    // against an older state is done again rather than applied.
    quint64 m_reminderState = 0;
    // Reads asked for, and the newest taken: a read that ends after a later one is dropped, and so is
    // one under way when the setting went off.
    quint64 m_readsAsked = 0;
    quint64 m_readTaken = 0;
};

} // namespace tessarine::widgets::agenda
