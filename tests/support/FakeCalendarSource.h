#pragma once

#include "platform/calendar/CalendarSource.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <optional>

namespace tessarine::testing {

// Answers are delivered on a later event-loop turn, as a real source's are; settle() runs them.
class FakeAnswerQueue {
public:
    void post(QObject* context, std::function<void()> answer);
    // Runs queued answers (and those they queue in turn) until none is left.
    void settle();
    int pending() const { return int(m_queue.size()); }

private:
    std::deque<std::pair<QPointer<QObject>, std::function<void()>>> m_queue;
};

// A calendar source whose every answer a test scripts: the access state, what a request answers
// (held until released when asked), the calendars each new store sees, and the events it returns.
class FakeCalendarSource final : public platform::CalendarSource {
public:
    struct AccessReply {
        bool granted = true;
        std::optional<QString> error;
        // The state the source reports once the request is answered.
        std::optional<platform::CalendarAuthorizationStatus> statusAfter;
    };

    platform::CalendarAuthorizationStatus status = platform::CalendarAuthorizationStatus::notDetermined;
    // Replies for the coming requests, in order; when empty, `defaultReply`.
    std::deque<AccessReply> replies;
    AccessReply defaultReply{true, std::nullopt, platform::CalendarAuthorizationStatus::fullAccess};
    // While set, access requests wait for releaseAccessRequests().
    bool holdAccessRequests = false;
    // The calendars the n-th store made (0-based) sees; by default `calendars`.
    std::function<QList<platform::CalendarInfo>(int store)> calendarsForStore;
    QList<platform::CalendarInfo> calendars{{QStringLiteral("cal-1"), QStringLiteral("Home")}};
    QList<platform::CalendarEvent> events;

    // What the stores were asked.
    int storesMade = 0;
    int accessRequests = 0;
    struct Query {
        QDateTime start;
        QDateTime end;
        QStringList calendarIdentifiers;
        int store = 0;
    };
    QList<Query> queries;

    FakeAnswerQueue answers;

    platform::CalendarAuthorizationStatus authorizationStatusForEvents() const override { return status; }
    std::shared_ptr<platform::CalendarStore> makeStore() override;
    void observeChanges(QObject* context, std::function<void()> changed) override;
    // Tells every observer that the calendars changed, as a sync tool's write would.
    void notifyChanged();
    int observers() const { return int(m_observers.size()); }
    void releaseAccessRequests();
    void settle() { answers.settle(); }

private:
    friend class FakeCalendarStore;
    void answerAccess(QObject* context, platform::AccessAnswer done);
    std::vector<std::pair<QPointer<QObject>, platform::AccessAnswer>> m_heldRequests;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_observers;
};

// A task source with a scripted list and completion results.
class FakeReminderSource final : public platform::ReminderSource {
public:
    bool grantAccess = true;
    std::optional<QString> accessError;
    // None stands for a fetch that hands over no list.
    std::optional<QList<platform::Reminder>> reminders = QList<platform::Reminder>{};
    // Completing a task removes it from `reminders` unless it is listed here with another result.
    QHash<QString, platform::ReminderCompletion> completionResults;

    int accessRequests = 0;
    int fetches = 0;
    QStringList completionRequests;
    FakeAnswerQueue answers;

    void requestFullAccessToReminders(QObject* context, platform::AccessAnswer done) override;
    void incompleteReminders(QObject* context,
                             std::function<void(std::optional<QList<platform::Reminder>>)> done) override;
    void completeReminder(const QString& calendarItemIdentifier, QObject* context,
                          std::function<void(platform::ReminderCompletion)> done) override;
    void settle() { answers.settle(); }
};

} // namespace tessarine::testing
