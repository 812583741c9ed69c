#include "widgets/agenda/RemindersManager.h"

#include "platform/calendar/IcsCalendarSource.h"
#include "platform/clock/Clock.h"
#include "platform/defaults/StoredRecords.h"

#include <QPointer>

#include <algorithm>
#include <memory>

namespace tessarine::widgets::agenda {

namespace {

// Names the ids made for tasks whose identifier is not itself a UUID.
const QUuid kReminderIdNamespace(QStringLiteral("{6c1e2f0a-3b9d-5e47-9a41-0d2b7c85e3f6}"));

struct Converted {
    QList<TodoItem> items;
    QHash<QString, QDateTime> firstRead;
};

// Open tasks with a title as items, by creation (stable). Runs on a worker: it touches only its
// arguments.
Converted convert(const QList<platform::Reminder>& reminders, const QHash<QString, QDateTime>& firstRead,
                  const QDateTime& now)
{
    Converted converted;
    converted.items.reserve(reminders.size());
    for (const platform::Reminder& reminder : reminders) {
        if (!reminder.title || reminder.title->isEmpty())
            continue;
        TodoItem item;
        // The same task reads the same at every poll, so a poll that finds nothing new changes
        // nothing: no random id, no creation time that moves with the clock.
        const QString& identifier = reminder.calendarItemIdentifier;
        item.id = platform::uuidFromText(identifier).value_or(QUuid::createUuidV5(kReminderIdNamespace, identifier));
        item.title = *reminder.title;
        item.isCompleted = false;
        if (reminder.creationDate) {
            item.createdAt = *reminder.creationDate;
        } else {
            item.createdAt = firstRead.value(identifier, now);
            converted.firstRead.insert(identifier, item.createdAt);
        }
        item.reminderId = reminder.calendarItemIdentifier;
        item.due = reminder.dueDate;
        item.allDay = reminder.allDay;
        item.repeats = reminder.repeats;
        converted.items.append(std::move(item));
    }
    std::stable_sort(converted.items.begin(), converted.items.end(),
                     [](const TodoItem& a, const TodoItem& b) { return a.createdAt < b.createdAt; });
    return converted;
}

} // namespace

RemindersManager::RemindersManager(platform::ReminderSource& source, platform::Clock& clock, platform::Offload offload,
                                   QObject* parent)
    : QObject(parent), m_source(source), m_clock(clock), m_offload(std::move(offload))
{
}

RemindersManager& RemindersManager::shared()
{
    static RemindersManager* manager = new RemindersManager(platform::IcsReminderSource::shared(),
                                                            platform::Clock::system(), platform::offloadToWorkers());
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
    const quint64 fetch = ++m_asked;
    QPointer<QObject> caller(context);
    // Whoever hands the answer over first lets the earlier fetches go. Shared, so the worker's step
    // holds it without copying what it captured.
    auto answer = std::make_shared<std::function<void(QList<TodoItem>)>>(
        [this, fetch, caller, done = std::move(done)](QList<TodoItem> items) {
            if (fetch < m_answered)
                return;
            m_answered = fetch;
            if (caller)
                done(std::move(items));
        });
    withAccess(context, [this, context, fetch, answer](bool granted) {
        if (!granted) {
            (*answer)({});
            return;
        }
        m_source.incompleteReminders(
            context, [this, fetch, answer](std::optional<QList<platform::Reminder>> reminders) {
                if (!reminders) {
                    (*answer)({});
                    return;
                }
                m_offload(this,
                          [this, fetch, answer, reminders = std::move(*reminders), firstRead = m_firstRead,
                           now = m_clock.now()]() -> std::function<void()> {
                              auto converted = std::make_shared<Converted>(convert(reminders, firstRead, now));
                              return [this, fetch, answer, converted] {
                                  // A fetch overtaken by a later answer keeps the first-read times of that one.
                                  if (fetch >= m_answered)
                                      m_firstRead = std::move(converted->firstRead);
                                  (*answer)(std::move(converted->items));
                              };
                          });
            });
    });
}

void RemindersManager::completeReminder(const QString& identifier, QObject* context, std::function<void()> done)
{
    // A repeating reminder completed twice would skip an occurrence: a second tick while the first is
    // being written is turned away.
    const platform::InFlight::Hold run = m_completions.begin(identifier);
    if (!run) {
        done();
        return;
    }
    withAccess(context, [this, identifier, context, run, done = std::move(done)](bool granted) {
        if (!granted) {
            run->end();
            done();
            return;
        }
        // Not found, or the file could not be written: nothing to report; the next fetch shows the truth.
        m_source.completeReminder(identifier, context, [run, done](platform::ReminderCompletion) {
            run->end();
            done();
        });
    });
}

} // namespace tessarine::widgets::agenda

#include "moc_RemindersManager.cpp"
