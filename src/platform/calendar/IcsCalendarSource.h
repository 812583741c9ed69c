#pragma once

#include "platform/calendar/CalendarSource.h"
#include "platform/calendar/IcsCalendarLibrary.h"
#include "platform/clock/Clock.h"

namespace tessarine::platform {

// Calendars and tasks from .ics files. There is no permission to ask for: a readable file is full
// access, and asking again looks at the folders again.
class IcsCalendarSource final : public CalendarSource {
public:
    explicit IcsCalendarSource(std::shared_ptr<IcsCalendarLibrary> library);
    static IcsCalendarSource& shared();

    CalendarAuthorizationStatus authorizationStatusForEvents() const override;
    std::shared_ptr<CalendarStore> makeStore() override;
    // Watches the calendar folders (inotify), never polls.
    void observeChanges(QObject* context, std::function<void()> changed) override;

private:
    std::shared_ptr<IcsCalendarLibrary> m_library;
};

class IcsReminderSource final : public ReminderSource {
public:
    IcsReminderSource(std::shared_ptr<IcsCalendarLibrary> library, Clock& clock);
    static IcsReminderSource& shared();

    void requestFullAccessToReminders(QObject* context, AccessAnswer done) override;
    void incompleteReminders(QObject* context, std::function<void(std::optional<QList<Reminder>>)> done) override;
    void completeReminder(const QString& calendarItemIdentifier, QObject* context,
                          std::function<void(ReminderCompletion)> done) override;

private:
    std::shared_ptr<IcsCalendarLibrary> m_library;
    Clock& m_clock;
};

} // namespace tessarine::platform
