/*
 * Runs the calendar library over .ics files in a temporary home and compares what it reports with
 * times worked out by hand, for a local zone of New York unless a test sets another. A typical
 * test puts files under root(), builds a library on that folder, queries a span of local days and
 * compares the events as lines of text. Other tests count parses and captured warnings, since
 * parsed files are kept between queries, or call the ics functions directly on text. In the tests
 * with changes on disk the order of the steps matters.
 */
#include "platform/calendar/CalendarFolderWatch.h"
#include "platform/calendar/IcsCalendarLibrary.h"
#include "platform/calendar/IcsCalendarSource.h"
#include "platform/calendar/IcsComponents.h"
#include "platform/clock/Clock.h"

#include "support/LocalZoneGuard.h"
#include "support/LogCapture.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

using namespace tessarine::platform;
using tessarine::testing::LocalZoneGuard;
using tessarine::testing::TempHome;

namespace {

// The macro is joined to the literal beside it at compile time, so the build has to define it as a
// quoted string.
QString fixture(const QString& name)
{
    return QStringLiteral(TESSARINE_TEST_DATA_DIR "/calendar/") + name;
}

// Gives the first moment of the day in whatever local zone is in force at the call. Queries treat
// their second bound as excluded, so the 15th alone is asked for as localDay(2026, 1, 15) to
// localDay(2026, 1, 16).
QDateTime localDay(int year, int month, int day)
{
    return QDate(year, month, day).startOfDay(Qt::LocalTime);
}

// "title hh:mm-hh:mm" in local time, or "title all-day d..d" for all-day events.
QStringList describe(const QList<CalendarEvent>& events)
{
    // Both dates are dereferenced unchecked, so an event has to carry a start and an end. The end
    // of an all-day event is the midnight after its last day: "01-15..01-16" is the 15th alone.
    QStringList out;
    for (const CalendarEvent& e : events) {
        const QString title = e.title.value_or(QStringLiteral("(none)"));
        if (e.isAllDay) {
            out << QStringLiteral("%1 all-day %2..%3")
                       .arg(title, e.startDate->toString("MM-dd"), e.endDate->toString("MM-dd"));
        } else {
            out << QStringLiteral("%1 %2-%3")
                       .arg(title, e.startDate->toString("MM-dd HH:mm"), e.endDate->toString("MM-dd HH:mm"));
        }
    }
    // Sorting as text frees the tests from the order in which files and events are read. Expected
    // lists must be in text order as well, and since the year is not printed, a span of several
    // years does not come out by date.
    out.sort();
    return out;
}

// Each test gets its own zone guard and temporary home, so files written by one test are not seen
// by the next. The library is built in the test body, because several tests need particular files
// or log capture in place first.
class IcsCalendarLibraryTest : public ::testing::Test {
protected:
    // The trailing slash lets callers append a file name directly.
    QString root() const { return home.file(QStringLiteral("calendars/")); }

    // The second name may hold a subfolder, whose folders are created first. QFile::copy does not
    // overwrite, so a test can copy to a given name once.
    void copyFixture(const QString& name, const QString& as = {})
    {
        const QString target = root() + (as.isEmpty() ? name : as);
        QDir().mkpath(QFileInfo(target).path());
        ASSERT_TRUE(QFile::copy(fixture(name), target));
        // The copy takes over the permissions of the source file. Setting them makes it writable
        // even when the test data is read-only, which tests that append to a file or complete a
        // task in it rely on.
        QFile::setPermissions(root() + (as.isEmpty() ? name : as), QFile::ReadOwner | QFile::WriteOwner);
    }

    IcsCalendarLibrary makeLibrary() { return IcsCalendarLibrary({{root(), true}}); }

    LocalZoneGuard zone;
    TempHome home;
};

// An occurrence belongs to the day when it starts before the day's end and ends after its start.
// So the event from 23:00 on the 14th to 01:00 counts, and so does the one that runs on into the
// 16th. The times are those of New York: the call at 12:00 is at 17:00 UTC.
TEST_F(IcsCalendarLibraryTest, TodayHoldsEveryOccurrenceThatOverlapsTheLocalDay)
{
    copyFixture(QStringLiteral("today.ics"));
    IcsCalendarLibrary library({{root(), true}});
    const QList<CalendarEvent> events = library.events(localDay(2026, 1, 15), localDay(2026, 1, 16), {});
    // Local zone: New York (UTC-5 in January).
    EXPECT_EQ(describe(events), (QStringList{
                                    "All day all-day 01-15..01-16",
                                    "Dentist 01-15 15:00-01-15 16:00",        // an extra date (RDATE) in UTC
                                    "Floating lunch 01-15 12:30-01-15 13:15", // floating, with a duration
                                    "Late night 01-15 23:30-01-16 00:30",     // runs past midnight
                                    "Overnight from yesterday 01-14 23:00-01-15 01:00",
                                    "Standup Berlin 01-15 09:00-01-15 09:30",    // the file's own zone definition
                                    "Team sync (moved) 01-15 13:00-01-15 13:30", // replaces that day's occurrence
                                    "UTC call 01-15 12:00-01-15 13:00",
                                    "Weekly review 01-15 16:00-01-15 17:00", // a system zone, a year of weeks on
                                }));
    // Daily check is excluded today (EXDATE), the day before ends at midnight, tomorrow starts at it.
}

TEST_F(IcsCalendarLibraryTest, OccurrencesKeepTheirEventsIdentityAndCalendar)
{
    copyFixture(QStringLiteral("today.ics"));
    IcsCalendarLibrary library({{root(), true}});
    // Three days are asked for, so a daily series could give up to three occurrences. The two
    // excluded ones have to be missing by their dates and not because the span is too short.
    const QList<CalendarEvent> events = library.events(localDay(2026, 1, 13), localDay(2026, 1, 16), {});
    QStringList dailyIds;
    for (const CalendarEvent& e : events) {
        // A calendar is identified by the path of its file, the same string that calendars() gives
        // below beside the title.
        EXPECT_EQ(e.calendarIdentifier, root() + "today.ics");
        if (e.title == QStringLiteral("Daily check"))
            dailyIds << *e.eventIdentifier + e.startDate->toString(" MM-dd");
        if (e.title == QStringLiteral("Standup Berlin")) {
            EXPECT_EQ(e.url, QUrl("https://meet.example.com/standup"));
            EXPECT_EQ(e.location, QStringLiteral("Room 4"));
        }
    }
    // Occurrences carry the identifier of their series, without a date added. The date in this
    // text comes from the start of the occurrence.
    EXPECT_EQ(dailyIds, (QStringList{"daily@example.com 01-13"})) << "the 14th and 15th are excluded";
    EXPECT_EQ(library.calendars(), (QList<CalendarInfo>{{root() + "today.ics", "Work"}}));
}

TEST_F(IcsCalendarLibraryTest, RepeatingEventsFollowTheWallClockAcrossAChangeOfTime)
{
    copyFixture(QStringLiteral("today.ics"));
    IcsCalendarLibrary library({{root(), true}});
    // New York moves its clocks on 2026-03-08; Berlin on 2026-03-29, so the Berlin sync is an hour
    // earlier for New York in between.
    EXPECT_EQ(describe(library.events(localDay(2026, 3, 12), localDay(2026, 3, 13), {})).filter("Weekly"),
              (QStringList{"Weekly review 03-12 16:00-03-12 17:00"}));
    // 12:00 in New York, already on UTC-4, is 16:00 UTC, and that is 17:00 in Berlin, still on
    // UTC+1.
    EXPECT_EQ(describe(library.events(localDay(2026, 3, 12), localDay(2026, 3, 13), {})).filter("Team sync"),
              (QStringList{"Team sync 03-12 12:00-03-12 12:30"}));
    // With Berlin on UTC+2, 17:00 there is 15:00 UTC, which is 11:00 in New York. The meeting has
    // kept its Berlin hour through both changes.
    EXPECT_EQ(describe(library.events(localDay(2026, 4, 2), localDay(2026, 4, 3), {})).filter("Team sync"),
              (QStringList{"Team sync 04-02 11:00-04-02 11:30"}));
}

TEST_F(IcsCalendarLibraryTest, AGarbledFileIsSkippedWithOneWarningAndTheOthersAreRead)
{
    copyFixture(QStringLiteral("today.ics"));
    copyFixture(QStringLiteral("garbled.ics"));
    IcsCalendarLibrary library({{root(), true}});
    // Building the library does not read the folders, the first query does. A capture set up here,
    // before that query, therefore sees the warning.
    tessarine::testing::LogCapture log("tessarine.calendar");
    // Nine is the number of lines the same day gives in the first test, so the garbled file has
    // neither added nor removed an event.
    EXPECT_EQ(library.events(localDay(2026, 1, 15), localDay(2026, 1, 16), {}).size(), 9);
    // The skipped file is not listed as an empty calendar either. This call also goes over the
    // files a second time, which is what the single warning below is measured against.
    EXPECT_EQ(library.calendars().size(), 1);
    const QStringList warnings = log.problems();
    ASSERT_EQ(warnings.size(), 1) << "warned once, not on every read of an unchanged file";
    EXPECT_TRUE(warnings.first().contains("garbled.ics"));
}

// Components nested far past any calendar's few levels: the parser would build and free such a tree one
// stack frame a level and end the program at every start. The file is left out unparsed, said once.
TEST_F(IcsCalendarLibraryTest, AFileNestedPastAnyCalendarIsLeftOutWithOneWarningAndTheOthersAreRead)
{
    copyFixture(QStringLiteral("today.ics"));
    // With 14 bytes for each BEGIN line and 12 for each END line the file comes to about 10.4
    // million bytes. It has to stay under kMaxFileBytes, or it would be left out for its size and
    // not for its depth.
    constexpr int kLevels = 400'000;
    QByteArray nested = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    for (int level = 0; level < kLevels; ++level)
        nested += "BEGIN:VEVENT\r\n";
    for (int level = 0; level < kLevels; ++level)
        nested += "END:VEVENT\r\n";
    nested += "END:VCALENDAR\r\n";
    QFile file(root() + "nested.ics");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(nested), nested.size());
    // Closing writes out what is still buffered, so the library finds the whole file.
    file.close();

    IcsCalendarLibrary library({{root(), true}});
    tessarine::testing::LogCapture log("tessarine.calendar");
    EXPECT_EQ(library.events(localDay(2026, 1, 15), localDay(2026, 1, 16), {}).size(), 9);
    EXPECT_EQ(library.calendars().size(), 1);
    // Events, calendars and reminders are three ways into the same files, and together they may
    // warn once.
    library.incompleteReminders();
    const QStringList warnings = log.problems();
    ASSERT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
    EXPECT_TRUE(warnings.first().contains("nested.ics")) << warnings.first().toStdString();
    EXPECT_TRUE(warnings.first().contains("nest")) << warnings.first().toStdString();
}

// The depth is counted as the parser will read the lines, so no spelling of BEGIN slips past it, and
// a file within the bound, or with many components side by side, is read as before.
TEST(IcsComponentNesting, TheBoundCountsLevelsAsTheParserReadsThem)
{
    // The enclosing VCALENDAR counts as level 1 and the loop adds levels - 1 wrappers, so the
    // event itself sits at levels + 1. deep(63, ...) puts it on level 64, which is still read, and
    // deep(64, ...) on level 65, which is refused.
    const auto deep = [](int levels, const QByteArray& begin, const QByteArray& end, const QByteArray& newline) {
        QByteArray text = "BEGIN:VCALENDAR" + newline;
        for (int level = 1; level < levels; ++level)
            text += begin + newline;
        text += "BEGIN:VEVENT" + newline + "UID:inner" + newline + "DTSTART;VALUE=DATE:20260115" + newline
                + "SUMMARY:Inner" + newline + "END:VEVENT" + newline;
        for (int level = 1; level < levels; ++level)
            text += end + newline;
        return text + "END:VCALENDAR" + newline;
    };
    // Depth never passes 2 here although there are 501 BEGIN lines. A count that did not go down
    // again at END would refuse this text.
    QByteArray sideBySide = "BEGIN:VCALENDAR\r\n";
    for (int event = 0; event < 500; ++event)
        sideBySide +=
            "BEGIN:VEVENT\r\nUID:e" + QByteArray::number(event) + "\r\nDTSTART;VALUE=DATE:20260115\r\nEND:VEVENT\r\n";
    sideBySide += "END:VCALENDAR\r\n";
    // The folded rows break the word BEGIN with a line end followed by a space or a tab, which the
    // calendar format joins back together, so depth has to be counted on the joined lines. Those
    // rows use 200 levels, far past the bound, so a spelling that was not counted would let the
    // text through as readable.
    struct Case {
        const char* name;
        QByteArray text;
        bool read;
    } cases[] = {
        {"500 events side by side", sideBySide, true},
        {"63 levels and an event", deep(63, "BEGIN:X-LEVEL", "END:X-LEVEL", "\r\n"), true},
        {"64 levels and an event", deep(64, "BEGIN:X-LEVEL", "END:X-LEVEL", "\r\n"), false},
        {"lower case", deep(200, "begin:x-level", "end:x-level", "\r\n"), false},
        {"bare line feeds", deep(200, "BEGIN:X-LEVEL", "END:X-LEVEL", "\n"), false},
        {"folded names", deep(200, "BEG\r\n IN:X-LEVEL", "END:X-LEVEL", "\r\n"), false},
        {"folded with a tab", deep(200, "B\r\n\tEGIN:X-LEVEL", "END:X-LEVEL", "\r\n"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument names the calendar in messages. "deep" does not contain "nest", so
        // the word looked for below has to come from the message itself.
        const auto parsed = ics::parseCalendar(c.text, QStringLiteral("deep"));
        // Comparing the text picks out the row with many events; the other rows are not asked for
        // a count.
        if (c.text == sideBySide) {
            EXPECT_EQ(parsed->events.size(), 500u);
        }
        EXPECT_EQ(parsed->readable, c.read);
        if (c.read) {
            EXPECT_TRUE(parsed->problems.isEmpty()) << parsed->problems.join('\n').toStdString();
        } else {
            // first() needs a non-empty list, so the size is asserted before it.
            ASSERT_EQ(parsed->problems.size(), 1);
            EXPECT_TRUE(parsed->problems.first().contains("nest")) << parsed->problems.first().toStdString();
        }
    }
}

TEST_F(IcsCalendarLibraryTest, FilesAreReadAgainOnlyWhenTheyChange)
{
    // One file lies in the root and one two folders down, so the first count covers the walk into
    // subfolders as well.
    copyFixture(QStringLiteral("today.ics"));
    copyFixture(QStringLiteral("tasks.ics"), QStringLiteral("sub/folder/tasks.ics"));
    IcsCalendarLibrary library({{root(), true}});
    library.events(localDay(2026, 1, 15), localDay(2026, 1, 16), {});
    EXPECT_EQ(library.parsedFileCount(), 2) << "subfolders are read too";
    // Reminders and the calendar list are answered from the files already parsed for the events,
    // so the count stays at 2.
    library.incompleteReminders();
    library.calendars();
    EXPECT_EQ(library.parsedFileCount(), 2);

    QFile file(root() + "today.ics");
    ASSERT_TRUE(file.open(QIODevice::Append));
    // An extra empty line adds no event, yet it makes this a changed file. It alone is parsed
    // again and tasks.ics is not, which takes the running total from 2 to 3. The total counts
    // parses, not files.
    file.write("\r\n");
    file.close();
    library.events(localDay(2026, 1, 15), localDay(2026, 1, 16), {});
    EXPECT_EQ(library.parsedFileCount(), 3);

    // What was kept from a parse must go when its file goes. tasks.ics is still there but has no
    // event on this day, so the answer is empty.
    ASSERT_TRUE(QFile::remove(root() + "today.ics"));
    EXPECT_TRUE(library.events(localDay(2026, 1, 15), localDay(2026, 1, 16), {}).isEmpty());
}

TEST_F(IcsCalendarLibraryTest, AccessFollowsWhetherAReadableCalendarFileExists)
{
    // The second field of a root says whether its subfolders are searched. The first root is
    // searched through, the second looks at the files directly inside it.
    IcsCalendarLibrary library({{root(), true}, {home.file("evolution/calendar/system"), false}});
    EXPECT_EQ(library.accessStatus(), CalendarAuthorizationStatus::notDetermined) << "no folder yet";
    QDir().mkpath(root());
    EXPECT_EQ(library.accessStatus(), CalendarAuthorizationStatus::notDetermined) << "an empty folder";
    // The copy in the subfolder has to come before the one beside it. Once the flat root holds a
    // readable file the status is fullAccess, and nothing could be learnt about the subfolder any
    // more.
    QDir().mkpath(home.file("evolution/calendar/system/nested"));
    QFile::copy(fixture("today.ics"), home.file("evolution/calendar/system/nested/calendar.ics"));
    EXPECT_EQ(library.accessStatus(), CalendarAuthorizationStatus::notDetermined) << "a flat root is not walked";
    QFile::copy(fixture("today.ics"), home.file("evolution/calendar/system/calendar.ics"));
    EXPECT_EQ(library.accessStatus(), CalendarAuthorizationStatus::fullAccess);
}

TEST_F(IcsCalendarLibraryTest, RequestsAnswerOnTheMainThreadAfterScanningAgain)
{
    IcsCalendarLibrary library({{root(), true}});
    // The library lives on the stack, so the shared pointer gets a deleter that does nothing. It
    // is declared before the source and the store, which may refer to it and are destroyed first.
    IcsCalendarSource source(std::shared_ptr<IcsCalendarLibrary>(&library, [](IcsCalendarLibrary*) {}));
    auto store = source.makeStore();
    QObject context;
    std::optional<bool> answer;
    // The callback starts this timer with a zero interval and ask() waits for its timeout. The
    // timeout needs the event loop, so it cannot fire before the spy below is in place, even if
    // the answer came during the request itself.
    QTimer done;
    done.setSingleShot(true);
    auto ask = [&] {
        // Clearing the old answer keeps the first false from being taken for the result of the
        // second request.
        answer.reset();
        store->requestFullAccessToEvents(&context, [&](bool granted, std::optional<QString> error) {
            EXPECT_EQ(QThread::currentThread(), context.thread());
            EXPECT_FALSE(error);
            answer = granted;
            done.start(0);
        });
        QSignalSpy spy(&done, &QTimer::timeout);
        EXPECT_TRUE(spy.wait(tessarine::testing::kEventBoundMs));
    };
    // The two requests must stand on either side of the copy: the same library first finds nothing
    // and then has to notice the new file.
    ask();
    EXPECT_EQ(answer, false) << "nothing to read: no access";
    copyFixture(QStringLiteral("today.ics"));
    ask();
    EXPECT_EQ(answer, true) << "asking again scans again";
}

// --- Files in the shapes real producers write -----------------------------------------------------

TEST_F(IcsCalendarLibraryTest, TextValuesAreReadUnescapedAndEveryOccurrenceOfADayIsListed)
{
    // The files are copied out of their shapes/ folder into the root itself and read as three
    // calendars side by side.
    for (const char* name : {"web-export.ics", "desktop.ics", "latin1.ics"})
        copyFixture(QStringLiteral("shapes/") + name, QString::fromLatin1(name));
    IcsCalendarLibrary library({{root(), true}});
    const QStringList today = describe(library.events(localDay(2026, 1, 15), localDay(2026, 1, 16), {}));
    // Markup in a title is kept as plain text, neither removed nor interpreted. The two string
    // pieces of the quarterly planning entry have no comma between them and form one title.
    // "Check-in (moved)" stands before the other check-ins because a parenthesis sorts before a
    // digit.
    EXPECT_EQ(today, (QStringList{
                         "<b>Board</b> review <img src=\"file:///etc/hostname\"> 01-15 15:00-01-15 16:00",
                         "Check-in (moved) 01-15 11:00-01-15 11:15", // moved here from the 14th
                         "Check-in 01-15 09:00-01-15 09:15",
                         "Check-in 01-15 17:00-01-15 17:15",
                         "Conference trip all-day 01-14..01-17",
                         "Hourly pump 01-15 14:00-01-15 14:20",
                         "Hourly pump 01-15 15:00-01-15 15:20",
                         "Hourly pump 01-15 16:00-01-15 16:20",
                         "Lunch, Bob ; Alice 01-15 12:30-01-15 13:30",
                         "Pay rent all-day 01-15..01-16",
                         "Quarterly planning with the regional leads about the budget for the coming year and the "
                         "hiring plan 01-15 17:00-01-15 18:00",
                         QStringLiteral("R\u00e9union \u00e0 Z\u00fcrich 01-15 14:00-01-15 14:30"),
                     }));
    // The moved occurrence no longer shows on its own day.
    EXPECT_EQ(describe(library.events(localDay(2026, 1, 14), localDay(2026, 1, 15), {})).filter("Check-in"),
              (QStringList{"Check-in 01-14 09:00-01-14 09:15"}));

    for (const CalendarEvent& e : library.events(localDay(2026, 1, 15), localDay(2026, 1, 16), {})) {
        // In a calendar file a comma inside text is written with a backslash before it. The
        // location must come out with bare commas, like the titles.
        if (e.eventIdentifier == QStringLiteral("4kq1lunch@web.example.com")) {
            EXPECT_EQ(e.location, QStringLiteral("Caf\u00e9 Central, 12 Main St, Springfield"));
        }
    }
    // The names are compared in the order calendars() gives them, unsorted, so that order has to
    // be the same on every run.
    QStringList names;
    for (const CalendarInfo& info : library.calendars())
        names << info.title;
    EXPECT_EQ(names, (QStringList{"desktop", QStringLiteral("B\u00fcro"), "Work, shared"}));
    // The three files together hold a single open task, and its title loses the escape before the
    // comma too.
    const QList<Reminder> tasks = library.incompleteReminders();
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(tasks[0].title, QStringLiteral("Call Anna, re: budget"));
}

// Takes the bytes of the file before and after the library completes a task in it, and compares
// them as raw bytes. Neither read uses text mode, so line ends are compared as they stand on disk.
TEST_F(IcsCalendarLibraryTest, CompletingATaskWithAnEscapedTitleKeepsEveryOtherByte)
{
    copyFixture(QStringLiteral("shapes/desktop.ics"), QStringLiteral("desktop.ics"));
    QFile original(root() + "desktop.ics");
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();
    IcsCalendarLibrary library({{root(), true}});
    ASSERT_EQ(library.completeReminder(QStringLiteral("task-comma@desktop"),
                                       QDateTime(QDate(2026, 1, 15), QTime(15, 0), Qt::UTC)),
              ReminderCompletion::completed);
    // The file is opened again by its path after the change, so this reads what now stands under
    // that name, even if the library put a new file there.
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray after = original.readAll();
    EXPECT_TRUE(after.contains("SUMMARY:Call Anna\\, re: budget\r\n")) << "written back as it was, escapes and all";
    // The bytes in front of the first task must be the same ones as before. The task itself is
    // left out of this check, since completing it changes it.
    EXPECT_TRUE(after.startsWith(before.left(before.indexOf("BEGIN:VTODO"))));
    EXPECT_TRUE(library.incompleteReminders().isEmpty());
}

TEST_F(IcsCalendarLibraryTest, CalendarTextIsDecodedAsItsFileDeclaresElseAsWindows1252)
{
    // The curly quotes, the dash and the euro sign have no place in Latin-1, but Windows-1252 has
    // them at 0x93, 0x94, 0x96 and 0x80. A decoder that fell back to Latin-1 would turn them into
    // control characters.
    const QString cafe = QStringLiteral("SUMMARY:Caf\u00e9 \u201cQ1\u201d \u2013 5 \u20ac");
    // Writes each UTF-16 unit as two bytes in the order asked for: the euro sign U+20AC becomes 20
    // AC in big-endian and AC 20 in little-endian order. Without the mark nothing but the text
    // itself shows the encoding.
    const auto utf16 = [&](bool bigEndian, bool mark) {
        QByteArray out = mark ? (bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE")) : QByteArray();
        for (const QChar c : QStringLiteral("BEGIN:VCALENDAR\r\n") + cafe) {
            const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
            // The byte arrays are built with an explicit length because one half is often zero:
            // for 'B' the high byte is 0, which would end a C string and give an empty array.
            out += bigEndian ? QByteArray{&high, 1} + QByteArray{&low, 1} : QByteArray{&low, 1} + QByteArray{&high, 1};
        }
        return out;
    };
    // The byte-order mark is a literal of its own because a hex escape takes in every hex digit
    // that follows, so the B and E of BEGIN would be read as part of it.
    const struct {
        QByteArray raw;
        QString expected;
    } cases[] = {
        {"SUMMARY:Caf\xc3\xa9", QStringLiteral("SUMMARY:Caf\u00e9")},
        {"\xEF\xBB\xBF"
         "BEGIN:VCALENDAR",
         QStringLiteral("BEGIN:VCALENDAR")},                      // a byte-order mark
        {"SUMMARY:Caf\xe9", QStringLiteral("SUMMARY:Caf\u00e9")}, // Latin-1, nothing declared
        // Nothing declared, typographic quotes, a dash and the euro sign: Windows-1252.
        {"SUMMARY:Caf\xe9 \x93Q1\x94 \x96 5 \x80", cafe},
        {"SUMMARY;CHARSET=unknown-charset:Caf\xe9", QStringLiteral("SUMMARY;CHARSET=unknown-charset:Caf\u00e9")},
        // UTF-16 as programs on Windows save it, with or without its mark.
        {utf16(false, true), QStringLiteral("BEGIN:VCALENDAR\r\n") + cafe},
        {utf16(true, true), QStringLiteral("BEGIN:VCALENDAR\r\n") + cafe},
        {utf16(false, false), QStringLiteral("BEGIN:VCALENDAR\r\n") + cafe},
    };
    // The raw bytes are shown as hex on failure, since several rows hold zero bytes or are not
    // valid UTF-8.
    for (const auto& c : cases)
        EXPECT_EQ(QString::fromUtf8(ics::calendarTextAsUtf8(c.raw)), c.expected) << c.raw.toHex().toStdString();
    // A declared charset wins where Qt knows it.
    if (QStringDecoder("ISO-8859-15").isValid()) {
        // Byte 0xA4 is the euro sign in ISO-8859-15 but the general currency sign in Windows-1252,
        // so the result tells which of the two was used. The check above is needed because the
        // charsets Qt can decode depend on how it was built.
        EXPECT_EQ(QString::fromUtf8(ics::calendarTextAsUtf8("SUMMARY;CHARSET=ISO-8859-15:5 \xA4")),
                  QStringLiteral("SUMMARY;CHARSET=ISO-8859-15:5 \u20ac"));
    }
}

TEST_F(IcsCalendarLibraryTest, OnlyRegularFilesUnderTheCapAreReadAndAskingTheStatusNeverWalks)
{
    copyFixture(QStringLiteral("today.ics"));
    QDir().mkpath(root());
    // Opening a pipe for reading blocks until somebody writes to it, and nobody does here. A
    // library that opened whatever ends in .ics would hang on this one.
    ASSERT_EQ(::mkfifo(QFile::encodeName(root() + "pipe.ics").constData(), 0600), 0);
    {
        // resize() gives the file its length without writing any content, one byte past the
        // largest size allowed. The inner block closes it before the library looks at it.
        QFile huge(root() + "huge.ics");
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize(IcsCalendarLibrary::kMaxFileBytes + 1));
    }
    auto library = std::make_shared<IcsCalendarLibrary>(QList<CalendarRoot>{{root(), true}});
    IcsCalendarSource source(library);
    // This has to be asked before any query, because reading the events below is what settles the
    // status.
    EXPECT_EQ(source.authorizationStatusForEvents(), CalendarAuthorizationStatus::notDetermined)
        << "nothing walked yet: the cheap answer does not look at the folders";

    tessarine::testing::LogCapture log("tessarine.calendar");
    QObject context;
    std::optional<int> count;
    // The events arrive later through the callback, so the count stays unset until waitUntil sees
    // it. count and context are declared first because they have to be alive when the callback
    // runs.
    source.makeStore()->events(localDay(2026, 1, 15), localDay(2026, 1, 16), {}, &context,
                               [&](QList<CalendarEvent> events) { count = int(events.size()); });
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return count.has_value(); }));
    EXPECT_EQ(count, 9) << "the other calendars are still read";
    // The same question as above, now answered from what the query found.
    EXPECT_EQ(source.authorizationStatusForEvents(), CalendarAuthorizationStatus::fullAccess);
    const QString problems = log.problems().join('\n');
    // The oversized file must be named in the log. No such demand is made for the pipe.
    EXPECT_TRUE(problems.contains("huge.ics")) << problems.toStdString();
}

// --- Other calendar scales and the ends of series ------------------------------------------------

TEST_F(IcsCalendarLibraryTest, APhonesBirthdaysInOtherCalendarScalesFallOnTheirOwnDays)
{
    copyFixture(QStringLiteral("phone/birthdays-other-scales.ics"), QStringLiteral("birthdays.ics"));
    IcsCalendarLibrary library({{root(), true}});
    // Read several times: each query walks the series again, long after the text was freed.
    for (int round = 0; round < 3; ++round) {
        // The span runs from the start of 2026 up to the start of 31 December 2028, so a yearly
        // event shows three times.
        const QStringList years = describe(library.events(localDay(2026, 1, 1), localDay(2028, 12, 31), {}));
        // From 25 September 2026 to 15 September 2027 is 355 days, and from there to 3 October
        // 2028 is 384. The longer gap holds a leap month, so adding a fixed number of days could
        // not reach these dates.
        EXPECT_EQ(years.filter("birthday"), (QStringList{
                                                // The 15th day of the 8th lunar month.
                                                "Grandma's birthday all-day 09-15..09-16", // 2027
                                                "Grandma's birthday all-day 09-25..09-26", // 2026
                                                "Grandma's birthday all-day 10-03..10-04", // 2028
                                            }));
        EXPECT_EQ(years.filter("New year dinner"), (QStringList{
                                                       "New year dinner with the family all-day 09-12..09-13", // 2026
                                                       "New year dinner with the family all-day 09-21..09-22", // 2028
                                                       "New year dinner with the family all-day 10-02..10-03", // 2027
                                                   }));
        // Here the long year comes first: 385 days from 2 April 2026 to 22 April 2027, then 355 to
        // 11 April 2028.
        EXPECT_EQ(years.filter("Seder"), (QStringList{
                                             "Seder at Miriam's all-day 04-02..04-03", // 2026
                                             "Seder at Miriam's all-day 04-11..04-12", // 2028
                                             "Seder at Miriam's all-day 04-22..04-23", // 2027
                                         }));
    }
    // A month without a 31st moves the rent forward to the 1st of the next month.
    EXPECT_EQ(describe(library.events(localDay(2026, 2, 1), localDay(2026, 4, 1), {})).filter("rent"),
              (QStringList{"Pay the rent 03-01 09:00-03-01 09:30", "Pay the rent 03-31 09:00-03-31 09:30"}));
}

// The file holds one event whose rule names an unknown scale and one plain event on the same day.
// The plain one shows that a single bad series does not cost the rest of its file.
TEST_F(IcsCalendarLibraryTest, ASeriesInACalendarScaleThisSystemCannotStepIsLeftOutWithOneWarning)
{
    QDir().mkpath(root());
    QFile file(root() + "scales.ics");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone Calendar//Calendar 17.4//EN\r\n"
               "BEGIN:VEVENT\r\nUID:odd-scale\r\nSUMMARY:Odd scale\r\nDTSTART;VALUE=DATE:20260115\r\n"
               "RRULE:RSCALE=NO-SUCH-SCALE;FREQ=YEARLY\r\nEND:VEVENT\r\n"
               "BEGIN:VEVENT\r\nUID:plain\r\nSUMMARY:Plain\r\nDTSTART;VALUE=DATE:20260115\r\nEND:VEVENT\r\n"
               "END:VCALENDAR\r\n");
    file.close();
    IcsCalendarLibrary library({{root(), true}});
    tessarine::testing::LogCapture log("tessarine.calendar");
    EXPECT_EQ(describe(library.events(localDay(2026, 1, 15), localDay(2026, 1, 16), {})),
              (QStringList{"Plain all-day 01-15..01-16"}))
        << "not even the first date: a series shown in part would put it on wrong days";
    // A query for another year meets the same series again. It must not add a second warning.
    library.events(localDay(2027, 1, 15), localDay(2027, 1, 16), {});
    const QStringList problems = log.problems();
    ASSERT_EQ(problems.size(), 1) << problems.join('\n').toStdString();
    // The warning has to name both the scale and the title of the event, so that a user can find
    // the entry it is about.
    EXPECT_TRUE(problems.first().contains("NO-SUCH-SCALE")) << problems.first().toStdString();
    EXPECT_TRUE(problems.first().contains("Odd scale")) << problems.first().toStdString();
}

// 08:00 in Shanghai is 00:00 UTC, which is 09:00 the same day in Tokyo and 16:00 the day before in
// Los Angeles. The span also covers Mondays 2 and 9 February, so a series that ran past its end
// would show there, and one whose end was taken as excluded would lose the class on the 26th.
TEST_F(IcsCalendarLibraryTest, ASeriesEndsAtItsUtcEndInEveryZone)
{
    copyFixture(QStringLiteral("phone/birthdays-other-scales.ics"), QStringLiteral("birthdays.ics"));
    // The class runs Mondays at 08:00 in Shanghai; its end, 00:00 UTC on the 26th, is that last class.
    const struct {
        const char* zone;
        QStringList classes;
    } cases[] = {
        {"Asia/Tokyo", {"Morning class 01-19 09:00-01-19 10:30", "Morning class 01-26 09:00-01-26 10:30"}},
        {"America/Los_Angeles", {"Morning class 01-18 16:00-01-18 17:30", "Morning class 01-25 16:00-01-25 17:30"}},
    };
    for (const auto& c : cases) {
        // This guard replaces the zone of the fixture for one row. It has to come first, because
        // localDay() and describe() work in the zone in force when they are called.
        LocalZoneGuard inZone(c.zone);
        IcsCalendarLibrary library({{root(), true}});
        EXPECT_EQ(describe(library.events(localDay(2026, 1, 17), localDay(2026, 2, 10), {})).filter("class"), c.classes)
            << c.zone;
    }
}

TEST_F(IcsCalendarLibraryTest, AZoneTheSystemKnowsBeatsTheFilesCutDownDefinition)
{
    // Every row: a concert at 12:00 on 5 July 2025 in the zone named; Paris is on summer time (UTC+2).
    const QByteArray winterOnly = "BEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nTZOFFSETFROM:+0100\r\n"
                                  "TZOFFSETTO:+0100\r\nEND:STANDARD\r\n";
    // The times tell which definition was used. Summer time in Paris puts 12:00 at 10:00 UTC,
    // while the winter-only definition would give 11:00. The zone that only the file defines is
    // three hours ahead, hence 9:00, and the fallback to New York gives 16:00.
    const struct {
        const char* why;
        // This goes into the DTSTART line as it stands, so a name with a comma brings its own
        // double quotes. In the definition the same name is a text value and has its comma escaped
        // with a backslash.
        QByteArray tzid;
        QByteArray definition; // the file's VTIMEZONE, empty for none
        QTime utc;
    } cases[] = {
        {"an IANA name, defined in winter time only", "Europe/Paris", "TZID:Europe/Paris\r\n" + winterOnly,
         QTime(10, 0)},
        {"spelt in another case than the definition", "europe/paris", "TZID:Europe/Paris\r\n" + winterOnly,
         QTime(10, 0)},
        {"behind a producer's prefix", "/mozilla.org/20050126_1/Europe/Paris", {}, QTime(10, 0)},
        {"a Windows zone name", "Romance Standard Time", {}, QTime(10, 0)},
        {"a display name whose definition names its location", "\"Paris, Madrid\"",
         "TZID:Paris\\, Madrid\r\nX-LIC-LOCATION:Europe/Paris\r\n" + winterOnly, QTime(10, 0)},
        {"a name only the file defines", "Custom zone",
         "TZID:Custom zone\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nTZOFFSETFROM:+0300\r\nTZOFFSETTO:+0300\r\n"
         "END:STANDARD\r\n",
         QTime(9, 0)},
        {"a name nobody knows: local time (New York, UTC-4)", "Nowhere/Unknown", {}, QTime(16, 0)},
    };
    for (const auto& c : cases) {
        QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Events Feed//Public Feed 3.1//EN\r\n";
        if (!c.definition.isEmpty())
            text += "BEGIN:VTIMEZONE\r\n" + c.definition + "END:VTIMEZONE\r\n";
        text += "BEGIN:VEVENT\r\nUID:concert\r\nSUMMARY:Concert\r\nDTSTART;TZID=" + c.tzid
                + ":20250705T120000\r\n"
                  "END:VEVENT\r\nEND:VCALENDAR\r\n";
        const auto parsed = ics::parseCalendar(text, "feed");
        QList<CalendarEvent> events;
        // The bounds are milliseconds since the epoch, and the events found are added to the list
        // passed in. Three days are asked for so that a wrong offset still gives one event, and
        // the row then fails on its time and not on the count.
        ics::appendOccurrences(*parsed, "feed", localDay(2025, 7, 4).toMSecsSinceEpoch(),
                               localDay(2025, 7, 7).toMSecsSinceEpoch(), events);
        ASSERT_EQ(events.size(), 1) << c.why;
        EXPECT_EQ(events[0].startDate->toUTC(), QDateTime(QDate(2025, 7, 5), c.utc, Qt::UTC)) << c.why;
    }
}

// --- One event in several calendars, linked folders, changes on disk --------------------------------

void writeCalendar(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // Truncating lets a test write the same path again with new content, as the table of copies
    // further down does for each row. A failed ASSERT ends this helper and not the test.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Expects whole component blocks, each ending in its own line break. With nothing passed in, the
// result is a calendar without events, which is enough where a test needs just a file to appear.
QByteArray calendarOf(const QByteArray& events)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Desktop Calendar//Calendar 3.0//EN\r\n" + events
           + "END:VCALENDAR\r\n";
}

// Each file repeats an identifier found in another one. The copy with SEQUENCE:1 has to win over
// the one with SEQUENCE:0, for a single event as well as for one occurrence of a series, while two
// occurrences of one series within a file must not be taken for copies.
TEST_F(IcsCalendarLibraryTest, AnEventInTwoCalendarsIsListedOnceFromItsNewestCopy)
{
    // A sync tool left the old copy of a rescheduled meeting in the personal calendar; the shared
    // calendar has it moved to the afternoon, and a series' moved occurrence likewise.
    writeCalendar(root() + "personal.ics",
                  calendarOf("BEGIN:VEVENT\r\nUID:review@example.com\r\nSEQUENCE:0\r\nSUMMARY:Review (old time)\r\n"
                             "DTSTART:20260115T100000\r\nDTEND:20260115T110000\r\nEND:VEVENT\r\n"
                             "BEGIN:VEVENT\r\nUID:standup@example.com\r\nSEQUENCE:0\r\nSUMMARY:Standup\r\n"
                             "DTSTART:20260112T090000\r\nDTEND:20260112T091500\r\nRRULE:FREQ=DAILY\r\nEND:VEVENT\r\n"));
    writeCalendar(
        root() + "shared.ics",
        calendarOf("BEGIN:VEVENT\r\nUID:review@example.com\r\nSEQUENCE:1\r\nSUMMARY:Review\r\n"
                   "DTSTART:20260115T150000\r\nDTEND:20260115T160000\r\nEND:VEVENT\r\n"
                   "BEGIN:VEVENT\r\nUID:standup@example.com\r\nSEQUENCE:1\r\nSUMMARY:Standup\r\n"
                   "DTSTART:20260112T090000\r\nDTEND:20260112T091500\r\nRRULE:FREQ=DAILY\r\nEND:VEVENT\r\n"
                   "BEGIN:VEVENT\r\nUID:standup@example.com\r\nSEQUENCE:1\r\nSUMMARY:Standup (late)\r\n"
                   "RECURRENCE-ID:20260115T090000\r\nDTSTART:20260115T093000\r\nDTEND:20260115T094500\r\nEND:VEVENT\r\n"
                   // Two occurrences of one series on one day both stay.
                   "BEGIN:VEVENT\r\nUID:pills@example.com\r\nSUMMARY:Pills\r\nDTSTART:20260114T080000\r\n"
                   "RRULE:FREQ=DAILY;BYHOUR=8,20\r\nEND:VEVENT\r\n"));
    // The same invitation in two calendars, copies alike: listed once.
    writeCalendar(root() + "work.ics",
                  calendarOf("BEGIN:VEVENT\r\nUID:allhands@example.com\r\nSUMMARY:All hands\r\n"
                             "DTSTART:20260115T170000Z\r\nDTEND:20260115T180000Z\r\nEND:VEVENT\r\n"));
    writeCalendar(root() + "work-copy.ics",
                  calendarOf("BEGIN:VEVENT\r\nUID:allhands@example.com\r\nSUMMARY:All hands\r\n"
                             "DTSTART:20260115T170000Z\r\nDTEND:20260115T180000Z\r\nEND:VEVENT\r\n"));
    IcsCalendarLibrary library({{root(), true}});
    const QList<CalendarEvent> events = library.events(localDay(2026, 1, 15), localDay(2026, 1, 16), {});
    // The pills have neither an end nor a duration, so their end equals their start. 17:00 UTC is
    // 12:00 in New York. No standup is listed at 09:00: the old copy in the personal calendar
    // still has one there, and it must give way to the moved occurrence.
    EXPECT_EQ(describe(events), (QStringList{
                                    "All hands 01-15 12:00-01-15 13:00",
                                    "Pills 01-15 08:00-01-15 08:00",
                                    "Pills 01-15 20:00-01-15 20:00",
                                    "Review 01-15 15:00-01-15 16:00",
                                    "Standup (late) 01-15 09:30-01-15 09:45",
                                }));
    for (const CalendarEvent& e : events) {
        if (e.title == QStringLiteral("Standup (late)")) {
            // The occurrence starts at 09:30 but keeps 09:00 as its place in the series, taken
            // from its RECURRENCE-ID. The old copy has its own occurrence at that same moment, so
            // this date is what the two have in common.
            EXPECT_EQ(e.occurrenceDate, QDateTime(QDate(2026, 1, 15), QTime(9, 0))) << "where it stood in its series";
        }
        if (e.title == QStringLiteral("Review")) {
            // A single event has no series to have moved in, so both dates are the same.
            EXPECT_EQ(e.occurrenceDate, e.startDate);
        }
    }
}

// Two copies of one event at different times, nothing saying which is newer (no SEQUENCE, no
// LAST-MODIFIED, or the same in both): the earlier copy stays, whichever file's name sorts first; the
// stamps still decide where they differ.
TEST_F(IcsCalendarLibraryTest, CopiesTheStampsDoNotTellApartKeepTheEarliestStart)
{
    // The file that sorts first by name holds the later time. Keeping the first file's copy would
    // therefore fail the first two rows, and keeping the earliest start in every case would fail
    // the last two.
    const struct {
        const char* why;
        QByteArray stampsA; // in a.ics, at 15:00
        QByteArray stampsB; // in b.ics, at 10:00
        const char* kept;
    } cases[] = {
        {"no stamps", "", "", "Sync 01-15 10:00-01-15 11:00"},
        {"equal stamps", "SEQUENCE:2\r\nLAST-MODIFIED:20260110T120000Z\r\n",
         "SEQUENCE:2\r\nLAST-MODIFIED:20260110T120000Z\r\n", "Sync 01-15 10:00-01-15 11:00"},
        {"the later copy's sequence is higher", "SEQUENCE:3\r\n", "SEQUENCE:2\r\n", "Sync 01-15 15:00-01-15 16:00"},
        {"the later copy changed last", "LAST-MODIFIED:20260111T120000Z\r\n", "LAST-MODIFIED:20260110T120000Z\r\n",
         "Sync 01-15 15:00-01-15 16:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        writeCalendar(root() + "a.ics", calendarOf("BEGIN:VEVENT\r\nUID:sync@example.com\r\n" + c.stampsA
                                                   + "SUMMARY:Sync\r\nDTSTART:20260115T150000\r\n"
                                                     "DTEND:20260115T160000\r\nEND:VEVENT\r\n"));
        writeCalendar(root() + "b.ics", calendarOf("BEGIN:VEVENT\r\nUID:sync@example.com\r\n" + c.stampsB
                                                   + "SUMMARY:Sync\r\nDTSTART:20260115T100000\r\n"
                                                     "DTEND:20260115T110000\r\nEND:VEVENT\r\n"));
        // A new library for each row has parsed nothing yet, so the files written over those of
        // the row before are read in full.
        IcsCalendarLibrary library({{root(), true}});
        EXPECT_EQ(describe(library.events(localDay(2026, 1, 15), localDay(2026, 1, 16), {})), QStringList{c.kept});
    }
}

TEST_F(IcsCalendarLibraryTest, LinkedCollectionFoldersAreReadOnceEach)
{
    // A sync tool keeps its collections elsewhere; the user links them into the calendars folder, twice
    // by mistake, and a link back up the tree closes a loop.
    const QString collection = home.file("vdir/calendars/work/");
    writeCalendar(collection + "a1.ics", calendarOf("BEGIN:VEVENT\r\nUID:a1\r\nSUMMARY:Planning\r\n"
                                                    "DTSTART:20260115T100000\r\nEND:VEVENT\r\n"));
    // Neither event has an end, which is why start and end are equal in the expected lines.
    writeCalendar(collection + "b2.ics", calendarOf("BEGIN:VEVENT\r\nUID:b2\r\nSUMMARY:Retro\r\n"
                                                    "DTSTART:20260115T140000\r\nEND:VEVENT\r\n"));
    QDir().mkpath(root());
    ASSERT_TRUE(QFile::link(collection, root() + "work"));
    ASSERT_TRUE(QFile::link(collection, root() + "work-again"));
    // This link sits inside the folder it points to, so a walk that did not remember where it had
    // been would find the same folder again below itself.
    ASSERT_TRUE(QFile::link(root(), root() + "loop"));
    // A link to a single file is one more way to a1.ics, beside the two linked folders and the
    // same paths again through the loop.
    ASSERT_TRUE(QFile::link(collection + "a1.ics", root() + "linked-file.ics"));
    IcsCalendarLibrary library({{root(), true}});
    EXPECT_EQ(describe(library.events(localDay(2026, 1, 15), localDay(2026, 1, 16), {})),
              (QStringList{"Planning 01-15 10:00-01-15 10:00", "Retro 01-15 14:00-01-15 14:00"}));
    EXPECT_EQ(library.parsedFileCount(), 2) << "each file once, however many ways lead to it";
    EXPECT_EQ(library.accessStatus(), CalendarAuthorizationStatus::fullAccess);
}

// Makes one change after another in folders that are reached in different ways and waits for a
// notice after each. The changes build on each other: the rename replaces the file made first, and
// the last file goes into a folder created one step earlier.
TEST_F(IcsCalendarLibraryTest, ACalendarChangedOnDiskIsHeardWithoutPolling)
{
    const QString collection = home.file("vdir/calendars/work/");
    QDir().mkpath(collection);
    QDir().mkpath(root() + "family");
    ASSERT_TRUE(QFile::link(collection, root() + "work"));
    // Neither this folder nor the one above it exists yet, so the watch has to cope with a root
    // that is two levels away from being there.
    const QString missing = home.path() + "/not-yet/calendars/";
    IcsCalendarLibrary library({{root(), true}, {missing, true}});
    QObject context;
    int heard = 0;
    // Notices must arrive on the thread of the context object, where the counter can be raised
    // without a lock.
    library.watchForChanges(&context, [&] {
        EXPECT_EQ(QThread::currentThread(), context.thread());
        ++heard;
    });
    const auto hears = [&](const std::function<void()>& change, const char* what) {
        // Read the folders as a refresh would, so the watch follows them.
        library.calendars();
        // The count is noted right before the change and compared with "greater than", since one
        // change may bring more than one notice.
        const int before = heard;
        change();
        EXPECT_TRUE(tessarine::testing::waitUntil([&] { return heard > before; })) << what;
        // One notice for a burst: let it settle before the next change.
        QTest::qWait(CalendarFolderWatch::kSettleMs + 50);
    };
    hears([&] { writeCalendar(root() + "family/birthdays.ics", calendarOf({})); }, "a new file in a subfolder");
    hears([&] { writeCalendar(collection + "item.ics", calendarOf({})); }, "a file in a linked collection");
    hears(
        [&] {
            // The temporary name does not end in .ics, so it is not yet a calendar. QFile::rename
            // refuses to overwrite, hence the old file is removed first; the new one then appears
            // under its final name already complete.
            writeCalendar(root() + "family/.birthdays.ics.tmp", calendarOf("BEGIN:VEVENT\r\nUID:x\r\nEND:VEVENT\r\n"));
            QFile::remove(root() + "family/birthdays.ics");
            ASSERT_TRUE(QFile::rename(root() + "family/.birthdays.ics.tmp", root() + "family/birthdays.ics"));
        },
        "a file replaced by a rename, as sync tools write");
    hears([&] { QDir().mkpath(missing); }, "a calendars folder that appears");
    hears([&] { writeCalendar(missing + "new.ics", calendarOf({})); }, "a file in the folder that appeared");

    // Silence cannot be waited for, so the test allows three settle periods and then compares the
    // count. The last change above has already settled, so a late notice from it is not mistaken
    // for one about the text file.
    const int before = heard;
    writeCalendar(root() + "family/notes.txt", "not a calendar");
    QTest::qWait(CalendarFolderWatch::kSettleMs * 3);
    EXPECT_EQ(heard, before) << "other files are no calendar's business";
}

} // namespace
