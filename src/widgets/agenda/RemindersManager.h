#pragma once

#include "widgets/agenda/TodoItem.h"

#include "platform/calendar/CalendarSource.h"

#include <QDateTime>
#include <QHash>
#include <QObject>

#include <functional>

namespace tessarine::platform {
class Clock;
}

namespace tessarine::widgets::agenda {

// The user's open tasks as TodoItems, and ticking one off in the user's task list. The source does
// its reading and writing on its own worker thread; answers come back on the main thread. Never fails
// towards its caller: no access gives an empty list, a failed completion changes nothing.
class RemindersManager : public QObject {
    Q_OBJECT
public:
    RemindersManager(platform::ReminderSource& source, platform::Clock& clock, QObject* parent = nullptr);
    static RemindersManager& shared();

    // Open tasks with a non-empty title, sorted by creation (stable). `done` runs while `context` lives.
    // A task reads the same at every read while it is unchanged: its id follows from its identifier,
    // and one with no creation date keeps the time it was first read.
    void fetchIncompleteReminders(QObject* context, std::function<void(QList<TodoItem>)> done);
    void completeReminder(const QString& identifier, QObject* context, std::function<void()> done);

private:
    void withAccess(QObject* context, std::function<void(bool)> next);

    platform::ReminderSource& m_source;
    platform::Clock& m_clock;
    // When each task without a creation date was first read, by identifier (only tasks still open).
    QHash<QString, QDateTime> m_firstRead;
};

} // namespace tessarine::widgets::agenda
