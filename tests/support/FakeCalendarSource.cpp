/*
 * Plays a calendar and a task source from scripted data, recording what was asked. Requests post
 * their answers to a FakeAnswerQueue, and callers hear nothing until the test calls settle(). The
 * stores made by one calendar source refer back to it, sharing its data, counters and queue, so
 * the source must outlive them. Change notices alone bypass the queue and reach observers at once.
 */
#include "support/FakeCalendarSource.h"

namespace tessarine::testing {

using platform::AccessAnswer;
using platform::CalendarEvent;
using platform::CalendarInfo;
using platform::ReminderCompletion;

void FakeAnswerQueue::post(QObject* context, std::function<void()> answer)
{
    m_queue.emplace_back(context, std::move(answer));
}

void FakeAnswerQueue::settle()
{
    // Bounded, so a test whose code loops on answers fails instead of hanging.
    for (int i = 0; i < 10'000 && !m_queue.empty(); ++i) {
        // Moved out and popped before it runs, so an answer can post further ones to the queue. An
        // entry whose context is gone is dropped unanswered, yet counts towards the bound.
        auto [context, answer] = std::move(m_queue.front());
        m_queue.pop_front();
        if (context)
            answer();
    }
}

class FakeCalendarStore final : public platform::CalendarStore {
public:
    FakeCalendarStore(FakeCalendarSource& source, int number) : m_source(source), m_number(number) {}

    void requestFullAccessToEvents(QObject* context, AccessAnswer done) override
    {
        m_source.answerAccess(context, std::move(done));
    }

    void eventCalendars(QObject* context, std::function<void(QList<CalendarInfo>)> done) override
    {
        // Copied when asked, so changing the script before settle() doesn't alter an answer
        // already queued.
        const QList<CalendarInfo> calendars =
            m_source.calendarsForStore ? m_source.calendarsForStore(m_number) : m_source.calendars;
        m_source.answers.post(context, [done = std::move(done), calendars] { done(calendars); });
    }

    void events(const QDateTime& start, const QDateTime& end, const QStringList& calendarIdentifiers, QObject* context,
                std::function<void(QList<CalendarEvent>)> done) override
    {
        m_source.queries.append({start, end, calendarIdentifiers, m_number});
        const QList<CalendarEvent> events = m_source.events;
        m_source.answers.post(context, [done = std::move(done), events] { done(events); });
    }

private:
    FakeCalendarSource& m_source;
    int m_number;
};

std::shared_ptr<platform::CalendarStore> FakeCalendarSource::makeStore()
{
    // The store gets the count before the increment: the first is number 0 and leaves storesMade
    // at 1.
    return std::make_shared<FakeCalendarStore>(*this, storesMade++);
}

void FakeCalendarSource::observeChanges(QObject* context, std::function<void()> changed)
{
    m_observers.emplace_back(context, std::move(changed));
}

void FakeCalendarSource::notifyChanged()
{
    // Observers whose context is gone are skipped but stay in the list, so observers() still
    // counts them.
    for (const auto& [context, changed] : m_observers) {
        if (context)
            changed();
    }
}

void FakeCalendarSource::answerAccess(QObject* context, AccessAnswer done)
{
    ++accessRequests;
    if (holdAccessRequests) {
        m_heldRequests.emplace_back(context, std::move(done));
        return;
    }
    // The reply is picked when the request is made, so replies match requests in order, whichever
    // contexts survive until settle().
    AccessReply reply = defaultReply;
    if (!replies.empty()) {
        reply = replies.front();
        replies.pop_front();
    }
    // The status changes only when the answer runs, and before done, so the callback already sees
    // the new state. If the context is gone by then, neither happens.
    answers.post(context, [this, reply, done = std::move(done)] {
        if (reply.statusAfter)
            status = *reply.statusAfter;
        done(reply.granted, reply.error);
    });
}

void FakeCalendarSource::releaseAccessRequests()
{
    // Cleared first, or answerAccess would hold the same requests again. Released requests are
    // only queued here; settle() must still deliver them.
    holdAccessRequests = false;
    auto held = std::move(m_heldRequests);
    m_heldRequests.clear();
    for (auto& [context, done] : held) {
        // Requests whose context is gone drop out of the count: with two held and one context
        // destroyed, accessRequests goes from 2 to 1.
        --accessRequests; // counted again by answerAccess
        if (context)
            answerAccess(context, std::move(done));
    }
}

void FakeReminderSource::requestFullAccessToReminders(QObject* context, AccessAnswer done)
{
    ++accessRequests;
    answers.post(context, [this, done = std::move(done)] { done(grantAccess, accessError); });
}

void FakeReminderSource::incompleteReminders(QObject* context,
                                             std::function<void(std::optional<QList<platform::Reminder>>)> done)
{
    ++fetches;
    // The list is read when the answer runs, so a fetch queued after a completion sees its effect.
    answers.post(context, [this, done = std::move(done)] { done(reminders); });
}

void FakeReminderSource::completeReminder(const QString& calendarItemIdentifier, QObject* context,
                                          std::function<void(ReminderCompletion)> done)
{
    completionRequests.append(calendarItemIdentifier);
    answers.post(context, [this, calendarItemIdentifier, done = std::move(done)] {
        ReminderCompletion result = completionResults.value(calendarItemIdentifier, ReminderCompletion::completed);
        // A scripted result other than completed leaves the list untouched, and with no list at
        // all the result is passed on as it is.
        if (result == ReminderCompletion::completed && reminders) {
            // A repeating task moves on a day, as a daily series does; any other goes.
            for (platform::Reminder& r : *reminders) {
                // The moved task stays listed, so one due on the 3rd is next due on the 4th. A
                // repeating task without a due date is removed like the others.
                if (r.calendarItemIdentifier == calendarItemIdentifier && r.repeats && r.dueDate) {
                    r.dueDate = r.dueDate->addDays(1);
                    done(result);
                    return;
                }
            }
            // An unchanged size means no task had this identifier, which turns the default
            // completed into notFound.
            const auto before = reminders->size();
            reminders->removeIf(
                [&](const platform::Reminder& r) { return r.calendarItemIdentifier == calendarItemIdentifier; });
            if (reminders->size() == before)
                result = ReminderCompletion::notFound;
        }
        done(result);
    });
}

} // namespace tessarine::testing
