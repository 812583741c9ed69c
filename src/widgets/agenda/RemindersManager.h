#pragma once

#include "widgets/agenda/TodoItem.h"

#include "platform/calendar/CalendarSource.h"
#include "platform/work/InFlight.h"
#include "platform/work/Offload.h"

#include <QDateTime>
#include <QHash>
#include <QObject>

#include <functional>

namespace tessarine::platform {
class Clock;
}

namespace tessarine::widgets::agenda {

// The user's open tasks as TodoItems, and ticking one off in the user's task list. The source does
// its reading and writing on its own worker thread, and the tasks are made into items and sorted on
// `offload` (the program's workers): a list of thousands costs the main thread only its hand-over.
// Answers come back on the main thread. Never fails towards its caller: no access gives an empty
// list, a failed completion changes nothing.
class RemindersManager : public QObject {
    Q_OBJECT
public:
    RemindersManager(platform::ReminderSource& source, platform::Clock& clock,
                     platform::Offload offload = platform::offloadToWorkers(), QObject* parent = nullptr);
    static RemindersManager& shared();

    // Open tasks with a non-empty title, sorted by creation (stable). `done` runs while `context` lives.
    // A task reads the same at every read while it is unchanged: its id follows from its identifier,
    // and one with no creation date keeps the time it was first read. Answers come in the order asked.
    void fetchIncompleteReminders(QObject* context, std::function<void(QList<TodoItem>)> done);
    // One completion of a task is under way at a time: another asked for meanwhile is refused and its
    // `done` runs at once.
    void completeReminder(const QString& identifier, QObject* context, std::function<void()> done);

private:
    void withAccess(QObject* context, std::function<void(bool)> next);

    platform::ReminderSource& m_source;
    platform::Clock& m_clock;
    platform::Offload m_offload;
    // When each task without a creation date was first read, by identifier (only tasks still open).
    QHash<QString, QDateTime> m_firstRead;
    // Fetches asked for, and the last whose answer was handed over: conversions run side by side on
    // the workers, and one that ends after a later one is dropped.
    quint64 m_asked = 0;
    quint64 m_answered = 0;
    platform::InFlight m_completions;
};

} // namespace tessarine::widgets::agenda
