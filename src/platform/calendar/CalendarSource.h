#pragma once

#include "platform/calendar/CalendarTypes.h"

#include <QStringList>

#include <functional>
#include <memory>

class QObject;

namespace tessarine::platform {

// Answers arrive on the thread of `context` (the main thread), and only while `context` exists.
using AccessAnswer = std::function<void(bool granted, std::optional<QString> error)>;

// A handle on the user's calendars, made by a CalendarSource. A new handle sees calendars that an
// older one missed; handles are cheap, and work already started on a dropped handle still answers.
class CalendarStore {
public:
    virtual ~CalendarStore() = default;

    virtual void requestFullAccessToEvents(QObject* context, AccessAnswer done) = 0;
    // The calendars that hold events.
    virtual void eventCalendars(QObject* context, std::function<void(QList<CalendarInfo>)> done) = 0;
    // The event occurrences that overlap [start, end), over the given calendars (identifiers), or over
    // all calendars when the list is empty, in the source's own order.
    virtual void events(const QDateTime& start, const QDateTime& end, const QStringList& calendarIdentifiers,
                        QObject* context, std::function<void(QList<CalendarEvent>)> done) = 0;
    // The calendar files found but not read, with why. A source made of no files has none.
    virtual void leftOutCalendarFiles(QObject* context, std::function<void(QList<CalendarFileLeftOut>)> done)
    {
        (void)context;
        done({});
    }
};

// The user's calendars. Reading the status is cheap and synchronous.
class CalendarSource {
public:
    virtual ~CalendarSource() = default;

    virtual CalendarAuthorizationStatus authorizationStatusForEvents() const = 0;
    virtual std::shared_ptr<CalendarStore> makeStore() = 0;
    // Calls `changed` on the thread of `context`, while it exists, when the calendars may have changed
    // behind the program's back (a sync tool, another program). A source that cannot tell never does.
    virtual void observeChanges(QObject* context, std::function<void()> changed)
    {
        (void)context;
        (void)changed;
    }
};

// The user's tasks.
class ReminderSource {
public:
    virtual ~ReminderSource() = default;

    virtual void requestFullAccessToReminders(QObject* context, AccessAnswer done) = 0;
    // Every task that is not completed, in the source's order; none when the source handed over no list.
    virtual void incompleteReminders(QObject* context, std::function<void(std::optional<QList<Reminder>>)> done) = 0;
    // Marks the task with this identifier completed and saves it.
    virtual void completeReminder(const QString& calendarItemIdentifier, QObject* context,
                                  std::function<void(ReminderCompletion)> done) = 0;
};

} // namespace tessarine::platform
