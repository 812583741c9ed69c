/*
 * Answers calendar and task requests by queuing each read or write as a job on a shared
 * IcsCalendarLibrary. The library runs the job on its worker and hands the result to `done` on the
 * main thread, so callers return at once; if `context` is gone by then, `done` is not called. Only
 * the authorization status is answered directly, from what the last folder walk found.
 */
#include "platform/calendar/IcsCalendarSource.h"

namespace tessarine::platform {

namespace {

class IcsCalendarStore final : public CalendarStore {
public:
    explicit IcsCalendarStore(std::shared_ptr<IcsCalendarLibrary> library) : m_library(std::move(library)) {}

    void requestFullAccessToEvents(QObject* context, AccessAnswer done) override
    {
        requestAccess(*m_library, context, std::move(done));
    }

    void eventCalendars(QObject* context, std::function<void(QList<CalendarInfo>)> done) override
    {
        m_library->run<QList<CalendarInfo>>([](IcsCalendarLibrary& library) { return library.calendars(); }, context,
                                            std::move(done));
    }

    // The job runs after this call has returned, so it captures copies of the range and
    // identifiers; capturing the reference parameters could leave it reading destroyed objects.
    void events(const QDateTime& start, const QDateTime& end, const QStringList& calendarIdentifiers, QObject* context,
                std::function<void(QList<CalendarEvent>)> done) override
    {
        m_library->run<QList<CalendarEvent>>(
            [start, end, calendarIdentifiers](IcsCalendarLibrary& library) {
                return library.events(start, end, calendarIdentifiers);
            },
            context, std::move(done));
    }

    void leftOutCalendarFiles(QObject* context, std::function<void(QList<CalendarFileLeftOut>)> done) override
    {
        m_library->run<QList<CalendarFileLeftOut>>([](IcsCalendarLibrary& library) { return library.leftOutFiles(); },
                                                   context, std::move(done));
    }

    // Static so that IcsReminderSource can use it without a store. Finding no file and finding
    // only unreadable ones both give `granted` false; the second argument is empty either way.
    static void requestAccess(IcsCalendarLibrary& library, QObject* context, AccessAnswer done)
    {
        library.run<bool>(
            [](IcsCalendarLibrary& l) { return l.accessStatus() == CalendarAuthorizationStatus::fullAccess; }, context,
            [done = std::move(done)](bool granted) { done(granted, std::nullopt); });
    }

private:
    std::shared_ptr<IcsCalendarLibrary> m_library;
};

} // namespace

IcsCalendarSource::IcsCalendarSource(std::shared_ptr<IcsCalendarLibrary> library) : m_library(std::move(library))
{
}

IcsCalendarSource& IcsCalendarSource::shared()
{
    static IcsCalendarSource source(IcsCalendarLibrary::shared());
    return source;
}

CalendarAuthorizationStatus IcsCalendarSource::authorizationStatusForEvents() const
{
    // Cheap on purpose: the views ask at every refresh, on the main thread. The walk itself happens on
    // the worker whenever the store reads, and an access request walks again.
    return m_library->lastKnownAccessStatus();
}

// Each call makes a new store, but all of them share this source's library and so its cache of
// parsed files. A store owns a share of the library and can outlive the source.
std::shared_ptr<CalendarStore> IcsCalendarSource::makeStore()
{
    return std::make_shared<IcsCalendarStore>(m_library);
}

void IcsCalendarSource::observeChanges(QObject* context, std::function<void()> changed)
{
    // watchForChanges must be called on the main thread, so that holds for callers of this method
    // too.
    m_library->watchForChanges(context, std::move(changed));
}

IcsReminderSource::IcsReminderSource(std::shared_ptr<IcsCalendarLibrary> library, Clock& clock)
    : m_library(std::move(library)), m_clock(clock)
{
}

IcsReminderSource& IcsReminderSource::shared()
{
    static IcsReminderSource source(IcsCalendarLibrary::shared(), Clock::system());
    return source;
}

void IcsReminderSource::requestFullAccessToReminders(QObject* context, AccessAnswer done)
{
    IcsCalendarStore::requestAccess(*m_library, context, std::move(done));
}

void IcsReminderSource::incompleteReminders(QObject* context, std::function<void(std::optional<QList<Reminder>>)> done)
{
    // The optional is there to match `done`: it is always filled here, and having no open tasks
    // gives an empty list, not nullopt.
    m_library->run<std::optional<QList<Reminder>>>(
        [](IcsCalendarLibrary& library) { return std::optional(library.incompleteReminders()); }, context,
        std::move(done));
}

void IcsReminderSource::completeReminder(const QString& calendarItemIdentifier, QObject* context,
                                         std::function<void(ReminderCompletion)> done)
{
    // Read before queuing, so a task ticked at 10:00 whose job waits until 10:02 is still
    // completed with 10:00, and the worker never touches `m_clock`.
    const QDateTime now = m_clock.now();
    m_library->run<ReminderCompletion>(
        [calendarItemIdentifier, now](IcsCalendarLibrary& library) {
            return library.completeReminder(calendarItemIdentifier, now);
        },
        context, std::move(done));
}

} // namespace tessarine::platform
