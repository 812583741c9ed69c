#include "widgets/agenda/RemindersManager.h"

#include "platform/calendar/IcsCalendarSource.h"
#include "platform/clock/Clock.h"
#include "platform/defaults/StoredRecords.h"

#include <QPointer>

#include <algorithm>

namespace tessarine::widgets::agenda {

namespace {

// Names the ids made for tasks whose identifier is not itself a UUID.
const QUuid kReminderIdNamespace(QStringLiteral("{6c1e2f0a-3b9d-5e47-9a41-0d2b7c85e3f6}"));

} // namespace

RemindersManager::RemindersManager(platform::ReminderSource& source, platform::Clock& clock, QObject* parent)
    : QObject(parent), m_source(source), m_clock(clock)
{
}

RemindersManager& RemindersManager::shared()
{
    static RemindersManager* manager =
        new RemindersManager(platform::IcsReminderSource::shared(), platform::Clock::system());
    return *manager;
}

void RemindersManager::withAccess(QObject* context, std::function<void(bool)> next)
{
    // Asked on every call; the answer decides whether the operation goes on.
    m_source.requestFullAccessToReminders(
        context, [next = std::move(next)](bool granted, std::optional<QString> error) { next(granted && !error); });
}

void RemindersManager::fetchIncompleteReminders(QObject* context, std::function<void(QList<TodoItem>)> done)
{
    withAccess(context, [this, context, done = std::move(done)](bool granted) {
        if (!granted) {
            done({});
            return;
        }
        m_source.incompleteReminders(context, [this, done](std::optional<QList<platform::Reminder>> reminders) {
            QList<TodoItem> items;
            QHash<QString, QDateTime> firstRead;
            if (reminders) {
                for (const platform::Reminder& reminder : *reminders) {
                    if (!reminder.title || reminder.title->isEmpty())
                        continue;
                    TodoItem item;
                    // The same task reads the same at every poll, so a poll that finds nothing new
                    // changes nothing: no random id, no creation time that moves with the clock.
                    const QString& identifier = reminder.calendarItemIdentifier;
                    item.id = platform::uuidFromText(identifier)
                                  .value_or(QUuid::createUuidV5(kReminderIdNamespace, identifier));
                    item.title = *reminder.title;
                    item.isCompleted = false;
                    if (reminder.creationDate) {
                        item.createdAt = *reminder.creationDate;
                    } else {
                        item.createdAt = m_firstRead.value(identifier, m_clock.now());
                        firstRead.insert(identifier, item.createdAt);
                    }
                    item.reminderId = reminder.calendarItemIdentifier;
                    item.due = reminder.dueDate;
                    item.allDay = reminder.allDay;
                    item.repeats = reminder.repeats;
                    items.append(std::move(item));
                }
            }
            if (reminders)
                m_firstRead = std::move(firstRead);
            std::stable_sort(items.begin(), items.end(),
                             [](const TodoItem& a, const TodoItem& b) { return a.createdAt < b.createdAt; });
            done(std::move(items));
        });
    });
}

void RemindersManager::completeReminder(const QString& identifier, QObject* context, std::function<void()> done)
{
    withAccess(context, [this, identifier, context, done = std::move(done)](bool granted) {
        if (!granted) {
            done();
            return;
        }
        // Not found, or the file could not be written: nothing to report; the next fetch shows the truth.
        m_source.completeReminder(identifier, context, [done](platform::ReminderCompletion) { done(); });
    });
}

} // namespace tessarine::widgets::agenda

#include "moc_RemindersManager.cpp"
