#pragma once

#include "platform/calendar/CalendarSource.h"
#include "platform/clock/Clock.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

namespace tessarine::widgets::agenda {

using platform::CalendarEvent;

// Today's events from the user's calendars, sorted by start and free of duplicates, for the calendar
// strip item, its popover and its settings page. Keeps nothing between runs: every launch starts
// empty and fills itself on the first refresh. Logs to the "Calendar" category.
//
// Once it has fetched, it stays current by itself: it fetches again when the day turns and when the
// calendars change on disk (the source tells), and says when one of today's events ends, so what the
// strip shows as upcoming moves on.
class CalendarManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isAuthorized READ isAuthorized NOTIFY isAuthorizedChanged)
public:
    CalendarManager(platform::CalendarSource& source, platform::Clock& clock,
                    platform::DelayScheduler schedule = platform::scheduleOnTimer, QObject* parent = nullptr);
    ~CalendarManager() override;

    static CalendarManager& shared();

    const QList<CalendarEvent>& todaysEvents() const { return m_todaysEvents; }
    // The calendar files found but not read, with why, as of the last fetch.
    const QList<platform::CalendarFileLeftOut>& leftOutFiles() const { return m_leftOutFiles; }
    bool isAuthorized() const { return m_isAuthorized; }

    // Starts a fetch of today's events and returns at once; calls are not merged.
    void refresh();
    // Fetches, sorts, de-duplicates and assigns today's events, asking for access first when needed;
    // `done` runs when the fetch has assigned (or given up).
    void fetchTodaysEvents(std::function<void()> done = {});
    // Asks the source for access and answers with the resulting `isAuthorized`. On a grant the store
    // is made anew and today's events are fetched before the answer.
    void requestAccess(std::function<void(bool)> done = {});
    // The store in use, made on first need.
    std::shared_ptr<platform::CalendarStore> eventStore();
    // The events of one window over the store's event calendars, making the store anew once when it
    // finds no calendar although access is granted.
    void fetchEvents(const QDateTime& start, const QDateTime& end, std::function<void(QList<CalendarEvent>)> done);

    // "HH:mm" times of an event as the two time settings ask: start, end, "start-end", or empty; "All day"
    // for an all-day event when either setting is on.
    static QString eventTimeText(const CalendarEvent& event, bool showStartTime, bool showEndTimes);
    // The time text, a space and the title ("Untitled" when it has none), or the title alone.
    static QString eventLineText(const CalendarEvent& event, bool showStartTime, bool showEndTimes);
    static QString eventTitle(const CalendarEvent& event);
    // Whether an event's link is opened as it is: web and mail links. Anything else a calendar file
    // may carry (file:, a program's own scheme, a relative path) is not.
    static bool opensDirectly(const QUrl& url);

    // The longest wait for the next end of an event or of the day. A suspended machine's timers stand
    // still, so the clock is looked at again at least this often; nothing is read unless it has passed.
    static constexpr qint64 kLongestWaitMs = 10 * 60 * 1000;

signals:
    void todaysEventsChanged();
    void leftOutFilesChanged();
    void isAuthorizedChanged();
    // One of today's events has ended, or the day has turned: the same list, but less of it is still
    // to come.
    void upcomingChanged();

private:
    // `grantedInChain`: an access request of this same refresh was granted just before. The grant
    // counts, so a source that keeps reporting another state cannot make the fetch and the request
    // call each other for ever.
    void fetchTodaysEvents(bool grantedInChain, std::function<void()> done);
    void fetchWindow(std::function<void()> done);
    void queryEvents(const std::shared_ptr<platform::CalendarStore>& store,
                     const QList<platform::CalendarInfo>& calendars, const QDateTime& start, const QDateTime& end,
                     std::function<void(QList<CalendarEvent>)> done);
    void setTodaysEvents(QList<CalendarEvent> events);
    void setLeftOutFiles(QList<platform::CalendarFileLeftOut> files);
    void setAuthorized(bool authorized);
    // Waits for the next end of one of today's events, or of the day.
    void scheduleNextEnd();

    platform::CalendarSource& m_source;
    platform::Clock& m_clock;
    platform::DelayScheduler m_schedule;
    quint64 m_endGeneration = 0;
    bool m_observing = false;
    QList<CalendarEvent> m_todaysEvents;
    QList<platform::CalendarFileLeftOut> m_leftOutFiles;
    bool m_isAuthorized = false;
    std::shared_ptr<platform::CalendarStore> m_store;
};

} // namespace tessarine::widgets::agenda
