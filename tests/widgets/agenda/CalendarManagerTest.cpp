/*
 * Checks how the agenda's calendar manager turns a calendar source into today's list: access
 * requests, query window, duplicate removal, sorting, texts, log lines and timed updates. Most
 * tests script a fake source first (status, replies, events), run a fetch, let the source settle,
 * then read the manager's list, the queries the source recorded, the signals and the captured log.
 * The clock, the timers and the fake source are shared with the manager under test, so they must
 * be set before the fetch that is to see them. Two tests use the real ICS source over files in a
 * temporary home and wait on the event loop instead.
 */
#include "AgendaFixture.h"

#include "platform/calendar/IcsCalendarSource.h"
#include "support/LogCapture.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace tessarine::widgets::agenda;
using tessarine::platform::CalendarAuthorizationStatus;
using tessarine::platform::CalendarEvent;
using tessarine::platform::CalendarInfo;
using tessarine::testing::FakeCalendarSource;
using tessarine::testing::LogCapture;

namespace {

const QByteArray kCategory = "tessarine.calendar";

QDateTime at(int day, int hour, int minute = 0)
{
    // Local time, so the instant depends on the zone the tests run in. The log test expects
    // America/New_York, where at(15, 0) is 05:00 UTC on 15 January.
    return QDateTime(QDate(2026, 1, day), QTime(hour, minute), Qt::LocalTime);
}

// Id, title, start and end may each be absent, because sorting, duplicate removal and the texts
// treat a missing value differently from a present one. The calendar id is always set, to cal-1
// unless given.
CalendarEvent event(std::optional<QString> id, std::optional<QString> title, std::optional<QDateTime> start,
                    std::optional<QDateTime> end = std::nullopt, QString calendar = QStringLiteral("cal-1"))
{
    CalendarEvent e;
    e.eventIdentifier = std::move(id);
    e.title = std::move(title);
    e.startDate = std::move(start);
    e.endDate = std::move(end);
    e.calendarIdentifier = std::move(calendar);
    return e;
}

// Goes through eventTitle rather than the raw field, so an event without a title appears as
// "Untitled" in the expected lists.
QStringList titles(const QList<CalendarEvent>& events)
{
    QStringList out;
    for (const CalendarEvent& e : events)
        out << CalendarManager::eventTitle(e);
    return out;
}

class CalendarManagerTest : public tessarine::widgets::agenda::testing::AgendaTest {
protected:
    // Runs a fetch to its end, answering the source as it asks.
    void fetch()
    {
        // The callback holds this local by reference, so it has to run before fetch() returns;
        // settle() is what brings that about.
        bool finished = false;
        calendar().fetchTodaysEvents([&] { finished = true; });
        calendarSource.settle();
        // A failed ASSERT leaves this helper but not the calling test, which goes on with its own
        // checks.
        ASSERT_TRUE(finished);
    }
};

// Nine events go in and seven come out. With an id, the id and the start tell occurrences apart:
// "weekly" at 10:00 twice is one, at 14:00 another. Without an id, title, start and calendar do:
// Lunch at 12:00 twice in cal-1 is one, in cal-2 another.
TEST_F(CalendarManagerTest, WithAccessOneFetchSortsAndDeduplicatesTodaysEvents)
{
    calendarSource.status = CalendarAuthorizationStatus::fullAccess;
    calendarSource.events = {
        event("weekly", "Weekly 2", at(15, 14)), // the same series later that day: its own occurrence
        event(std::nullopt, "Lunch", at(15, 12), at(15, 13)),
        event("weekly", "Weekly 1", at(15, 10)),
        event("weekly", "Weekly 1 again", at(15, 10)),         // the same series and start: the first stays
        event(std::nullopt, "Lunch", at(15, 12)),              // same title, start and calendar
        event(std::nullopt, "Lunch", at(15, 12), {}, "cal-2"), // another calendar
        event(std::nullopt, std::nullopt, std::nullopt),       // no start: first
        event("b", "B", at(15, 9)),
        event("a", "A", at(15, 9)), // equal starts keep the source's order
    };
    QSignalSpy changed(&calendar(), &CalendarManager::todaysEventsChanged);
    fetch();
    EXPECT_EQ(titles(calendar().todaysEvents()),
              (QStringList{"Untitled", "B", "A", "Weekly 1", "Lunch", "Lunch", "Weekly 2"}));
    // The dropped Lunch had no end, so an end of 13:00 shows that the first copy survived and not
    // the later one.
    EXPECT_EQ(calendar().todaysEvents()[4].endDate, at(15, 13));
    EXPECT_EQ(calendar().todaysEvents()[5].calendarIdentifier, QStringLiteral("cal-2"));
    EXPECT_TRUE(calendar().isAuthorized());
    EXPECT_EQ(calendarSource.accessRequests, 0);
    ASSERT_EQ(calendarSource.queries.size(), 1);
    EXPECT_EQ(calendarSource.queries[0].start, at(15, 0));
    EXPECT_EQ(calendarSource.queries[0].end, at(16, 0));
    // The cal-2 Lunch is in the list although the query names cal-1 alone, so the fake source does
    // not filter its events by these ids.
    EXPECT_EQ(calendarSource.queries[0].calendarIdentifiers, QStringList{"cal-1"});
    EXPECT_EQ(changed.count(), 1);

    fetch();
    EXPECT_EQ(changed.count(), 1) << "an equal list assigns without a change notice";
    EXPECT_EQ(calendarSource.storesMade, 1) << "the store is kept between fetches";
}

// The status is left at the fixture's default, which makes the fetch ask for access. The grant
// starts a fetch of its own, and the fetch that asked also carries on, so one call gives one
// request, two queries and two sets of log lines.
TEST_F(CalendarManagerTest, TheFirstGrantFetchesTwiceAndBothAssign)
{
    calendarSource.events = {event("x", "X", at(15, 10), at(15, 11))};
    LogCapture log(kCategory);
    QSignalSpy authorized(&calendar(), &CalendarManager::isAuthorizedChanged);
    fetch();
    EXPECT_EQ(calendarSource.accessRequests, 1);
    EXPECT_EQ(calendarSource.queries.size(), 2);
    EXPECT_EQ(calendarSource.storesMade, 2) << "the store is made anew after the grant";
    // Stores are numbered from 0, so the first query already runs on the store made after the
    // grant and not on the one that existed while access was missing.
    EXPECT_EQ(calendarSource.queries[0].store, 1);
    EXPECT_TRUE(calendar().isAuthorized());
    EXPECT_EQ(authorized.count(), 1);
    EXPECT_EQ(titles(calendar().todaysEvents()), QStringList{"X"});
    EXPECT_EQ(log.lines().filter("fetchTodaysEvents started").size(), 2);
    EXPECT_EQ(log.lines().filter(QRegularExpression("^Fetched 1 events, 1 after dedup$")).size(), 2);
}

TEST_F(CalendarManagerTest, ARefusalOrAnErrorEmptiesTheListAndEveryFetchAsksAgain)
{
    calendarSource.status = CalendarAuthorizationStatus::fullAccess;
    calendarSource.events = {event("x", "X", at(15, 10))};
    fetch();
    // The list must hold something first, or the empty list checked after each refusal would prove
    // nothing.
    ASSERT_EQ(calendar().todaysEvents().size(), 1);

    // The second reply says granted but carries an error, and it must count as a refusal like the
    // other two.
    for (const FakeCalendarSource::AccessReply& reply :
         {FakeCalendarSource::AccessReply{false, std::nullopt, CalendarAuthorizationStatus::denied},
          FakeCalendarSource::AccessReply{true, QStringLiteral("boom"), CalendarAuthorizationStatus::denied},
          FakeCalendarSource::AccessReply{false, std::nullopt, CalendarAuthorizationStatus::restricted}}) {
        // Needed above all on the first pass, where the status is still fullAccess from the fetch
        // before and no request would be made.
        calendarSource.status = CalendarAuthorizationStatus::denied;
        calendarSource.replies.push_back(reply);
        const int requestsBefore = calendarSource.accessRequests;
        // A fresh capture for each pass, so that "Access denied" from an earlier pass cannot
        // satisfy the check of a later one.
        LogCapture log(kCategory);
        fetch();
        EXPECT_EQ(calendarSource.accessRequests, requestsBefore + 1);
        EXPECT_FALSE(calendar().isAuthorized());
        EXPECT_TRUE(calendar().todaysEvents().isEmpty());
        EXPECT_TRUE(log.lines().contains("Access denied"));
    }
    // The one query is from the fetch before the loop, which had access.
    EXPECT_EQ(calendarSource.queries.size(), 1) << "no query without access";
}

// Write-only access does not count as access when a fetch begins, so a new fetch asks again, yet
// the grant itself is enough to go on and read. Each fetch costs one request and two queries: 1
// and 2 after the first, 2 and 4 after the second.
TEST_F(CalendarManagerTest, AGrantThatStaysWriteOnlyAsksOncePerRefresh)
{
    calendarSource.status = CalendarAuthorizationStatus::writeOnly;
    calendarSource.defaultReply = {true, std::nullopt, CalendarAuthorizationStatus::writeOnly};
    calendarSource.events = {event("x", "X", at(15, 10))};
    fetch();
    EXPECT_EQ(calendarSource.accessRequests, 1) << "the grant counts; the fetch does not ask again";
    EXPECT_EQ(calendarSource.queries.size(), 2);
    EXPECT_TRUE(calendar().isAuthorized());
    EXPECT_EQ(calendar().todaysEvents().size(), 1);

    fetch();
    EXPECT_EQ(calendarSource.accessRequests, 2);
    EXPECT_EQ(calendarSource.queries.size(), 4);

    // The access button starts its own chain: one request, one fetch.
    std::optional<bool> answer;
    calendar().requestAccess([&](bool granted) { answer = granted; });
    calendarSource.settle();
    EXPECT_EQ(answer, true);
    EXPECT_EQ(calendarSource.accessRequests, 3);
    // Four queries from the two fetches plus one. Unlike a fetch that has to ask, requestAccess
    // has no waiting fetch of its own to carry on after the grant.
    EXPECT_EQ(calendarSource.queries.size(), 5);
}

TEST_F(CalendarManagerTest, ZeroCalendarsWithAccessMakesTheStoreAnewOncePerFetch)
{
    calendarSource.status = CalendarAuthorizationStatus::fullAccess;
    // The argument is the store's number from 0: the first store knows no calendars and the second
    // knows one, so making it anew once is enough here.
    calendarSource.calendarsForStore = [](int store) {
        return store == 0 ? QList<CalendarInfo>{} : QList<CalendarInfo>{{"late", "Late"}};
    };
    LogCapture log(kCategory);
    fetch();
    EXPECT_EQ(calendarSource.storesMade, 2);
    ASSERT_EQ(calendarSource.queries.size(), 1);
    EXPECT_EQ(calendarSource.queries[0].store, 1);
    EXPECT_EQ(calendarSource.queries[0].calendarIdentifiers, QStringList{"late"});
    EXPECT_EQ(log.problems(), QStringList{"The calendar store returned zero calendars; creating it again once"});
    EXPECT_TRUE(log.lines().contains("After recreate eventCalendarCount=1"));

    // Still none after making it anew: the query runs over all calendars, the list is assigned.
    calendarSource.calendarsForStore = [](int) { return QList<CalendarInfo>{}; };
    calendarSource.events = {event("x", "X", at(15, 10))};
    log.clear();
    fetch();
    // Store 1 is kept from the fetch before. It now reports no calendars, store 2 is made in its
    // place and reports none either, and the manager stops there instead of trying on.
    EXPECT_EQ(calendarSource.storesMade, 3) << "once per fetch";
    // An empty id list stands for all calendars, which is why the event still reaches the list
    // below.
    EXPECT_EQ(calendarSource.queries.last().calendarIdentifiers, QStringList());
    // One problem line for making the store again, and a second because that did not help.
    EXPECT_EQ(log.problems().size(), 2);
    EXPECT_TRUE(log.problems().last().startsWith("Still no calendars: the calendars folder"));
    EXPECT_EQ(calendar().todaysEvents().size(), 1);

    // Without access, no calendars is just that.
    calendarSource.status = CalendarAuthorizationStatus::denied;
    calendarSource.defaultReply = {true, std::nullopt, std::nullopt};
    log.clear();
    fetch();
    EXPECT_TRUE(log.problems().isEmpty());
}

// An unanswered prompt must not clear what is already shown. Both refreshes stay open until the
// held requests are released, and only then is the list replaced.
TEST_F(CalendarManagerTest, WhileTheAccessPromptWaitsTheListStaysAsItWasAndTheLastFetchWins)
{
    calendarSource.status = CalendarAuthorizationStatus::fullAccess;
    calendarSource.events = {event("old", "Old", at(15, 8))};
    fetch();
    calendarSource.status = CalendarAuthorizationStatus::notDetermined;
    calendarSource.holdAccessRequests = true;
    calendarSource.events = {event("new", "New", at(15, 8))};
    calendar().refresh();
    calendar().refresh();
    QCoreApplication::processEvents(); // the refreshes start on the next turn
    calendarSource.settle();
    EXPECT_EQ(calendarSource.accessRequests, 2) << "refreshes are not merged";
    EXPECT_EQ(titles(calendar().todaysEvents()), QStringList{"Old"});
    calendarSource.releaseAccessRequests();
    calendarSource.settle();
    EXPECT_EQ(titles(calendar().todaysEvents()), QStringList{"New"});
    // One query from the first fetch, then two for each of the two refreshes, since each grant
    // adds a fetch: 1 + 2 * 2 = 5.
    EXPECT_EQ(calendarSource.queries.size(), 5);
}

// The window must run from midnight to the next midnight by calendar date. Adding 24 hours would
// end at 01:00 on 9 March in spring, and at 23:00 on 1 November in autumn, losing that day's last
// hour. The clock stands at 23:59 and then at 00:00 to cover both edges of a day.
TEST_F(CalendarManagerTest, TheWindowIsTheWholeCivilDayAlsoWhenTheClockChanges)
{
    calendarSource.status = CalendarAuthorizationStatus::fullAccess;
    clock.set(QDateTime(QDate(2026, 3, 8), QTime(23, 59), Qt::LocalTime)); // New York springs forward
    fetch();
    clock.set(QDateTime(QDate(2026, 11, 1), QTime(0, 0), Qt::LocalTime)); // and falls back
    fetch();
    ASSERT_EQ(calendarSource.queries.size(), 2);
    EXPECT_EQ(calendarSource.queries[0].start.secsTo(calendarSource.queries[0].end), 23 * 3600);
    EXPECT_EQ(calendarSource.queries[0].start, QDateTime(QDate(2026, 3, 8), QTime(0, 0), Qt::LocalTime));
    EXPECT_EQ(calendarSource.queries[1].start.secsTo(calendarSource.queries[1].end), 25 * 3600);
}

// The whole log is compared, so an added, missing or reordered line fails. Instants are written in
// UTC: midnight in New York is 05:00 +0000 in January. The event without a start is given second
// but logged first, because the lines follow the sorted list.
TEST_F(CalendarManagerTest, LogLinesOfAFetch)
{
    calendarSource.status = CalendarAuthorizationStatus::fullAccess;
    calendarSource.events = {event("id-1", "Standup", QDateTime(QDate(2026, 1, 15), QTime(14, 0), Qt::UTC)),
                             event(std::nullopt, std::nullopt, std::nullopt)};
    LogCapture log(kCategory);
    calendar().refresh();
    QCoreApplication::processEvents();
    calendarSource.settle();
    EXPECT_EQ(log.lines(), (QStringList{
                               "Refresh requested",
                               "fetchTodaysEvents started",
                               "Fetching today's events [startOfDay, nextDay) in America/New_York: 2026-01-15 05:00:00 "
                               "+0000 ... 2026-01-16 05:00:00 +0000 (end instant is start of next day, exclusive)",
                               "Creating a new calendar store",
                               "Calendar access=fullAccess raw=3 calendarCount=1",
                               "Fetched 2 events, 2 after dedup",
                               "  [0] Untitled @ no date id=nil",
                               "  [1] Standup @ 2026-01-15 14:00:00 +0000 id=id-1",
                           }));
}

// The two flags choose whether the start and the end are shown. A time that is asked for but
// missing is left out, and with no time text the line is the title alone, without a leading space.
// An all-day event shows "All day" if either flag is set, whatever its dates.
TEST_F(CalendarManagerTest, TimeAndLineTexts)
{
    const CalendarEvent both = event("a", "Standup", at(15, 9, 5), at(15, 9, 30));
    const CalendarEvent noEnd = event("b", "Call", at(15, 14));
    const CalendarEvent noStart = event("c", std::nullopt, std::nullopt, at(15, 18));
    CalendarEvent allDay = event("d", "Holiday", at(14, 0), at(16, 0)); // began yesterday
    allDay.isAllDay = true;
    const struct {
        const CalendarEvent* event;
        bool start;
        bool end;
        const char* time;
        const char* line;
    } cases[] = {
        {&both, true, true, "09:05-09:30", "09:05-09:30 Standup"},
        {&both, true, false, "09:05", "09:05 Standup"},
        {&both, false, true, "09:30", "09:30 Standup"},
        {&both, false, false, "", "Standup"},
        {&noEnd, true, true, "14:00", "14:00 Call"},
        {&noEnd, false, true, "", "Call"},
        {&noStart, true, true, "", "Untitled"},
        {&noStart, true, false, "", "Untitled"},
        {&noStart, false, true, "18:00", "18:00 Untitled"},
        {&allDay, true, true, "All day", "All day Holiday"},
        {&allDay, true, false, "All day", "All day Holiday"},
        {&allDay, false, true, "All day", "All day Holiday"},
        {&allDay, false, false, "", "Holiday"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CalendarManager::eventTimeText(*c.event, c.start, c.end), c.time) << c.line;
        EXPECT_EQ(CalendarManager::eventLineText(*c.event, c.start, c.end), c.line);
    }
}

TEST_F(CalendarManagerTest, OverCalendarFilesOnDisk)
{
    tessarine::testing::TempHome home;
    const QString folder = tessarine::platform::programCalendarsFolder();
    QDir().mkpath(folder);
    QFile::copy(QStringLiteral(TESSARINE_TEST_DATA_DIR "/calendar/today.ics"), folder + "/today.ics");
    QFile::copy(QStringLiteral(TESSARINE_TEST_DATA_DIR "/calendar/garbled.ics"), folder + "/garbled.ics");
    auto library =
        std::make_shared<tessarine::platform::IcsCalendarLibrary>(tessarine::platform::defaultCalendarRoots());
    tessarine::platform::IcsCalendarSource source(library);
    // Locals are destroyed in reverse order, so the manager goes before the source, and the source
    // before the library and the temporary home.
    CalendarManager manager(source, clock);
    QSignalSpy changed(&manager, &CalendarManager::todaysEventsChanged);
    manager.refresh();
    // wait() counts only signals that arrive while it runs. That works because refresh() starts
    // its work on a later turn of the event loop, not inside the call.
    ASSERT_TRUE(changed.wait(tessarine::testing::kEventBoundMs));
    EXPECT_TRUE(manager.isAuthorized());
    QStringList lines;
    for (const CalendarEvent& e : manager.todaysEvents())
        lines << CalendarManager::eventLineText(e, true, true);
    // Order is by full start and not by the time of day shown: "Overnight from yesterday" began at
    // 23:00 the day before, so it stands ahead of the all-day event.
    EXPECT_EQ(lines, (QStringList{
                         "23:00-01:00 Overnight from yesterday",
                         "All day All day",
                         "09:00-09:30 Standup Berlin",
                         "12:00-13:00 UTC call",
                         "12:30-13:15 Floating lunch",
                         "13:00-13:30 Team sync (moved)",
                         "15:00-16:00 Dentist",
                         "16:00-17:00 Weekly review",
                         "23:30-00:30 Late night",
                     }));
}

// With files as the source, having no calendar file is reported as access not granted, and
// requestAccess looks at the folder afresh on each call.
TEST_F(CalendarManagerTest, NoCalendarFileShowsTheAccessStateUntilOneAppears)
{
    tessarine::testing::TempHome home;
    auto library =
        std::make_shared<tessarine::platform::IcsCalendarLibrary>(tessarine::platform::defaultCalendarRoots());
    tessarine::platform::IcsCalendarSource source(library);
    CalendarManager manager(source, clock);
    std::optional<bool> granted;
    QSignalSpy changed(&manager, &CalendarManager::isAuthorizedChanged);
    manager.requestAccess([&](bool answer) { granted = answer; });
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return granted.has_value(); }));
    EXPECT_EQ(granted, false);
    EXPECT_FALSE(manager.isAuthorized());
    EXPECT_TRUE(manager.todaysEvents().isEmpty());

    // The user adds a calendar file; asking again finds it.
    QDir().mkpath(tessarine::platform::programCalendarsFolder());
    QFile::copy(QStringLiteral(TESSARINE_TEST_DATA_DIR "/calendar/today.ics"),
                tessarine::platform::programCalendarsFolder() + "/mine.ics");
    // Cleared so that the wait below ends on the second answer and not at once on the first.
    granted.reset();
    manager.requestAccess([&](bool answer) { granted = answer; });
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return granted.has_value(); }));
    EXPECT_EQ(granted, true);
    // Nothing but the answer is waited for, so the list must already be filled when the callback
    // has run.
    EXPECT_EQ(manager.todaysEvents().size(), 9);
}

// When an occurrence carries its original date, that date and the series id identify it, across
// calendars and whatever its present start. Six events become four: Pills twice, Sync once, Board
// once.
TEST_F(CalendarManagerTest, AnOccurrenceIsItsSeriesAndWhereItStoodInIt)
{
    calendarSource.status = CalendarAuthorizationStatus::fullAccess;
    auto occurrence = [](QString title, QDateTime start, QDateTime original, QString calendar,
                         std::optional<QDateTime> modified = std::nullopt) {
        // start is copied, not moved, because the same call reads it again for the end, 900
        // seconds later, and the order in which arguments are evaluated is not fixed.
        CalendarEvent e = event("series", std::move(title), start, start.addSecs(900), std::move(calendar));
        e.occurrenceDate = original;
        e.lastModifiedDate = modified;
        return e;
    };
    calendarSource.events = {
        // Two occurrences of one series on one day: both.
        occurrence("Pills", at(15, 8), at(15, 8), "cal-1"),
        occurrence("Pills", at(15, 20), at(15, 20), "cal-1"),
        // The 11:00 occurrence moved to 14:00 in the shared calendar, still at 11:00 in a stale copy:
        // one occurrence, shown where its newer copy puts it.
        occurrence("Sync (stale)", at(15, 11), at(15, 11), "personal", at(10, 9)),
        occurrence("Sync (moved)", at(15, 14), at(15, 11), "shared", at(12, 9)),
        // One event in two calendars, copies alike: the first stays.
        occurrence("Board", at(15, 16), at(15, 16), "work"),
        occurrence("Board", at(15, 16), at(15, 16), "work-copy"),
    };
    fetch();
    QStringList shown;
    for (const CalendarEvent& e : calendar().todaysEvents())
        shown << e.title.value() + "@" + e.startDate->toString("HH:mm") + "/" + *e.calendarIdentifier;
    EXPECT_EQ(shown,
              (QStringList{"Pills@08:00/cal-1", "Sync (moved)@14:00/shared", "Board@16:00/work", "Pills@20:00/cal-1"}));
}

// The clock starts at 09:00, so the advances land on 09:44, 09:45, 12:59, 13:00 and midnight.
// upcomingChanged must come when an event ends or the day turns, and not at the steps just before.
TEST_F(CalendarManagerTest, TheListStaysCurrentAsEventsEndAndTheDayTurns)
{
    calendarSource.status = CalendarAuthorizationStatus::fullAccess;
    calendarSource.events = {event("standup", "Standup", at(15, 9, 30), at(15, 9, 45)),
                             event("lunch", "Lunch", at(15, 12), at(15, 13))};
    QSignalSpy upcoming(&calendar(), &CalendarManager::upcomingChanged);
    fetch();
    // The timer only asks for a refresh, which starts on the next turn, so events are processed
    // first and the source is answered after that.
    const auto settle = [&] {
        QCoreApplication::processEvents();
        calendarSource.settle();
    };

    timers.advance(std::chrono::minutes(44));
    EXPECT_EQ(upcoming.count(), 0);
    timers.advance(std::chrono::minutes(1));
    EXPECT_EQ(upcoming.count(), 1) << "the standup ended at 09:45";
    settle();
    EXPECT_EQ(calendarSource.queries.size(), 2) << "and the day is read again";

    // Lunch ends three hours on. The clock is looked at again on the way, reading nothing.
    timers.advance(std::chrono::minutes(3 * 60 + 14));
    EXPECT_EQ(upcoming.count(), 1);
    EXPECT_EQ(calendarSource.queries.size(), 2);
    timers.advance(std::chrono::minutes(1));
    EXPECT_EQ(upcoming.count(), 2) << "lunch ended at 13:00";
    settle();
    // Long waits are cut into pieces no longer than this limit, so the wait for lunch to end takes
    // several timers, and the ones in between emit and read nothing.
    for (const std::chrono::milliseconds wait : timers.requestedDelays())
        EXPECT_LE(wait.count(), CalendarManager::kLongestWaitMs);

    // Midnight: a new day, read as such.
    timers.advance(std::chrono::hours(11));
    EXPECT_EQ(upcoming.count(), 3);
    settle();
    ASSERT_FALSE(calendarSource.queries.isEmpty());
    // The window has moved on from 15 to 16 January without a call from outside, since the timer
    // alone led to this read.
    EXPECT_EQ(calendarSource.queries.last().start, at(16, 0));
    EXPECT_EQ(calendarSource.queries.last().end, at(17, 0));
}

TEST_F(CalendarManagerTest, ACalendarChangedOnDiskIsReadAgainOnceTheListIsInUse)
{
    calendarSource.status = CalendarAuthorizationStatus::fullAccess;
    calendarSource.events = {event("x", "X", at(15, 10), at(15, 11))};
    calendar();
    EXPECT_EQ(calendarSource.observers(), 0) << "nothing is watched before the first fetch";
    fetch();
    EXPECT_EQ(calendarSource.observers(), 1);
    calendarSource.events.append(event("y", "Y", at(15, 12), at(15, 13)));
    // No fetch is called after this, so Y can reach the list only through the observer that the
    // first fetch registered.
    calendarSource.notifyChanged();
    QCoreApplication::processEvents();
    calendarSource.settle();
    EXPECT_EQ(titles(calendar().todaysEvents()), (QStringList{"X", "Y"}));
    fetch();
    EXPECT_EQ(calendarSource.observers(), 1) << "one watch, however many fetches";
}

} // namespace
