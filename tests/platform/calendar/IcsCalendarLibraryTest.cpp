#include "platform/calendar/IcsCalendarLibrary.h"
#include "platform/calendar/IcsCalendarSource.h"
#include "platform/clock/Clock.h"

#include "support/LocalZoneGuard.h"
#include "support/LogCapture.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>

using namespace tessarine::platform;
using tessarine::testing::LocalZoneGuard;
using tessarine::testing::TempHome;

namespace {

QString fixture(const QString& name)
{
    return QStringLiteral(TESSARINE_TEST_DATA_DIR "/calendar/") + name;
}

QDateTime localDay(int year, int month, int day)
{
    return QDate(year, month, day).startOfDay(Qt::LocalTime);
}

// "title hh:mm-hh:mm" in local time, or "title all-day d..d" for all-day events.
QStringList describe(const QList<CalendarEvent>& events)
{
    QStringList out;
    for (const CalendarEvent& e : events) {
        const QString title = e.title.value_or(QStringLiteral("(none)"));
        if (e.isAllDay) {
            out << QStringLiteral("%1 all-day %2..%3").arg(title, e.startDate->toString("MM-dd"), e.endDate->toString("MM-dd"));
        } else {
            out << QStringLiteral("%1 %2-%3").arg(title, e.startDate->toString("MM-dd HH:mm"), e.endDate->toString("MM-dd HH:mm"));
        }
    }
    out.sort();
    return out;
}

class IcsCalendarLibraryTest : public ::testing::Test {
protected:
    QString root() const { return home.file(QStringLiteral("calendars/")); }

    void copyFixture(const QString& name, const QString& as = {})
    {
        const QString target = root() + (as.isEmpty() ? name : as);
        QDir().mkpath(QFileInfo(target).path());
        ASSERT_TRUE(QFile::copy(fixture(name), target));
        QFile::setPermissions(root() + (as.isEmpty() ? name : as), QFile::ReadOwner | QFile::WriteOwner);
    }

    IcsCalendarLibrary makeLibrary() { return IcsCalendarLibrary({{root(), true}}); }

    LocalZoneGuard zone;
    TempHome home;
};

} // namespace

TEST_F(IcsCalendarLibraryTest, TodayHoldsEveryOccurrenceThatOverlapsTheLocalDay)
{
    copyFixture(QStringLiteral("today.ics"));
    IcsCalendarLibrary library({{root(), true}});
    const QList<CalendarEvent> events = library.events(localDay(2026, 1, 15), localDay(2026, 1, 16), {});
    // Local zone: New York (UTC-5 in January).
    EXPECT_EQ(describe(events), (QStringList{
                                    "All day all-day 01-15..01-16",
                                    "Dentist 01-15 15:00-01-15 16:00",         // an extra date (RDATE) in UTC
                                    "Floating lunch 01-15 12:30-01-15 13:15",  // floating, with a duration
                                    "Late night 01-15 23:30-01-16 00:30",      // runs past midnight
                                    "Overnight from yesterday 01-14 23:00-01-15 01:00",
                                    "Standup Berlin 01-15 09:00-01-15 09:30",  // the file's own zone definition
                                    "Team sync (moved) 01-15 13:00-01-15 13:30", // replaces that day's occurrence
                                    "UTC call 01-15 12:00-01-15 13:00",
                                    "Weekly review 01-15 16:00-01-15 17:00",   // a system zone, a year of weeks on
                                }));
    // Daily check is excluded today (EXDATE), the day before ends at midnight, tomorrow starts at it.
}

TEST_F(IcsCalendarLibraryTest, OccurrencesKeepTheirEventsIdentityAndCalendar)
{
    copyFixture(QStringLiteral("today.ics"));
    IcsCalendarLibrary library({{root(), true}});
    const QList<CalendarEvent> events = library.events(localDay(2026, 1, 13), localDay(2026, 1, 16), {});
    QStringList dailyIds;
    for (const CalendarEvent& e : events) {
        EXPECT_EQ(e.calendarIdentifier, root() + "today.ics");
        if (e.title == QStringLiteral("Daily check"))
            dailyIds << *e.eventIdentifier + e.startDate->toString(" MM-dd");
        if (e.title == QStringLiteral("Standup Berlin")) {
            EXPECT_EQ(e.url, QUrl("https://meet.example.com/standup"));
            EXPECT_EQ(e.location, QStringLiteral("Room 4"));
        }
    }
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
    EXPECT_EQ(describe(library.events(localDay(2026, 3, 12), localDay(2026, 3, 13), {})).filter("Team sync"),
              (QStringList{"Team sync 03-12 12:00-03-12 12:30"}));
    EXPECT_EQ(describe(library.events(localDay(2026, 4, 2), localDay(2026, 4, 3), {})).filter("Team sync"),
              (QStringList{"Team sync 04-02 11:00-04-02 11:30"}));
}

TEST_F(IcsCalendarLibraryTest, AGarbledFileIsSkippedWithOneWarningAndTheOthersAreRead)
{
    copyFixture(QStringLiteral("today.ics"));
    copyFixture(QStringLiteral("garbled.ics"));
    IcsCalendarLibrary library({{root(), true}});
    tessarine::testing::LogCapture log("tessarine.calendar");
    EXPECT_EQ(library.events(localDay(2026, 1, 15), localDay(2026, 1, 16), {}).size(), 9);
    EXPECT_EQ(library.calendars().size(), 1);
    const QStringList warnings = log.problems();
    ASSERT_EQ(warnings.size(), 1) << "warned once, not on every read of an unchanged file";
    EXPECT_TRUE(warnings.first().contains("garbled.ics"));
}

TEST_F(IcsCalendarLibraryTest, FilesAreReadAgainOnlyWhenTheyChange)
{
    copyFixture(QStringLiteral("today.ics"));
    copyFixture(QStringLiteral("tasks.ics"), QStringLiteral("sub/folder/tasks.ics"));
    IcsCalendarLibrary library({{root(), true}});
    library.events(localDay(2026, 1, 15), localDay(2026, 1, 16), {});
    EXPECT_EQ(library.parsedFileCount(), 2) << "subfolders are read too";
    library.incompleteReminders();
    library.calendars();
    EXPECT_EQ(library.parsedFileCount(), 2);

    QFile file(root() + "today.ics");
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("\r\n");
    file.close();
    library.events(localDay(2026, 1, 15), localDay(2026, 1, 16), {});
    EXPECT_EQ(library.parsedFileCount(), 3);

    ASSERT_TRUE(QFile::remove(root() + "today.ics"));
    EXPECT_TRUE(library.events(localDay(2026, 1, 15), localDay(2026, 1, 16), {}).isEmpty());
}

TEST_F(IcsCalendarLibraryTest, AccessFollowsWhetherAReadableCalendarFileExists)
{
    IcsCalendarLibrary library({{root(), true}, {home.file("evolution/calendar/system"), false}});
    EXPECT_EQ(library.accessStatus(), CalendarAuthorizationStatus::notDetermined) << "no folder yet";
    QDir().mkpath(root());
    EXPECT_EQ(library.accessStatus(), CalendarAuthorizationStatus::notDetermined) << "an empty folder";
    QDir().mkpath(home.file("evolution/calendar/system/nested"));
    QFile::copy(fixture("today.ics"), home.file("evolution/calendar/system/nested/calendar.ics"));
    EXPECT_EQ(library.accessStatus(), CalendarAuthorizationStatus::notDetermined) << "a flat root is not walked";
    QFile::copy(fixture("today.ics"), home.file("evolution/calendar/system/calendar.ics"));
    EXPECT_EQ(library.accessStatus(), CalendarAuthorizationStatus::fullAccess);
}

TEST_F(IcsCalendarLibraryTest, RequestsAnswerOnTheMainThreadAfterScanningAgain)
{
    IcsCalendarLibrary library({{root(), true}});
    IcsCalendarSource source(std::shared_ptr<IcsCalendarLibrary>(&library, [](IcsCalendarLibrary*) {}));
    auto store = source.makeStore();
    QObject context;
    std::optional<bool> answer;
    QTimer done;
    done.setSingleShot(true);
    auto ask = [&] {
        answer.reset();
        store->requestFullAccessToEvents(&context, [&](bool granted, std::optional<QString> error) {
            EXPECT_EQ(QThread::currentThread(), context.thread());
            EXPECT_FALSE(error);
            answer = granted;
            done.start(0);
        });
        QSignalSpy spy(&done, &QTimer::timeout);
        EXPECT_TRUE(spy.wait(5000));
    };
    ask();
    EXPECT_EQ(answer, false) << "nothing to read: no access";
    copyFixture(QStringLiteral("today.ics"));
    ask();
    EXPECT_EQ(answer, true) << "asking again scans again";
}
