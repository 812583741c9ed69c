/*
 * Keeps today's events, read from a calendar source and read again when the calendars change or
 * when an event or the day ends. A fetch is a chain of callbacks: access check, calendar list,
 * event query, then sorting, removal of duplicates, publishing and arming the next timer. One
 * calendar store is cached in `m_store` and dropped after access is granted or when it reports no
 * calendars, so the next use makes a new one. Static-style helpers at the end turn an event into
 * one-line display text.
 */
#include "widgets/agenda/CalendarManager.h"

#include "platform/calendar/IcsCalendarSource.h"
#include "platform/clock/Clock.h"
#include "platform/log/LogCategories.h"

#include <QHash>
#include <QTimeZone>

#include <algorithm>

namespace tessarine::widgets::agenda {

using platform::lcCalendar;

namespace {

void logDebug(const QString& text)
{
    // The text goes in as an argument to "%s", so a percent sign in an event's title is not read
    // as a format.
    qCDebug(lcCalendar, "%s", qUtf8Printable(text));
}

void logError(const QString& text)
{
    qCCritical(lcCalendar, "%s", qUtf8Printable(text));
}

// The textual form of an instant in the log.
QString dateText(const QDateTime& date)
{
    // The offset is fixed text; it holds because the date is converted to UTC first.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"));
}

// Seconds as a double's default decimal text: "1768471200.0", "1768471200.5".
QString secondsText(double seconds)
{
    if (seconds == std::floor(seconds) && std::abs(seconds) < 1e15)
        return QString::number(seconds, 'f', 1);
    return QString::number(seconds, 'g', QLocale::FloatingPointShortest);
}

// Every occurrence of a repeating event carries the event's identifier, so the identifier alone would
// fold a series' several occurrences of one day into one. An occurrence is its series and where it
// stood in it before any move: a moved occurrence and a stale copy of it in another calendar are one.
QString dedupKey(const CalendarEvent& event)
{
    // If an occurrence of series "abc" moves from 09:00 to 11:00, the moved copy and a stale one
    // both key on "abc@" plus the 09:00 instant, so they meet. Without an occurrence date the
    // start is used.
    if (event.eventIdentifier) {
        const std::optional<QDateTime>& original = event.occurrenceDate ? event.occurrenceDate : event.startDate;
        return *event.eventIdentifier + u'@' + secondsText(original ? original->toMSecsSinceEpoch() / 1000.0 : 0.0);
    }
    // Without an identifier, title, start and calendar stand in for it, so events with the same
    // title and time in two calendars both stay.
    const double seconds = event.startDate ? event.startDate->toMSecsSinceEpoch() / 1000.0 : 0.0;
    return event.title.value_or(QString()) + u'-' + secondsText(seconds) + u'-'
           + event.calendarIdentifier.value_or(QString());
}

// Of two copies of one occurrence, the one changed last tells where it is now.
bool isNewer(const CalendarEvent& a, const CalendarEvent& b)
{
    // Only a strictly later change wins. With equal dates, or none on `a`, the copy already chosen
    // stays.
    return a.lastModifiedDate && (!b.lastModifiedDate || *a.lastModifiedDate > *b.lastModifiedDate);
}

const QString kAllDayText = QStringLiteral("All day");

QString timeText(const QDateTime& date)
{
    return date.toLocalTime().toString(QStringLiteral("HH:mm"));
}

} // namespace

// Reads nothing yet: observing the source and asking for access begin with the first fetch.
CalendarManager::CalendarManager(platform::CalendarSource& source, platform::Clock& clock,
                                 platform::DelayScheduler schedule, QObject* parent)
    : QObject(parent), m_source(source), m_clock(clock), m_schedule(std::move(schedule))
{
}

CalendarManager::~CalendarManager() = default;

CalendarManager& CalendarManager::shared()
{
    static CalendarManager* manager =
        new CalendarManager(platform::IcsCalendarSource::shared(), platform::Clock::system());
    return *manager;
}

// The queued call is tied to this object, so it is dropped if the manager is destroyed before it
// runs.
void CalendarManager::refresh()
{
    logDebug(QStringLiteral("Refresh requested"));
    // A new turn of the event loop, like the task the refresh starts.
    QMetaObject::invokeMethod(
        this, [this] { fetchTodaysEvents(); }, Qt::QueuedConnection);
}

void CalendarManager::fetchTodaysEvents(std::function<void()> done)
{
    fetchTodaysEvents(false, std::move(done));
}

void CalendarManager::fetchTodaysEvents(bool grantedInChain, std::function<void()> done)
{
    logDebug(QStringLiteral("fetchTodaysEvents started"));
    // The flag keeps later fetches from adding further observers, each of which would start its
    // own refresh.
    if (!m_observing) {
        // From the first fetch on, a calendar another program changes is read again at once.
        m_observing = true;
        m_source.observeChanges(this, [this] {
            logDebug(QStringLiteral("Calendars changed on disk; refreshing"));
            refresh();
        });
    }
    // A grant just received counts without asking the source again. If its status still lagged
    // behind, the fetch would request access, be granted and come back here in a circle.
    if (grantedInChain
        || m_source.authorizationStatusForEvents() == platform::CalendarAuthorizationStatus::fullAccess) {
        setAuthorized(true);
        fetchWindow(std::move(done));
        return;
    }
    logDebug(QStringLiteral("No access, requesting..."));
    requestAccess([this, done = std::move(done)](bool granted) {
        if (granted) {
            setAuthorized(true);
            fetchWindow(done);
            return;
        }
        logDebug(QStringLiteral("Access denied"));
        setAuthorized(false);
        // Events read while access was still given must not stay on show.
        setTodaysEvents({});
        if (done)
            done();
    });
}

void CalendarManager::fetchWindow(std::function<void()> done)
{
    const QDateTime start = m_clock.now().toLocalTime().date().startOfDay(Qt::LocalTime);
    // The start of the next civil day, so a day with a clock change is 23 or 25 hours long.
    const QDateTime end = start.date().addDays(1).startOfDay(Qt::LocalTime);
    if (!start.isValid() || !end.isValid()) {
        logError(QStringLiteral("Failed to compute endOfToday"));
        setTodaysEvents({});
        if (done)
            done();
        return;
    }
    logDebug(
        QStringLiteral(
            "Fetching today's events [startOfDay, nextDay) in %1: %2 ... %3 (end instant is start of next day, exclusive)")
            .arg(QString::fromUtf8(QTimeZone::systemTimeZoneId()), dateText(start), dateText(end)));
    fetchEvents(start, end, [this, done = std::move(done)](QList<CalendarEvent> events) {
        // The sort is stable, so events with equal starts keep the store's order, and that order
        // decides which of two equal copies counts as the first below.
        std::stable_sort(events.begin(), events.end(), [](const CalendarEvent& a, const CalendarEvent& b) {
            // An event without a start counts as the distant past.
            if (!a.startDate || !b.startDate)
                return !a.startDate && b.startDate;
            return *a.startDate < *b.startDate;
        });
        // The first of each key stays, in its place, unless a later copy was changed more recently.
        QHash<QString, qsizetype> chosen;
        // Two passes: this one settles the winning index for each key, the next keeps only
        // winners. If indexes 0 and 2 share a key and 2 was changed later, 0 is dropped and the
        // event appears at 2, its own place in the sorted list.
        for (qsizetype i = 0; i < events.size(); ++i) {
            const QString key = dedupKey(events[i]);
            const auto found = chosen.constFind(key);
            if (found == chosen.constEnd() || isNewer(events[i], events[*found]))
                chosen.insert(key, i);
        }
        QList<CalendarEvent> kept;
        for (qsizetype i = 0; i < events.size(); ++i) {
            if (chosen.value(dedupKey(events[i])) == i)
                kept.append(events[i]);
        }
        logDebug(QStringLiteral("Fetched %1 events, %2 after dedup").arg(events.size()).arg(kept.size()));
        for (qsizetype i = 0; i < kept.size(); ++i) {
            const CalendarEvent& event = kept[i];
            logDebug(QStringLiteral("  [%1] %2 @ %3 id=%4")
                         .arg(i)
                         .arg(event.title.value_or(QStringLiteral("Untitled")),
                              event.startDate ? dateText(*event.startDate) : QStringLiteral("no date"),
                              event.eventIdentifier.value_or(QStringLiteral("nil"))));
        }
        setTodaysEvents(std::move(kept));
        // Has to follow the setter, since the timer is worked out from `m_todaysEvents`.
        scheduleNextEnd();
        // A file the calendars were not read from is said in the popover, not only in the log.
        eventStore()->leftOutCalendarFiles(this, [this, done](QList<platform::CalendarFileLeftOut> files) {
            // `done` waits for this last step, so the events and the left-out files are both
            // current when it runs.
            setLeftOutFiles(std::move(files));
            if (done)
                done();
        });
    });
}

void CalendarManager::setLeftOutFiles(QList<platform::CalendarFileLeftOut> files)
{
    if (m_leftOutFiles == files)
        return;
    m_leftOutFiles = std::move(files);
    emit leftOutFilesChanged();
}

// Arms a timer for the nearest moment at which the list goes out of date. At 10:00 with events
// ending 09:30, 11:00 and 15:00, that is 11:00; once no end lies ahead today, it is the next local
// midnight.
void CalendarManager::scheduleNextEnd()
{
    const QDateTime now = m_clock.now();
    QDateTime next = now.toLocalTime().date().addDays(1).startOfDay(Qt::LocalTime);
    for (const CalendarEvent& event : m_todaysEvents) {
        if (event.endDate && *event.endDate > now && *event.endDate < next)
            next = *event.endDate;
    }
    // The lower bound covers a moment that has already passed, the upper one splits a long wait
    // into several shorter ones.
    const qint64 wait = std::clamp<qint64>(now.msecsTo(next), 0, kLongestWaitMs);
    // Earlier timers are not cancelled; they find their number out of date and do nothing.
    const quint64 generation = ++m_endGeneration;
    m_schedule(std::chrono::milliseconds(wait), this, [this, generation, next] {
        if (generation != m_endGeneration)
            return; // a later fetch waits for its own end
        // Reached when the wait was cut short by the limit or the clock was set back; the rest is
        // waited for anew.
        if (m_clock.now() < next) {
            scheduleNextEnd();
            return;
        }
        logDebug(QStringLiteral("An event or the day ended; refreshing"));
        // Sent on its own because reading again may give an equal list, for which
        // `setTodaysEvents` stays silent although an event has just ended.
        emit upcomingChanged();
        refresh();
    });
}

void CalendarManager::requestAccess(std::function<void(bool)> done)
{
    const std::shared_ptr<platform::CalendarStore> store = eventStore();
    store->requestFullAccessToEvents(this, [this, done = std::move(done)](bool granted, std::optional<QString> error) {
        // An error counts as a refusal, even if `granted` is true.
        setAuthorized(error ? false : granted);
        if (!m_isAuthorized) {
            if (done)
                done(false);
            return;
        }
        // Must come before the fetch below, or `eventStore()` would hand back the store made
        // before access was granted.
        m_store.reset();
        logDebug(QStringLiteral("Discarding the calendar store after calendar access was granted, so calendars load"));
        fetchTodaysEvents(true, [this, done] {
            if (done)
                done(m_isAuthorized);
        });
    });
}

// Callers get a shared pointer, so a store they are still using survives a reset of `m_store`.
std::shared_ptr<platform::CalendarStore> CalendarManager::eventStore()
{
    if (!m_store) {
        logDebug(QStringLiteral("Creating a new calendar store"));
        m_store = m_source.makeStore();
    }
    return m_store;
}

void CalendarManager::fetchEvents(const QDateTime& start, const QDateTime& end,
                                  std::function<void(QList<CalendarEvent>)> done)
{
    const std::shared_ptr<platform::CalendarStore> store = eventStore();
    // The callback captures the store, which keeps it alive until the query that follows has been
    // started on it.
    store->eventCalendars(this, [this, store, start, end,
                                 done = std::move(done)](QList<platform::CalendarInfo> calendars) {
        const platform::CalendarAuthorizationStatus status = m_source.authorizationStatusForEvents();
        logDebug(QStringLiteral("Calendar access=%1 raw=%2 calendarCount=%3")
                     .arg(platform::toString(status))
                     .arg(int(status))
                     .arg(calendars.size()));
        // An empty list is taken as it is when access is not full. With full access it leads to
        // one new store and one more try, whose answer is used even if it is empty too, so this
        // cannot loop.
        if (!calendars.isEmpty()
            || m_source.authorizationStatusForEvents() != platform::CalendarAuthorizationStatus::fullAccess) {
            queryEvents(store, calendars, start, end, done);
            return;
        }
        logError(QStringLiteral("The calendar store returned zero calendars; creating it again once"));
        m_store.reset();
        const std::shared_ptr<platform::CalendarStore> fresh = eventStore();
        fresh->eventCalendars(this, [this, fresh, start, end, done](QList<platform::CalendarInfo> again) {
            logDebug(QStringLiteral("After recreate eventCalendarCount=%1").arg(again.size()));
            if (again.isEmpty())
                logError(QStringLiteral("Still no calendars: the calendars folder holds no readable calendar file."));
            queryEvents(fresh, again, start, end, done);
        });
    });
}

void CalendarManager::queryEvents(const std::shared_ptr<platform::CalendarStore>& store,
                                  const QList<platform::CalendarInfo>& calendars, const QDateTime& start,
                                  const QDateTime& end, std::function<void(QList<CalendarEvent>)> done)
{
    QStringList identifiers;
    for (const platform::CalendarInfo& calendar : calendars)
        identifiers.append(calendar.calendarIdentifier);
    // An empty list asks over all calendars.
    store->events(start, end, identifiers, this, std::move(done));
}

// A missing title reads "Untitled", whereas a title that is present but empty stays empty.
QString CalendarManager::eventTitle(const CalendarEvent& event)
{
    if (!event.title)
        return QStringLiteral("Untitled");
    // A line break in a title would split the one-line texts the views show.
    return event.title->simplified();
}

bool CalendarManager::opensDirectly(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"mailto")
        return !url.path().isEmpty();
    return (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

QString CalendarManager::eventTimeText(const CalendarEvent& event, bool showStartTime, bool showEndTimes)
{
    // An all-day event's start and end are midnights, which read as "00:00" although nothing happens
    // then; also when it began on an earlier day.
    if (event.isAllDay && (showStartTime || showEndTimes))
        return kAllDayText;
    // For an event from 09:00 to 10:30, both flags give "09:00-10:30" and the start flag alone
    // "09:00". With both set, a missing end leaves just the start, and a missing start leaves
    // nothing.
    if (showStartTime && showEndTimes) {
        if (!event.startDate)
            return {};
        if (!event.endDate)
            return timeText(*event.startDate);
        return timeText(*event.startDate) + u'-' + timeText(*event.endDate);
    }
    if (showStartTime)
        return event.startDate ? timeText(*event.startDate) : QString();
    if (showEndTimes)
        return event.endDate ? timeText(*event.endDate) : QString();
    return {};
}

QString CalendarManager::eventLineText(const CalendarEvent& event, bool showStartTime, bool showEndTimes)
{
    const QString time = eventTimeText(event, showStartTime, showEndTimes);
    // Gives "09:00 Team sync", or the title alone when there is no time, so no line begins with a
    // space.
    return time.isEmpty() ? eventTitle(event) : time + u' ' + eventTitle(event);
}

void CalendarManager::setTodaysEvents(QList<CalendarEvent> events)
{
    if (events == m_todaysEvents)
        return;
    // Stored before the signal goes out, so a slot that reads the list sees the new one.
    m_todaysEvents = std::move(events);
    emit todaysEventsChanged();
}

void CalendarManager::setAuthorized(bool authorized)
{
    if (authorized == m_isAuthorized)
        return;
    m_isAuthorized = authorized;
    emit isAuthorizedChanged();
}

} // namespace tessarine::widgets::agenda

#include "moc_CalendarManager.cpp"
