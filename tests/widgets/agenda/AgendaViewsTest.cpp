// Offscreen tests of the calendar, todos and quick-note views. Each strip item and popover is also
// saved as a picture (screenshots/agenda-*.png under the build folder) for a person to look at.

#include "AgendaFixture.h"

#include "widgets/agenda/AgendaViewKit.h"
#include "widgets/agenda/CalendarMenuBarView.h"
#include "widgets/agenda/CalendarPopoverContent.h"
#include "widgets/agenda/CalendarPopoverStatRow.h"
#include "widgets/agenda/CalendarViewServices.h"
#include "widgets/agenda/CalendarWidgetView.h"
#include "widgets/agenda/QuickNoteMenuBarView.h"
#include "widgets/agenda/QuickNoteSettingsPage.h"
#include "widgets/agenda/QuickNoteViewServices.h"
#include "widgets/agenda/QuickNoteWidgetView.h"
#include "widgets/agenda/TodosMenuBarPopoverContent.h"
#include "widgets/agenda/TodosMenuBarView.h"
#include "widgets/agenda/TodosSettingsPage.h"
#include "widgets/agenda/TodosWidgetView.h"
#include "widgets/agenda/TodoRowLabel.h"
#include "widgets/agenda/TodoTaskList.h"
#include "widgets/agenda/TodoViewServices.h"

#include "platform/calendar/IcsCalendarSource.h"
#include "platform/symbols/SymbolRenderings.h"
#include "platform/work/WorkerPool.h"
#include "strip/MagnifyEffect.h"
#include "strip/PopoverAnchor.h"
#include "support/LogCapture.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"
#include "widgets/agenda/CalendarSettings.h"
#include "widgets/agenda/QuickNoteSettings.h"
#include "widgets/agenda/TodoSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QTextDocument>
#include <QPainter>
#include <QThread>
#include <QSemaphore>
#include <QPointer>
#include <QPushButton>
#include <QLayout>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <atomic>

using namespace tessarine::widgets::agenda;
using tessarine::platform::CalendarAuthorizationStatus;
using tessarine::platform::CalendarEvent;
using tessarine::platform::Reminder;

namespace {

// Builds the agenda views over the fixture's stores, fake clock and scripted sources, then checks
// their text, geometry, signals and which row widgets survive a change. The services handed to a
// view carry its stores and clock, and links it opens land in a list instead of leaving the
// program. Most tests follow one order: set the source's state, trigger a read, settle the source
// so its answer arrives, then look at the view. Timed steps run when the fake clock is advanced,
// while file reads, worker results and real windows need turns of the event loop or a bounded
// wait.
QDateTime viewTime(int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 1, 15), QTime(hour, minute), Qt::LocalTime);
}

// The title doubles as the identifier, so an event loaded again under the same title counts as the
// same event, and two events in one test need different titles to be told apart. Passing {} for
// start or end gives an event that lacks that time.
CalendarEvent viewEvent(const QString& title, std::optional<QDateTime> start, std::optional<QDateTime> end,
                        std::optional<QUrl> url = std::nullopt, std::optional<QString> location = std::nullopt)
{
    CalendarEvent e;
    e.eventIdentifier = title;
    e.title = title;
    e.startDate = start;
    e.endDate = end;
    e.url = url;
    e.location = location;
    return e;
}

// Saves a picture of the widget on a plain backdrop of the strip's or popover's look.
void saveScreenshot(QWidget* widget, const QString& name, const QColor& backdrop = QColor(236, 236, 238))
{
    // This resizes the widget itself, not just the picture: it goes to its size hint within its
    // minimum and maximum. A size set by resize is therefore given up here, while one set by
    // setFixedSize holds.
    widget->adjustSize();
    const qreal ratio = 2.0;
    // Two pixels per logical unit, plus a margin of 8 units on each side: a widget of 100 by 26
    // gives (100 + 16) x 2 = 232 by (26 + 16) x 2 = 84 pixels. The device pixel ratio set next
    // lets the painter go on working in logical units.
    QImage image(widget->size() * ratio + QSize(16, 16) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(backdrop);
    QPainter painter(&image);
    // DrawChildren without DrawWindowBackground leaves out the widget's own window background, so
    // the backdrop filled in above shows through.
    widget->render(&painter, QPoint(8, 8), QRegion(), QWidget::DrawChildren);
    painter.end();
    const QString dir = QStringLiteral(TESSARINE_BUILD_DIR "/screenshots");
    QDir().mkpath(dir);
    image.save(dir + QStringLiteral("/agenda-") + name + QStringLiteral(".png"));
}

// Searches the whole subtree, not only direct children. An empty list means that no label of that
// name exists, which the tests use to tell a column that was left out from one that is merely
// blank.
QStringList labelTexts(const QWidget* root, const QString& objectName)
{
    QStringList out;
    for (const QLabel* label : root->findChildren<QLabel*>(objectName))
        out << label->text();
    return out;
}

// Adds to the fixture what a view needs to be built: a bundle of services for each widget, and a
// record of what the calendar views asked to open.
class AgendaViewsTest : public tessarine::widgets::agenda::testing::AgendaTest {
protected:
    AgendaViewsTest()
    {
        // Set before anything calls calendar(), which makes the manager on demand, so the manager
        // starts with access granted. Tests about denial change the status themselves.
        calendarSource.status = CalendarAuthorizationStatus::fullAccess;
        m_opened.clear();
    }

    // The first call makes the manager and the settings store, so preferences a test wants them to
    // start from have to be written earlier. The callbacks capture the fixture, and the services
    // refer to its members; views holding them must end before the test does.
    CalendarViewServices calendarServices()
    {
        CalendarViewServices services{calendar(), settings(), clock, *defaults, timers.scheduler()};
        // The three ways of opening leave different strings in one list, so a test can check both
        // which way was taken and in what order.
        services.opening.openUrl = [this](const QUrl& url) { m_opened << url.toString(); };
        services.opening.openCalendarApplication = [this] { m_opened << "calendar application"; };
        services.opening.openCalendarsFolder = [this] { m_opened << "calendars folder"; };
        return services;
    }
    TodoViewServices todoServices() { return {todos(), settings(), clock, timers.scheduler()}; }
    QuickNoteViewServices noteServices()
    {
        // Copying goes through the application's clipboard, which is why tests read the result
        // back from there.
        return {notes(), settings(), [](const QString& text) { QGuiApplication::clipboard()->setText(text); }};
    }

    // The parameter is taken by value, so a test may pass calendarSource.events itself to load the
    // same day again: the copy is made before it is moved back into the source.
    void loadEvents(QList<CalendarEvent> events)
    {
        calendarSource.events = std::move(events);
        // The fetch only asks; settling the source delivers the answer. Without the second step
        // the views would still show the earlier events.
        calendar().fetchTodaysEvents();
        calendarSource.settle();
    }

    QStringList m_opened;
};

// --- Calendar -------------------------------------------------------------------------------------

TEST_F(AgendaViewsTest, CalendarStripShowsTheCountAndTheEventsNotYetEnded)
{
    // Noon falls inside "Running", two hours after "Ended" is over and half an hour before "No
    // end" starts.
    clock.set(viewTime(12));
    loadEvents({viewEvent("Ended", viewTime(9), viewTime(10)), viewEvent("Running", viewTime(11), viewTime(13)),
                viewEvent("No end", viewTime(12, 30), {}), viewEvent("Later", viewTime(14), viewTime(15)),
                viewEvent("Last", viewTime(16), viewTime(17))});
    // The second argument tells the preview apart from the item on the strip; false is the strip
    // item.
    CalendarMenuBarView view(calendarServices(), false);
    calendarSettings::eventCount.set(settings(), 2);
    EXPECT_EQ(view.countLabel()->text(), "5") << "all of today's events, ended ones included";
    // Two entries are allowed. "Ended" is past, and "No end" is passed over because it has no end
    // time, so "Later" at 14:00 follows "Running" even though "No end" starts sooner.
    EXPECT_EQ(view.upcomingText(), QStringLiteral("11:00 Running  \u2022  14:00 Later"));
    saveScreenshot(&view, "calendar-strip");

    // The start alone is what the check above already covers; these are the other three
    // combinations. With the end alone, the one time shown is the end, so "Running" from 11:00 to
    // 13:00 reads "13:00 Running".
    const struct {
        bool start, end;
        const char* text;
    } cases[] = {{true, true, "11:00-13:00 Running  \u2022  14:00-15:00 Later"},
                 {false, false, "Running  \u2022  Later"},
                 {false, true, "13:00 Running  \u2022  15:00 Later"}};
    for (const auto& c : cases) {
        calendarSettings::showStartTime.set(settings(), c.start);
        calendarSettings::showEndTimes.set(settings(), c.end);
        EXPECT_EQ(view.upcomingLabel()->text(), QString::fromUtf8(c.text));
    }

    calendarSettings::showUpcomingEvent.set(settings(), false);
    // The view has not been shown, so isVisible would be false for both labels. isVisibleTo asks
    // whether a label would appear if the view did.
    EXPECT_FALSE(view.upcomingLabel()->isVisibleTo(&view));
    EXPECT_TRUE(view.countLabel()->isVisibleTo(&view));
    calendarSettings::showUpcomingEvent.set(settings(), true);
    // The last event ended at 17:00, so nothing is upcoming any more, while the count still covers
    // the whole day.
    clock.set(viewTime(18));
    loadEvents(calendarSource.events); // the view redraws when the store assigns
    EXPECT_TRUE(view.upcomingText().isEmpty());
    EXPECT_EQ(view.countLabel()->text(), "5");
    calendarSettings::showEventCount.set(settings(), false);
    EXPECT_FALSE(view.countLabel()->isVisibleTo(&view));
}

TEST_F(AgendaViewsTest, CalendarStripMovesOnWhenAnEventEndsAndWhenTheDayTurns)
{
    clock.set(viewTime(9));
    loadEvents({viewEvent("Standup", viewTime(9), viewTime(9, 30)), viewEvent("Review", viewTime(11), viewTime(12))});
    CalendarMenuBarView view(calendarServices(), false);
    EXPECT_EQ(view.upcomingLabel()->text(), QStringLiteral("09:00 Standup"));
    // Nobody opens the popover: the strip follows the clock by itself.
    timers.advance(std::chrono::minutes(30));
    // The clock now stands at 09:30, exactly the end of "Standup". An event that ends at this very
    // moment already counts as over.
    EXPECT_EQ(view.upcomingLabel()->text(), QStringLiteral("11:00 Review"));
    // Whatever read this step asked for is answered with the old list before the script changes,
    // so the next day's events can only come from a later read.
    QCoreApplication::processEvents();
    calendarSource.settle();
    calendarSource.events = {viewEvent("Tomorrow's standup", viewTime(9).addDays(1), viewTime(9, 30).addDays(1))};
    // From 09:30, fifteen hours lead to 00:30 on the 16th, past midnight. The strip has to notice
    // the new day and read again; the turn of the event loop and the settle let that read arrive.
    timers.advance(std::chrono::hours(15));
    QCoreApplication::processEvents();
    calendarSource.settle();
    EXPECT_EQ(view.upcomingLabel()->text(), QStringLiteral("09:00 Tomorrow's standup")) << "the new day's events";
    EXPECT_EQ(view.countLabel()->text(), "1");
}

TEST_F(AgendaViewsTest, CalendarStripScalesExceptInThePreview)
{
    loadEvents({viewEvent("Standup", viewTime(10), viewTime(11))});
    // Set before either view is built, so both start under a scale of 2 and differ only in being
    // the strip item or the preview.
    settings().setTessarineMenuBarScale(2);
    CalendarMenuBarView strip(calendarServices(), false);
    CalendarMenuBarView preview(calendarServices(), true);
    // The preview further down shows the unscaled sizes: its icon is 17 pixels, so the strip's is
    // 17 x 2 = 34.
    EXPECT_EQ(strip.icon()->pixelSize(), 34);
    EXPECT_EQ(strip.icon()->parentWidget()->height(), 52);
    EXPECT_EQ(strip.icon()->parentWidget()->contentsMargins().top(), 2);
    EXPECT_EQ(strip.countLabel()->font().pixelSize(), 30);
    EXPECT_EQ(preview.icon()->pixelSize(), 17);
    EXPECT_EQ(preview.upcomingLabel()->font().pixelSize(), 13);
    saveScreenshot(&strip, "calendar-strip-scale2");

    // Coming on screen refreshes on the strip, not in the preview.
    tessarine::testing::LogCapture log("tessarine.calendar");
    preview.show();
    EXPECT_TRUE(log.lines().isEmpty());
    strip.show();
    // Comparing with the whole list rules out a second refresh from the same showing, and also one
    // from the preview before it.
    EXPECT_EQ(log.lines(), QStringList{"Refresh requested"});
}

TEST_F(AgendaViewsTest, CalendarPopoverStates)
{
    // Listed out of order on purpose: "Focus" has no start and is loaded last, yet has to come
    // first in the popover.
    loadEvents({viewEvent("Standup", viewTime(9), viewTime(9, 30), QUrl("https://meet.example.com/s")),
                viewEvent("Focus", {}, {})});
    CalendarPopoverContent content(calendarServices());
    ASSERT_EQ(content.rows().size(), 2);
    EXPECT_EQ(content.rows()[0]->title(), "Focus") << "an event without a start comes first";
    // The value column is not left blank for an event without a time; it holds a dash.
    EXPECT_EQ(content.rows()[0]->value(), QStringLiteral("\u2014"));
    EXPECT_EQ(content.rows()[1]->title(), "Standup");
    EXPECT_EQ(content.rows()[1]->value(), "09:00");
    ASSERT_TRUE(content.refreshButton());
    EXPECT_FALSE(content.requestAccessButton());
    content.resize(280, 340);
    saveScreenshot(&content, "calendar-popover", QColor(246, 246, 248));

    // Rows open the event's link, else the calendar application; the popover stays.
    content.openEvent(calendar().todaysEvents()[0]);
    content.openEvent(calendar().todaysEvents()[1]);
    // Entry 0 is "Focus", which has no link and falls back to the calendar application; entry 1 is
    // "Standup" with its link.
    EXPECT_EQ(m_opened, (QStringList{"calendar application", "https://meet.example.com/s"}));

    // An event coming leaves the other events' rows the widgets they were; a time that changes remakes
    // only the rows whose time it changes.
    const QList<QPointer<CalendarPopoverStatRow>> two{content.rows()[0], content.rows()[1]};
    loadEvents({viewEvent("Standup", viewTime(9), viewTime(9, 30), QUrl("https://meet.example.com/s")),
                viewEvent("Focus", {}, {}), viewEvent("Review", viewTime(15), viewTime(16))});
    ASSERT_EQ(content.rows().size(), 3);
    EXPECT_EQ(content.rows().mid(0, 2), (QList<CalendarPopoverStatRow*>{two[0], two[1]}));
    EXPECT_EQ(content.rows()[2]->title(), "Review");

    // End times are off already, so this leaves "Standup" with no time to show: its value goes
    // from 09:00 to a dash and its row is made again. "Focus" had the dash before and keeps its
    // widget.
    calendarSettings::showStartTime.set(settings(), false);
    EXPECT_EQ(content.rows()[1]->value(), QStringLiteral("\u2014")) << "both time settings off";
    EXPECT_EQ(content.rows()[0], two[0]) << "an event without a start shows the same either way";
    EXPECT_NE(content.rows()[1], two[1]);

    // An empty day replaces the rows by a message but keeps the refresh button, unlike the state
    // without access below.
    loadEvents({});
    ASSERT_TRUE(content.messageLabel());
    EXPECT_EQ(content.messageLabel()->text(), "No events today");
    EXPECT_TRUE(content.refreshButton());

    // No access: the request, no Refresh.
    calendarSource.status = CalendarAuthorizationStatus::denied;
    // Denial is scripted twice, as the source's status and in the reply it gives by default, so
    // that both tell the same story when the manager reads again.
    calendarSource.defaultReply = {false, std::nullopt, CalendarAuthorizationStatus::denied};
    calendar().fetchTodaysEvents();
    calendarSource.settle();
    EXPECT_EQ(content.messageLabel()->text(), "Calendar access is required to show your events.");
    EXPECT_FALSE(content.refreshButton());
    ASSERT_TRUE(content.requestAccessButton());
    EXPECT_EQ(content.requestAccessButton()->text(), QStringLiteral("Request Calendar Access\u2026"));
    saveScreenshot(&content, "calendar-popover-no-access", QColor(246, 246, 248));
    // Earlier steps may have asked for access already, so the click is measured as a difference
    // from the count at this point.
    const int requests = calendarSource.accessRequests;
    content.requestAccessButton()->click();
    calendarSource.settle();
    EXPECT_EQ(calendarSource.accessRequests, requests + 1);
}

TEST_F(AgendaViewsTest, CalendarPopoverOpensWebAndMailLinksAndNamesAnyOtherLink)
{
    // The scheme decides: http, https and mailto open, anything else is named in a notice instead.
    // The relative path has no scheme at all and counts among the rest.
    const struct {
        const char* link;
        bool opens;
    } cases[] = {
        {"https://meet.example.com/s", true},
        {"http://intranet.example.com/room", true},
        {"mailto:anna@example.com?subject=Agenda", true},
        {"file:///etc/passwd", false},
        {"smb://server/share/minutes.odt", false},
        {"javascript:alert(1)", false},
        {"/c/machbar/calendar", false}, // a path relative to a web page the file no longer knows
        {"x-apple-data-detectors://1", false},
    };
    for (const auto& c : cases) {
        loadEvents({viewEvent("Meeting", viewTime(10), viewTime(11), QUrl(QString::fromUtf8(c.link)))});
        // A new popover for each link, so a notice raised by one case cannot be taken for the next
        // one's.
        CalendarPopoverContent content(calendarServices());
        m_opened.clear();
        content.openEvent(calendar().todaysEvents()[0]);
        // The opener records what QUrl::toString returns, so the expected text takes the same way
        // through QUrl instead of comparing with the raw link.
        EXPECT_EQ(m_opened, c.opens ? QStringList{QUrl(QString::fromUtf8(c.link)).toString()} : QStringList{})
            << c.link;
        // A link that opened leaves no notice, and the checks of the notice's wording below do not
        // apply to it.
        if (c.opens) {
            EXPECT_FALSE(content.linkNotice()) << c.link;
            continue;
        }
        ASSERT_TRUE(content.linkNotice()) << c.link;
        EXPECT_TRUE(content.linkNotice()->text().startsWith(
            "This event's link was not opened: only web and e-mail links open from here."));
        // The link stands at the very end of the notice and unshortened, so the user can still
        // read where it would have led.
        EXPECT_TRUE(content.linkNotice()->text().endsWith(QUrl(QString::fromUtf8(c.link)).toString())) << c.link;
        // The link comes from a calendar file. As plain text, any markup in it is shown as
        // characters and not rendered.
        EXPECT_EQ(content.linkNotice()->textFormat(), Qt::PlainText);
        // One picture of the notice is enough; the other refused links differ only in the address
        // it names.
        if (QByteArray(c.link).startsWith("file:")) {
            content.resize(280, 340);
            saveScreenshot(&content, "calendar-popover-link-not-opened", QColor(246, 246, 248));
        }
    }
}

// A calendar file that is left out (nested past any calendar's depth, holding no calendar) is said in
// the calendar's popover by name with why, not only in the log; the good file beside it is read.
TEST_F(AgendaViewsTest, ACalendarFileLeftOutIsNamedInThePopoverWithWhy)
{
    // This test reads real files through the real calendar source, so it needs a folder of its own
    // instead of the fixture's scripted source.
    tessarine::testing::TempHome home;
    const QString folder = home.file(QStringLiteral("calendars"));
    QDir().mkpath(folder);
    ASSERT_TRUE(QFile::copy(QStringLiteral(TESSARINE_TEST_DATA_DIR "/calendar/shapes/desktop.ics"),
                            folder + QStringLiteral("/desktop.ics")));
    // Begins and ends balance, so the text is not cut short anywhere; what sets the file apart is
    // that its events sit 5000 deep inside one another.
    QByteArray nested = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    for (int i = 0; i < 5000; ++i)
        nested += "BEGIN:VEVENT\r\n";
    for (int i = 0; i < 5000; ++i)
        nested += "END:VEVENT\r\n";
    nested += "END:VCALENDAR\r\n";
    const std::pair<const char*, QByteArray> written[] = {{"nested.ics", nested}, {"notes.ics", "just some notes\n"}};
    for (const auto& [name, bytes] : written) {
        QFile file(folder + u'/' + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    auto library = std::make_shared<tessarine::platform::IcsCalendarLibrary>(
        QList<tessarine::platform::CalendarRoot>{{folder, true}});
    tessarine::platform::IcsCalendarSource source(library);
    CalendarManager manager(source, clock);
    // Built by hand because calendarServices() would hand out the fixture's manager, which reads
    // from the scripted source and not from these files.
    CalendarViewServices services{manager, settings(), clock, *defaults, timers.scheduler()};
    CalendarPopoverContent content(services);
    content.setFixedSize(CalendarMenuBarView::kPopoverSize);
    content.show();
    // The spy is made before the refresh, so it cannot miss the signal. Its wait keeps the event
    // loop running and returns false when the time is up, which ends the test there.
    QSignalSpy leftOut(&manager, &CalendarManager::leftOutFilesChanged);
    manager.refresh();
    ASSERT_TRUE(leftOut.wait(20'000));

    ASSERT_EQ(manager.leftOutFiles().size(), 2);
    // The rows come from desktop.ics: two unreadable files beside it must not cost the user the
    // calendar that can be read.
    EXPECT_FALSE(content.rows().isEmpty()) << "the good calendar is read";
    ASSERT_TRUE(content.leftOutNotice());
    // The labels shorten what they display to the width they have, so the wording is checked on
    // their full text. The whole path is looked for in the tool tip.
    QStringList lines;
    for (const ElidedLabel* line : content.leftOutNotice()->findChildren<ElidedLabel*>())
        lines.append(line->fullText());
    const QString said = lines.join(u'\n');
    EXPECT_TRUE(said.contains(QStringLiteral("nested.ics was left out: its components nest more than")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("notes.ics was left out: it holds no calendar."))) << said.toStdString();
    EXPECT_TRUE(content.leftOutNotice()->toolTip().contains(folder + QStringLiteral("/nested.ics")));
    saveScreenshot(&content, "calendar-popover-file-left-out", QColor(246, 246, 248));

    // Mended, the file is read and the notice goes.
    QFile::remove(folder + QStringLiteral("/nested.ics"));
    // Both files are gone before the single refresh, so one signal has to report the list empty;
    // refreshing between the two would report one file still left out.
    QFile::remove(folder + QStringLiteral("/notes.ics"));
    manager.refresh();
    ASSERT_TRUE(leftOut.wait(20'000));
    EXPECT_TRUE(manager.leftOutFiles().isEmpty());
    EXPECT_FALSE(content.leftOutNotice());
}

// A sync tool's file named after a long calendar address that cannot be read, beside a calendar with 14
// events today: the popover keeps its planned width, every event keeps its time and its title its
// ellipsis, and the notice, the name cut in its middle, is in view above the events.
TEST_F(AgendaViewsTest, ALongNamedFileLeftOutKeepsThePopoversWidthAndItsNoticeInView)
{
    tessarine::testing::TempHome home;
    const QString folder = home.file(QStringLiteral("calendars"));
    QDir().mkpath(folder);
    QByteArray day = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n";
    // Hours 9 to 22 make 14 events of half an hour each. The hour is padded to two digits, as the
    // format requires: 9 gives DTSTART:20260115T090000 and DTEND:20260115T093000.
    for (int hour = 9; hour < 23; ++hour) {
        const QByteArray at = QByteArray::number(hour).rightJustified(2, '0');
        day += "BEGIN:VEVENT\r\nUID:event-" + at + "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260115T" + at
               + "0000\r\nDTEND:20260115T" + at + "3000\r\nSUMMARY:"
               + (hour == 10 ? QByteArray("Quarterly planning review with the whole platform and infrastructure group")
                             : "Meeting " + at)
               + "\r\nEND:VEVENT\r\n";
    }
    day += "END:VCALENDAR\r\n";
    const QString longName = QStringLiteral(
        "c_5f1e0d8a9b2c4e7f8a1b3c5d7e9f0a2b4c6d8e0f1a3b5c7d9e1f3a5b7c9d1e3f@group.calendar.google.com.ics");
    const std::pair<QString, QByteArray> written[] = {{QStringLiteral("work.ics"), day},
                                                      {longName, "just some notes\n"}};
    for (const auto& [name, bytes] : written) {
        QFile file(folder + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    auto library = std::make_shared<tessarine::platform::IcsCalendarLibrary>(
        QList<tessarine::platform::CalendarRoot>{{folder, true}});
    tessarine::platform::IcsCalendarSource source(library);
    // Set before the manager is made, and earlier than the first event at 09:00, so the whole day
    // still lies ahead.
    clock.set(QDateTime(QDate(2026, 1, 15), QTime(8, 0)));
    CalendarManager manager(source, clock);
    CalendarViewServices services{manager, settings(), clock, *defaults, timers.scheduler()};
    CalendarPopoverContent content(services);
    // The popover's window holds its planned size at most.
    content.setFixedSize(CalendarMenuBarView::kPopoverSize);
    content.show();
    QSignalSpy leftOut(&manager, &CalendarManager::leftOutFilesChanged);
    manager.refresh();
    ASSERT_TRUE(leftOut.wait(20'000));
    // The signal about files left out does not promise that the rows are built, so they are waited
    // for separately.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return content.rows().size() == 14; }));
    // Rows added to a shown widget appear and are laid out on later turns of the event loop.
    // Measuring straight away would read their positions from before the layout.
    for (int turn = 0; turn < 6; ++turn)
        QCoreApplication::processEvents();
    saveScreenshot(&content, "calendar-popover-long-name-left-out", QColor(246, 246, 248));

    // With the size fixed, a layout that needs more room would not widen the popover but squeeze
    // or cut its contents, so the layout's own minimum is what has to be compared.
    EXPECT_LE(content.layout()->minimumSize().width(), CalendarMenuBarView::kPopoverSize.width())
        << "the content asks for more than its window";
    ASSERT_TRUE(content.leftOutNotice());
    // The notice and the rows sit in different parents. Mapping both into the popover's
    // coordinates makes their edges comparable.
    const QRect notice(content.leftOutNotice()->mapTo(&content, QPoint(0, 0)), content.leftOutNotice()->size());
    EXPECT_TRUE(content.rect().contains(notice)) << "the notice is out of view";
    EXPECT_TRUE(content.leftOutNotice()->isVisible());
    const QRect firstRow(content.rows().first()->mapTo(&content, QPoint(0, 0)), content.rows().first()->size());
    EXPECT_LE(notice.bottom(), firstRow.top()) << "the notice is above the events";
    const auto lines = content.leftOutNotice()->findChildren<ElidedLabel*>();
    // One file was left out, so one line. Without this check the calls of first() below could run
    // on an empty list.
    ASSERT_EQ(lines.size(), 1);
    const QString shown = lines.first()->shownText();
    // Cutting in the middle keeps both the start of the name and the reason behind it. Cutting at
    // the end would have taken the reason away first.
    EXPECT_TRUE(shown.startsWith(QStringLiteral("c_5f1e"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("\u2026"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("was left out"))) << shown.toStdString();
    // The name is looked for in its HTML-escaped form, since that is how the tool tip holds it.
    EXPECT_TRUE(lines.first()->toolTip().contains(longName.toHtmlEscaped()));

    for (CalendarPopoverStatRow* row : content.rows()) {
        SCOPED_TRACE(row->title().toStdString());
        auto* time = row->findChild<QLabel*>(QStringLiteral("value"));
        ASSERT_TRUE(time);
        const QRect at(time->mapTo(&content, QPoint(0, 0)), time->size());
        // The value label is measured in the popover's coordinates: a time pushed past the right
        // edge by a long title would still have its full width and pass the check after this one.
        EXPECT_LE(at.right(), content.rect().right()) << "the time is cut off";
        EXPECT_GE(time->width(), time->sizeHint().width()) << "the time is squeezed";
        auto* title = row->findChild<ElidedLabel*>(QStringLiteral("title"));
        ASSERT_TRUE(title);
        // The title keeps at least its minimum height. With 14 rows in a fixed height, a layout
        // could otherwise shrink the rows instead of scrolling.
        EXPECT_GE(title->height(), title->minimumHeight()) << "a line of the title is hidden";
        EXPECT_GE(row->height(), title->minimumHeight());
        // Only the 10 o'clock title starts this way, and only it is too long; the short titles
        // must not be held to an ellipsis.
        if (row->title().startsWith(QStringLiteral("Quarterly"))) {
            EXPECT_TRUE(row->shownTitle().endsWith(QChar(0x2026))) << row->shownTitle().toStdString();
        }
    }
}

TEST_F(AgendaViewsTest, CalendarOverFilesInTheShapesRealProducersWrite)
{
    tessarine::testing::TempHome home;
    const QString folder = home.file(QStringLiteral("calendars"));
    QDir().mkpath(folder);
    // Three differently written files share one folder, so the lists below also show their events
    // merged into one day.
    for (const char* name : {"web-export.ics", "desktop.ics", "latin1.ics"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(TESSARINE_TEST_DATA_DIR "/calendar/shapes/") + name,
                                folder + u'/' + QString::fromLatin1(name)));
    auto library = std::make_shared<tessarine::platform::IcsCalendarLibrary>(
        QList<tessarine::platform::CalendarRoot>{{folder, true}});
    tessarine::platform::IcsCalendarSource source(library);
    CalendarManager manager(source, clock);
    CalendarViewServices services{manager, settings(), clock, *defaults, timers.scheduler()};
    // Four entries are just enough to show both all-day events and the first two with a time.
    calendarSettings::eventCount.set(settings(), 4);
    CalendarMenuBarView strip(services, true);
    // The spy comes before the refresh for the same reason as in the tests above: the files are
    // read while the wait runs the event loop.
    QSignalSpy changed(&manager, &CalendarManager::todaysEventsChanged);
    manager.refresh();
    ASSERT_TRUE(changed.wait(tessarine::testing::kEventBoundMs));

    // Every occurrence of the day counts: two check-ins and the one moved here, three hourly ones.
    EXPECT_EQ(strip.countLabel()->text(), "12");
    // The clock is still at the fixture's 09:00. All-day events come first and have words in place
    // of a time; the moved check-in appears at its new time with its new title.
    EXPECT_EQ(strip.upcomingLabel()->text(),
              QStringLiteral("All day Conference trip  \u2022  All day Pay rent  \u2022  09:00 Check-in  \u2022  "
                             "11:00 Check-in (moved)"));
    saveScreenshot(&strip, "calendar-strip-files");

    CalendarPopoverContent content(services);
    content.setFixedSize(CalendarMenuBarView::kPopoverSize); // the popover's own size
    content.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&content, tessarine::testing::kEventBoundMs));
    // Time and title are joined into one string, so a single comparison covers the texts, their
    // pairing and the order of the rows.
    QStringList rows;
    for (const CalendarPopoverStatRow* row : content.rows())
        rows << row->value() + u' ' + row->title();
    EXPECT_EQ(rows, (QStringList{
                        "All day Conference trip",
                        "All day Pay rent",
                        "09:00 Check-in",
                        "11:00 Check-in (moved)",
                        "12:30 Lunch, Bob ; Alice",
                        QStringLiteral("14:00 R\u00e9union \u00e0 Z\u00fcrich"),
                        "14:00 Hourly pump",
                        "15:00 <b>Board</b> review <img src=\"file:///etc/hostname\">",
                        "15:00 Hourly pump",
                        "16:00 Hourly pump",
                        "17:00 Quarterly planning with the regional leads about the budget for the coming year and "
                        "the hiring plan",
                        "17:00 Check-in",
                    }));
    // A refresh after the popover opened may have rebuilt the rows; lay out what is shown now.
    QCoreApplication::processEvents();
    // The checks below pick rows by their place in the list above: 7 is the title with markup, 10
    // the one too long for its row.
    const QList<CalendarPopoverStatRow*> shown = content.rows();
    ASSERT_EQ(shown.size(), 12);
    const QLabel* richValue = shown[7]->valueLabel();
    // A label left on automatic format would render the markup in row 7 and could try to load the
    // image it names, so every label in the popover is checked, not just the titles.
    for (const QLabel* label : content.findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    EXPECT_TRUE(shown[7]->shownTitle().startsWith("<b>Board</b>")) << "markup is shown as the text it is";

    // The long title wraps on two lines and ends in an ellipsis; every time stays in one column inside
    // the popover.
    const QString longShown = shown[10]->shownTitle();
    // The shown title holds its wrapped lines separated by line breaks, so one break means two
    // lines.
    EXPECT_EQ(longShown.count(u'\n'), 1) << longShown.toStdString();
    EXPECT_TRUE(longShown.endsWith(QChar(0x2026))) << longShown.toStdString();
    // The right edge of one value, in the popover's coordinates, is the measure for all rows.
    // Times differ in width, from "All day" to "09:00", so their left edges would not line up.
    const int rightEdge = richValue->mapTo(&content, QPoint(richValue->width(), 0)).x();
    for (const CalendarPopoverStatRow* row : shown) {
        const QLabel* value = row->valueLabel();
        EXPECT_EQ(value->mapTo(&content, QPoint(value->width(), 0)).x(), rightEdge) << row->title().toStdString();
        EXPECT_GE(value->width(), value->sizeHint().width()) << "the time is never cut";
        EXPECT_LE(rightEdge, content.width());
    }
    saveScreenshot(&content, "calendar-popover-files", QColor(246, 246, 248));

    // The settings page shows the same plain text, the long title elided.
    CalendarWidgetView page(services);
    page.resize(480, 900);
    page.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(page.eventRows().size(), 12);
    for (const QWidget* row : page.eventRows()) {
        for (const QLabel* label : row->findChildren<QLabel*>())
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }
    // The address holds commas and an accented letter; it has to arrive decoded, without the
    // escapes a calendar file writes before commas.
    EXPECT_EQ(labelTexts(page.eventRows()[4], "location"),
              QStringList{QStringLiteral("Caf\u00e9 Central, 12 Main St, Springfield")});
    // The long title must not make its row ask for more than the page's width, or the page would
    // have to scroll sideways.
    EXPECT_LE(page.eventRows()[10]->sizeHint().width(), 480);
    saveScreenshot(&page, "calendar-page-files", QColor(246, 246, 248));
}

TEST_F(AgendaViewsTest, CalendarPopoverRefreshesOnShowAndEveryMinuteWhileShown)
{
    CalendarPopoverContent content(calendarServices());
    tessarine::testing::LogCapture log("tessarine.calendar");
    content.show();
    // The log is the measure here: each refresh writes one line. Showing the popover gives exactly
    // one, without waiting for the first minute.
    EXPECT_EQ(log.lines().size(), 1);
    // Two separate minutes, so the timer has to start again after it has fired once: 1 line from
    // showing and 2 from the timer make 3.
    timers.advance(std::chrono::seconds(60));
    timers.advance(std::chrono::seconds(60));
    EXPECT_EQ(log.lines().filter("Refresh requested").size(), 3);
    content.hide();
    // Ten minutes would add ten lines if hiding left the timer running.
    timers.advance(std::chrono::seconds(600));
    EXPECT_EQ(log.lines().filter("Refresh requested").size(), 3) << "the timer stops with the popover";
    content.show();
    EXPECT_EQ(log.lines().filter("Refresh requested").size(), 4) << "showing again refreshes at once";
    // A timer started by the second showing on top of a surviving first one would give two lines
    // for this minute, 6 in all instead of 5.
    timers.advance(std::chrono::seconds(60));
    EXPECT_EQ(log.lines().filter("Refresh requested").size(), 5) << "one timer, not two";
}

TEST_F(AgendaViewsTest, CalendarStripOpensAndClosesItsPopover)
{
    CalendarMenuBarView view(calendarServices(), false);
    view.resize(view.sizeHint());
    view.show();
    view.setShowPopover(true);
    ASSERT_TRUE(view.popover());
    // The strip puts its content inside a popover window, so the cast leads to the window first
    // and then to the content.
    auto* popover = qobject_cast<tessarine::strip::StripPopover*>(view.popover());
    ASSERT_TRUE(popover);
    EXPECT_TRUE(qobject_cast<CalendarPopoverContent*>(popover->content()));
    view.setShowPopover(false);
    // Closing need not be finished when the call returns, so the test waits for the popover to be
    // gone before it opens a new one.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !view.popover(); }));
    view.setShowPopover(true);
    ASSERT_TRUE(view.popover());
    // The popover is closed directly and not through the view. The view's own flag has to follow,
    // or it would still believe the popover open at the next request to show it.
    view.popover()->close(); // closed by a click elsewhere
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !view.showPopover(); }));
}

TEST_F(AgendaViewsTest, CalendarPageFollowsAccessAndTheSettings)
{
    // Denied before the page is built, so the page's first state is the one without access.
    calendarSource.status = CalendarAuthorizationStatus::denied;
    calendarSource.defaultReply = {false, std::nullopt, CalendarAuthorizationStatus::denied};
    CalendarWidgetView page(calendarServices());
    page.show();
    // Showing the page can ask for more than one read, the later one on a turn of the event loop,
    // so the source is settled before and after that turn.
    calendarSource.settle();
    QCoreApplication::processEvents();
    calendarSource.settle();
    EXPECT_TRUE(page.accessSection()->isVisible());
    EXPECT_FALSE(page.settingsSections()->isVisible());
    auto* open = page.findChild<QPushButton*>("openCalendarSettingsButton");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->text(), "Open Calendars Folder");
    // The button goes to the folder with the calendar files, recorded by the third of the opening
    // callbacks.
    open->click();
    EXPECT_EQ(m_opened, QStringList{"calendars folder"});

    calendarSource.status = CalendarAuthorizationStatus::fullAccess;
    // With access granted again, one load has to swap the two sections on the page that is already
    // open.
    loadEvents({viewEvent("Standup", viewTime(9), viewTime(9, 30), {}, QStringLiteral("Room 4")),
                viewEvent("Lunch", viewTime(12), viewTime(13))});
    EXPECT_FALSE(page.accessSection()->isVisible());
    EXPECT_TRUE(page.settingsSections()->isVisible());
    ASSERT_EQ(page.eventRows().size(), 2);
    EXPECT_EQ(labelTexts(page.eventRows()[0], "time"), QStringList{"09:00"});
    EXPECT_EQ(labelTexts(page.eventRows()[0], "location"), QStringList{"Room 4"});
    // An event without a location has no location label at all, not an empty one that would take
    // up a line.
    EXPECT_TRUE(labelTexts(page.eventRows()[1], "location").isEmpty());
    // An event coming leaves the other events' rows the widgets they were.
    const QList<QWidget*> two = page.eventRows();
    loadEvents({viewEvent("Standup", viewTime(9), viewTime(9, 30), {}, QStringLiteral("Room 4")),
                viewEvent("Lunch", viewTime(12), viewTime(13)), viewEvent("Review", viewTime(15), viewTime(16))});
    ASSERT_EQ(page.eventRows().size(), 3);
    // The lists hold pointers, so equality means the very same widgets and not rows that merely
    // look alike.
    EXPECT_EQ(page.eventRows().mid(0, 2), two);
    page.resize(480, 640);
    saveScreenshot(&page, "calendar-page", QColor(246, 246, 248));

    // The page holds several check boxes, and this one is found by its text. Unchecking it has to
    // reach the stored setting, which is read back next.
    for (QCheckBox* box : page.findChildren<QCheckBox*>()) {
        if (box->text() == "Show start time")
            box->setChecked(false);
    }
    EXPECT_FALSE(calendarSettings::showStartTime.get(settings()));
    EXPECT_TRUE(labelTexts(page.eventRows()[0], "time").isEmpty()) << "no time column with both settings off";

    auto* stepper = page.findChild<QSpinBox*>("stepper");
    ASSERT_TRUE(stepper);
    EXPECT_EQ(stepper->minimum(), 1);
    EXPECT_EQ(stepper->maximum(), 10);
    // At each end one step further is tried: the stepper, the stored setting and the label beside
    // it have to agree that it stays at 10, and below at 1.
    stepper->setValue(10);
    stepper->stepUp();
    EXPECT_EQ(calendarSettings::eventCount.get(settings()), 10);
    EXPECT_EQ(page.findChild<QLabel*>("stepperValue")->text(), "10");
    stepper->setValue(1);
    stepper->stepDown();
    EXPECT_EQ(calendarSettings::eventCount.get(settings()), 1);
    EXPECT_EQ(page.findChild<QLabel*>("stepperValue")->text(), "1");

    loadEvents({});
    EXPECT_TRUE(page.eventRows().isEmpty());
}

// --- Todos ----------------------------------------------------------------------------------------

TEST_F(AgendaViewsTest, TodoLinePlaysItsSequenceOnTheClock)
{
    // The second between the two tasks gives them different creation times. It is also the 1000 ms
    // taken off the clock at the end of the sequence.
    todos().addTodo("Buy milk");
    timers.advance(std::chrono::seconds(1));
    todos().addTodo("Call mom ok");
    TodosMenuBarView line(todoServices(), false);
    saveScreenshot(&line, "todos-strip");
    EXPECT_EQ(line.displayedText(), "Buy milk");
    EXPECT_EQ(line.symbol()->symbol(), "circle");

    line.taskButton()->click();
    EXPECT_EQ(line.phase().kind, TodoDisplayPhase::Kind::completed);
    // The store is changed at the click, before any of the sequence has played. Closing the
    // program during the animation would not lose the tick.
    EXPECT_TRUE(todos().localTodos()[0].isCompleted) << "the task is ticked in the store at once";
    EXPECT_EQ(line.symbol()->symbol(), "checkmark.circle.fill");
    EXPECT_TRUE(line.textLabel()->font().strikeOut());
    saveScreenshot(&line, "todos-strip-completed");

    // Both ways in are tried, the method and the button. Were either accepted, the counter would
    // go to 2 and the second task would be ticked as well.
    line.completeCurrentTodo(); // a click mid-sequence does nothing
    line.taskButton()->click();
    EXPECT_EQ(line.completionCounter(), 1);

    // The completed state lasts 1000 ms. One millisecond short it still holds, and the next one
    // starts the erasing.
    timers.advance(std::chrono::milliseconds(999));
    EXPECT_EQ(line.phase().kind, TodoDisplayPhase::Kind::completed);
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(line.phase().kind, TodoDisplayPhase::Kind::clearing);
    // The index counts the characters still shown: "Buy milk" has 8, and each step of 30 ms takes
    // one off the end.
    EXPECT_EQ(line.clearingIndex(), 8);
    // Three steps leave 8 - 3 = 5 characters, "Buy m". Five more reach zero, where the typing of
    // the next task begins with nothing shown.
    timers.advance(std::chrono::milliseconds(30 * 3));
    EXPECT_EQ(line.displayedText(), "Buy m");
    timers.advance(std::chrono::milliseconds(30 * 5));
    EXPECT_EQ(line.phase().kind, TodoDisplayPhase::Kind::typing);
    EXPECT_EQ(line.displayedText(), "");
    EXPECT_EQ(line.symbol()->symbol(), "circle");
    // Typing adds a character every 40 ms, so four steps give "Call".
    timers.advance(std::chrono::milliseconds(40 * 4));
    EXPECT_EQ(line.displayedText(), "Call");
    // "Call mom ok" has 11 characters and 4 are typed. The other 7 take 280 ms, so at 279 ms the
    // sequence is still running.
    timers.advance(std::chrono::milliseconds(40 * 7 - 1));
    EXPECT_EQ(line.phase().kind, TodoDisplayPhase::Kind::typing);
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(line.phase().kind, TodoDisplayPhase::Kind::idle) << "1.0 + 8 x 0.03 + 11 x 0.04 s in all";
    EXPECT_EQ(line.displayedText(), "Call mom ok");
    // Leaving out the second between the two tasks, the clock must show 1000 + 240 + 440 = 1680
    // ms. A delay added between two phases would show up here.
    EXPECT_EQ(clock.monotonicMs() - 1000, 1000 + 8 * 30 + 11 * 40);

    // The last open task: erased, then "All done" without typing.
    line.taskButton()->click();
    // The last title has 11 characters, 330 ms of erasing after the 1000 ms hold. No time is
    // allowed for typing, so "All done" has to stand there at once.
    timers.advance(std::chrono::milliseconds(1000 + 11 * 30));
    EXPECT_TRUE(line.isAllDone());
    EXPECT_EQ(line.symbol()->symbol(), "checklist");
    EXPECT_EQ(line.textLabel()->text(), "All done");
    saveScreenshot(&line, "todos-strip-all-done");
    line.taskButton()->click();
    EXPECT_EQ(line.completionCounter(), 2) << "\"All done\" has no click";
}

TEST_F(AgendaViewsTest, TodoLineStepsByUserPerceivedCharactersAndEndsIdleOnAnEmptyTitle)
{
    // A hand-edited list can hold an empty title.
    const auto record = [](const char* id, const QString& title, double created) {
        // The record is written by hand as JSON, because what matters is a stored list that was
        // not put together through addTodo.
        return QStringLiteral("{\"id\":\"%1\",\"title\":\"%2\",\"isCompleted\":false,\"createdAt\":%3}")
            .arg(QString::fromLatin1(id), title)
            .arg(created);
    };
    defaults->setData("tessarine_todos",
                      ("[" + record("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0", QStringLiteral("👍🏽e\u0301!"), 1) + ","
                       + record("1F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0", QString(), 2) + "]")
                          .toUtf8());
    TodosMenuBarView line(todoServices(), false);
    line.completeCurrentTodo();
    timers.advance(std::chrono::milliseconds(1000));
    // The thumb with its skin tone, the e with its accent and the exclamation mark are 3
    // characters to a reader but 7 UTF-16 units. Counting units would give 7 steps and could show
    // half a character between them.
    EXPECT_EQ(line.clearingIndex(), 3);
    timers.advance(std::chrono::milliseconds(30));
    EXPECT_EQ(line.displayedText(), QStringLiteral("👍🏽e\u0301"));
    // Two steps erase the remaining two characters. The next task has no title to type, so the
    // sequence must end there instead of waiting for a first character that does not come.
    timers.advance(std::chrono::milliseconds(60));
    EXPECT_EQ(line.phase().kind, TodoDisplayPhase::Kind::idle) << "nothing to type: idle at once";
    EXPECT_EQ(line.displayedText(), "");
    // One task is still open, even though its title is empty and the line shows no text.
    EXPECT_FALSE(line.isAllDone());
}

// A title of 330 KB written by another program: the line erases and types only the start of it, so
// the sequence, one character a step, ends within seconds rather than hours, and the line's label is
// never handed the whole title.
TEST_F(AgendaViewsTest, TodoLineAnimatesOnlyTheStartOfAHugeTitle)
{
    // 42 characters repeated 8000 times make 336,000. Erased one by one at 30 ms each, that would
    // take 10,080 seconds, close to three hours.
    const QString huge = QStringLiteral("Fix <table> layout in the report & footer ").repeated(8000);
    todos().addTodo(huge);
    timers.advance(std::chrono::seconds(1));
    todos().addTodo(huge);
    TodosMenuBarView line(todoServices(), false);
    EXPECT_LT(line.displayedText().size(), 200);
    line.taskButton()->click();
    timers.advance(std::chrono::milliseconds(1000));
    ASSERT_EQ(line.phase().kind, TodoDisplayPhase::Kind::clearing);
    // The number of steps is bounded, not just the text on show: this index is what sets how long
    // the erasing lasts.
    EXPECT_LT(line.clearingIndex(), 200);
    // Erasing, then typing the next task: both bounded, whatever the titles' length.
    timers.advance(std::chrono::seconds(30));
    // With fewer than 200 characters each way, erasing takes under 200 x 30 ms = 6 s and typing
    // under 200 x 40 ms = 8 s, so 30 s is ample.
    EXPECT_EQ(line.phase().kind, TodoDisplayPhase::Kind::idle);
    EXPECT_LT(line.textLabel()->text().size(), 200);
    // The last character is dropped before comparing, since a shortened title may end in an
    // ellipsis that is not part of it.
    EXPECT_TRUE(huge.startsWith(line.displayedText().chopped(1))) << "the line shows the title's start";
}

TEST_F(AgendaViewsTest, TodoLineRightClickOpensTheDarkListAndTheSizesFollowTheScale)
{
    settings().setTessarineMenuBarScale(2);
    TodosMenuBarView line(todoServices(), false);
    TodosMenuBarView preview(todoServices(), true);
    // The preview built under the same scale shows the base sizes, 17 for the symbol and 13 for
    // the text; the strip item doubles both.
    EXPECT_EQ(line.symbolPixelSize(), 34);
    EXPECT_EQ(line.textPixelSize(), 26);
    EXPECT_EQ(preview.symbolPixelSize(), 17);
    EXPECT_EQ(preview.textPixelSize(), 13);
    EXPECT_TRUE(line.isAllDone());
    saveScreenshot(&line, "todos-strip-scale2");

    line.resize(line.sizeHint());
    line.show();
    // A press alone has to be enough to open the list. The flag is waited for because the popover
    // need not be up when the press returns.
    QTest::mousePress(line.taskButton(), Qt::RightButton);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return line.showRightClickPopover(); }));
    auto* popover = qobject_cast<tessarine::strip::StripPopover*>(line.popover());
    ASSERT_TRUE(popover);
    auto* content = qobject_cast<TodosMenuBarPopoverContent*>(popover->content());
    ASSERT_TRUE(content);
    ASSERT_TRUE(content->emptyLabel());
    EXPECT_EQ(content->emptyLabel()->text(), "No tasks");
    // Both sides are held to a lightness, on a scale from 0 to 255, and not to exact colours: a
    // background under 80 with text over 160 stays readable whatever the theme's shades are.
    EXPECT_LT(popover->palette().color(QPalette::Window).lightness(), 80) << "the list is dark";
    EXPECT_GT(content->emptyLabel()->palette().color(QPalette::WindowText).lightness(), 160)
        << "text built in the light look is light on the dark list";

    // The tasks are added while the list is open, so it has to replace its empty label by rows
    // without being opened again.
    todos().addTodo("Write report");
    todos().addTodo("Review");
    ASSERT_EQ(content->rows().size(), 2);
    // The rows are asked for anew before each click. A tick may make the task's row again, and a
    // pointer kept from before the first click could then be stale.
    content->rows()[1]->click();
    EXPECT_TRUE(todos().localTodos()[1].isCompleted);
    content->rows()[1]->click();
    EXPECT_FALSE(todos().localTodos()[1].isCompleted);
    QCoreApplication::processEvents(); // rows added to a shown list appear on the next turn
    // The popover window is drawn directly because saveScreenshot would resize it and put it on an
    // opaque backdrop. The folder has to be made here as well, since that helper makes it
    // otherwise.
    QImage shot(popover->size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    popover->render(&shot);
    QDir().mkpath(TESSARINE_BUILD_DIR "/screenshots");
    shot.save(TESSARINE_BUILD_DIR "/screenshots/agenda-todos-popover.png");
    popover->close();
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !line.showRightClickPopover(); }));
}

TEST_F(AgendaViewsTest, TodosFullViewAndSettingsSection)
{
    TodosWidgetView full(todoServices());
    TodosSettingsPage section(todoServices());
    ASSERT_TRUE(full.emptyLabel());
    EXPECT_EQ(full.emptyLabel()->text(), "No tasks yet");
    // Without tasks the section is left out altogether, while the full view says so in words.
    EXPECT_FALSE(section.tasksSection()->isVisibleTo(&section));
    EXPECT_TRUE(full.findChild<QLabel*>("hint")->text().contains("\"Calendar Tasks\""));

    // Return with blanks adds nothing; the button stays off.
    section.newTodoField()->setText("   \t ");
    EXPECT_FALSE(section.addButton()->isEnabled());
    QTest::keyClick(section.newTodoField(), Qt::Key_Return);
    EXPECT_TRUE(todos().localTodos().isEmpty());
    // What was typed stays in the field: only a task that was really added clears it.
    EXPECT_EQ(section.newTodoField()->text(), "   \t ");

    for (const char* title : {"  one  ", "two", "three"}) {
        section.newTodoField()->setText(title);
        QTest::keyClick(section.newTodoField(), Qt::Key_Return);
        // Advancing the clock gives the three tasks different creation times.
        timers.advance(std::chrono::seconds(1));
    }
    EXPECT_EQ(todos().localTodos()[0].title, "one");
    EXPECT_TRUE(section.newTodoField()->text().isEmpty());
    EXPECT_TRUE(section.tasksSection()->isVisibleTo(&section));
    EXPECT_EQ(section.localList()->model()->rowCount(), 3);
    EXPECT_EQ(full.rows().size(), 3);
    // The count limits what the full view lists, not what is stored: the settings page goes on
    // showing all three, as the row count after the move below confirms.
    todoSettings::count.set(settings(), 2);
    EXPECT_EQ(full.rows().size(), 2);
    section.resize(480, 600);
    saveScreenshot(&section, "todos-settings", QColor(246, 246, 248));

    // Dragging a row reorders the store; removing takes the task out.
    ASSERT_TRUE(section.localList()->model()->moveRow(QModelIndex(), 2, QModelIndex(), 0));
    // The model has moved the row already; the store follows on a turn of the event loop.
    QCoreApplication::processEvents();
    EXPECT_EQ(todos().localTodos()[0].title, "three");
    EXPECT_EQ(section.localList()->model()->rowCount(), 3);
    // After the move the order is three, one, two, so this takes out "one".
    section.removeLocalTodo(todos().localTodos()[1]);
    EXPECT_EQ(todos().localTodos().size(), 2);
    EXPECT_EQ(section.localList()->model()->rowCount(), 2);

    // The user's tasks: listed without remove buttons; off hides the Refresh button and empties them.
    const QString markup = QStringLiteral("Fix <table> layout in the report & footer");
    // The second title looks like HTML. It is there for the tool tip check below, where a title
    // taken for markup would lose its "<table>".
    reminderSource.reminders = QList<Reminder>{{"r1", "From calendar", std::nullopt}, {"r2", markup, std::nullopt}};
    EXPECT_FALSE(section.refreshRemindersButton()->isVisibleTo(&section));
    // Ticking the box asks for the tasks, and settling the source delivers them. Before that the
    // list would still be empty.
    section.findChild<QCheckBox*>("useReminders")->setChecked(true);
    reminderSource.settle();
    EXPECT_TRUE(section.refreshRemindersButton()->isVisibleTo(&section));
    QAbstractItemModel* reminders = section.reminderList()->model();
    EXPECT_EQ(reminders->rowCount(), 2);
    EXPECT_FALSE(reminders->index(0, 0).data(TodoTaskListModel::RemovableRole).toBool());
    // A title another program wrote is shown whole by its tool tip, as the list view shows one.
    for (int row = 0; row < reminders->rowCount(); ++row) {
        const QModelIndex index = reminders->index(row, 0);
        const QString tip = index.data(Qt::ToolTipRole).toString();
        QTextDocument shown;
        // Qt decides by the text itself whether a tool tip is rendered as HTML. The check makes
        // the same decision and compares what a reader would see, so the tip may be escaped or
        // plain as long as the whole title comes out.
        if (Qt::mightBeRichText(tip))
            shown.setHtml(tip);
        else
            shown.setPlainText(tip);
        EXPECT_EQ(shown.toPlainText(), index.data(Qt::DisplayRole).toString());
    }
    // Turning the setting off empties the list at once; the source is not settled here because no
    // answer is needed.
    section.findChild<QCheckBox*>("useReminders")->setChecked(false);
    EXPECT_TRUE(todos().reminderTodos().isEmpty());
    EXPECT_FALSE(section.refreshRemindersButton()->isVisibleTo(&section));
}

// Counts what reaches a widget: paints and layout requests.
struct TouchCounter : QObject {
    int paints = 0;
    int layouts = 0;
    // Returning false lets each event go on to its widget, so counting does not change how the
    // page behaves.
    bool eventFilter(QObject*, QEvent* event) override
    {
        // An update request is counted with the paints because it is the step by which a window
        // gets its scheduled repaints done: work that was asked for shows even if no paint event
        // is seen.
        paints += event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest;
        layouts += event->type() == QEvent::LayoutRequest;
        return false;
    }
};

// What the model of a list reports to its view.
struct RowSignals {
    // The connections name no receiver object and capture this, so they last as long as the model
    // does. The counter must stay in place and alive while the model can still report, and must
    // not be copied.
    explicit RowSignals(const QAbstractItemModel* model)
    {
        QObject::connect(model, &QAbstractItemModel::rowsInserted, [this] { ++inserts; });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, [this] { ++removes; });
        QObject::connect(model, &QAbstractItemModel::rowsMoved, [this] { ++moves; });
        QObject::connect(model, &QAbstractItemModel::modelReset, [this] { ++resets; });
        QObject::connect(model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex& first, const QModelIndex& last) {
                             // The range is kept as reported, first and last row. A change of one
                             // row and a change announced for the whole list then look different,
                             // though each counts as one signal.
                             changedRows.append({first.row(), last.row()});
                         });
    }
    int inserts = 0, removes = 0, moves = 0, resets = 0;
    QList<std::pair<int, int>> changedRows;
    // Zero means that the model told its views nothing at all, which is what the tests ask of a
    // poll that found no change.
    int total() const { return inserts + removes + moves + resets + int(changedRows.size()); }
};

// Thousands of the user's tasks on the page: one list widget however many there are, every task a row
// of it, and the minute's poll touches nothing when nothing changed and one row when one task did.
// A task added, removed or ticked remakes that task's row at most: the rows of the other tasks in the
// popover and the full view stay the objects they were (the one under the pointer keeps its click).
TEST_F(AgendaViewsTest, TodoListsKeepTheRowsOfTheTasksAChangeLeaves)
{
    for (const char* title : {"one", "two", "three"})
        todos().addTodo(title);
    TodosWidgetView full(todoServices());
    TodosMenuBarPopoverContent popover(todoServices());
    // The views are held as functions and not as lists, so the rows are read afresh before and
    // after each change.
    const std::pair<const char*, std::function<QList<QPushButton*>()>> views[] = {
        {"full view", [&] { return full.rows(); }},
        {"popover", [&] { return popover.rows(); }},
    };
    // Rows are matched by object name, which carries the task's title as in "task:one", because
    // their places shift when a task comes or goes.
    auto byName = [](const QList<QPushButton*>& rows) {
        QHash<QString, QPointer<QPushButton>> named;
        for (QPushButton* row : rows)
            named.insert(row->objectName(), row);
        return named;
    };
    // The third field names the one row that may be made again. When a task comes or goes it is
    // empty: none of the rows that stay has a reason to change.
    const struct {
        const char* name;
        std::function<void()> change;
        QString remade;
    } steps[] = {
        {"a task comes", [&] { todos().addTodo("four"); }, {}},
        {"a task goes", [&] { todos().modifyLocalTodos([](QList<TodoItem>& list) { list.removeAt(1); }); }, {}},
        {"a task is ticked", [&] { todos().toggleTodo(todos().localTodos().at(0)); }, QStringLiteral("task:one")},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        QList<QHash<QString, QPointer<QPushButton>>> before;
        for (const auto& [name, rows] : views)
            before.append(byName(rows()));
        step.change();
        // A row that was replaced may be waiting for deletion. Sending those deletions now turns
        // its QPointer null, so it cannot pass for a row that was kept.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (qsizetype v = 0; v < qsizetype(std::size(views)); ++v) {
            SCOPED_TRACE(views[v].first);
            const QHash<QString, QPointer<QPushButton>> after = byName(views[v].second());
            EXPECT_EQ(after.size(), todos().localTodos().size());
            int kept = 0;
            for (auto it = after.cbegin(); it != after.cend(); ++it) {
                // The ticked task's row may be new, and a task that has just come had no row
                // before; neither says anything about rows being kept.
                if (it.key() == step.remade || !before.at(v).contains(it.key()))
                    continue;
                EXPECT_EQ(it.value(), before.at(v).value(it.key())) << it.key().toStdString() << " made again";
                ++kept;
            }
            // Guards against a loop that compared nothing. The steps leave 3, 3 and 2 rows to
            // compare, so at least 2 must have been found unchanged.
            EXPECT_GE(kept, 2);
        }
    }
}

TEST_F(AgendaViewsTest, TodosPageWithThousandsOfTasksIsOneListUpdatedByDifference)
{
    constexpr int kTasks = 2000;
    // Turned on before the page is built, so it already asks for the tasks when it appears.
    todoSettings::useReminders.set(settings(), true);
    QList<Reminder> open;
    for (int i = 0; i < kTasks; ++i)
        open.append(
            Reminder{QStringLiteral("task-%1").arg(i), QStringLiteral("Open task number %1").arg(i), std::nullopt});
    reminderSource.reminders = open;
    for (int i = 0; i < 3; ++i)
        todos().addTodo(QStringLiteral("local %1").arg(i));

    TodosSettingsPage page(todoServices());
    page.resize(480, 700);
    page.show();
    reminderSource.settle();
    QCoreApplication::processEvents();
    // Real time, not the fake clock: the page's first paints and layouts have to be over before
    // the counting starts.
    QTest::qWait(100);
    // The page's symbols are drawn on a worker a loaded machine may leave waiting: their late arrival
    // would be counted as a repaint of the poll below.
    ASSERT_TRUE(
        tessarine::testing::waitUntil([] { return !tessarine::platform::SymbolRenderings::shared().isBusy(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(page.reminderList()->model()->rowCount(), kTasks);
    EXPECT_EQ(page.localList()->model()->rowCount(), 3);
    // The bound is far below the 2003 tasks on the page, so a widget for each task, or even for
    // some of them, would exceed it.
    EXPECT_LT(page.findChildren<QWidget*>().size(), 60) << "a widget per task";
    EXPECT_EQ(page.reminderList()->height(), kTasks * page.reminderList()->sizeHintForRow(0))
        << "the list is as tall as its rows; the page scrolls";
    EXPECT_EQ(page.reminderList()->model()->index(kTasks - 1, 0).data().toString(),
              QStringLiteral("Open task number 1999"));

    // The filter goes on each widget of the page and on the page itself, after everything has
    // settled, so what it counts from here on comes from the polls.
    const qsizetype widgets = page.findChildren<QWidget*>().size();
    TouchCounter touches;
    for (QWidget* widget : page.findChildren<QWidget*>())
        widget->installEventFilter(&touches);
    page.installEventFilter(&touches);
    RowSignals reminderRows(page.reminderList()->model());
    RowSignals localRows(page.localList()->model());

    // The minute's poll reads the same tasks.
    timers.advance(std::chrono::seconds(TodoManager::kReminderPollMs / 1000));
    // The clock brings the poll due, the settle answers it, and the turn of the event loop lets
    // any repaint it caused reach the counters.
    reminderSource.settle();
    QCoreApplication::processEvents();
    // The same 2000 tasks were delivered again. The new list has to be compared with the old one,
    // not put in its place, which would reset the model and repaint the page.
    EXPECT_EQ(reminderRows.total() + localRows.total(), 0);
    EXPECT_EQ(touches.paints, 0) << "a poll with nothing new repainted the page";
    EXPECT_EQ(touches.layouts, 0) << "a poll with nothing new laid the page out again";

    // One task renamed elsewhere: its row alone changes.
    (*reminderSource.reminders)[1234].title = QStringLiteral("Renamed in the calendar");
    timers.advance(std::chrono::seconds(TodoManager::kReminderPollMs / 1000));
    reminderSource.settle();
    QCoreApplication::processEvents();
    EXPECT_EQ(reminderRows.inserts + reminderRows.removes + reminderRows.moves + reminderRows.resets, 0);
    ASSERT_EQ(reminderRows.changedRows.size(), 1);
    // First and last row are the same, so the view is asked to redraw one row and not the range
    // around it.
    EXPECT_EQ(reminderRows.changedRows.first(), std::make_pair(1234, 1234));
    EXPECT_EQ(localRows.total(), 0);
    EXPECT_EQ(page.reminderList()->model()->index(1234, 0).data().toString(),
              QStringLiteral("Renamed in the calendar"));
    EXPECT_EQ(page.findChildren<QWidget*>().size(), widgets) << "widgets were made or dropped";

    // One done elsewhere: its row alone goes.
    reminderSource.reminders->removeAt(10);
    timers.advance(std::chrono::seconds(TodoManager::kReminderPollMs / 1000));
    reminderSource.settle();
    QCoreApplication::processEvents();
    // Taking out task 10 moves up all the tasks after it. They must not be reported as changed or
    // moved, only the one row as removed.
    EXPECT_EQ(reminderRows.removes, 1);
    EXPECT_EQ(reminderRows.inserts + reminderRows.moves + reminderRows.resets, 0);
    EXPECT_EQ(page.reminderList()->model()->rowCount(), kTasks - 1);
    // The list is as tall as its rows, so it has to become one row shorter, or an empty strip
    // would remain at its end.
    EXPECT_EQ(page.reminderList()->height(), (kTasks - 1) * page.reminderList()->sizeHintForRow(0));
}

// Holds every thread of the program's worker pool until released: what is handed to the workers
// meanwhile waits, and what the main thread does itself shows.
class HeldWorkers {
public:
    // Starts as many blocking jobs as the pool has threads. Each one reports through m_holding
    // that it runs, then waits at m_gate.
    HeldWorkers()
    {
        m_threads = tessarine::platform::workerPool().maxThreadCount();
        for (int i = 0; i < m_threads; ++i)
            tessarine::platform::workerPool().start([this] {
                m_holding.release();
                m_gate.acquire();
            });
        // Waits until every job has reported, which shows that no thread is left for other work.
        // The wait is bounded; if a thread is still busy by then, held() is false and the test has
        // to stop.
        m_held = m_holding.tryAcquire(m_threads, tessarine::testing::kEventBoundMs);
    }
    // Opens the gate even when an ASSERT leaves the test early; otherwise the pool's threads would
    // stay blocked for the tests that follow.
    ~HeldWorkers() { release(); }
    bool held() const { return m_held; }
    // The exchange sets the count to 0, so calling this and then running the destructor opens the
    // gate once: the second call releases nothing.
    void release() { m_gate.release(std::exchange(m_threads, 0)); }

private:
    int m_threads = 0;
    bool m_held = false;
    QSemaphore m_holding;
    QSemaphore m_gate;
};

// The page's tasks as the program reads them: made into items, sorted, marked and compared on the
// workers. With every worker held, a read waits and the page shows what it showed (no part of the work
// ran on the main thread); a read with nothing new tells no view; one renamed task changes its row alone.
TEST_F(AgendaViewsTest, TodosPageTakesThousandsOfTasksFromTheWorkersAndAPollWithNothingNewTellsNoView)
{
    constexpr int kTasks = 3000;
    int handedBack = 0;
    std::atomic<int> workOnMainThread = 0;
    // Replaces the fixture's in-place offload and must come before the first use of a manager,
    // which is given the offload when it is made. It passes the work on to the real workers and
    // counts on the way.
    offload = [&, workers = tessarine::platform::offloadToWorkers()](QObject* context,
                                                                     std::function<std::function<void()>()> work) {
        workers(context, [&, work = std::move(work)]() -> std::function<void()> {
            // Work is meant to run on a worker, so this counter has to stay at 0. It is atomic
            // because the line runs on whichever thread does the work.
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                ++workOnMainThread;
            const std::function<void()> finish = work();
            // The counter goes up after the manager's own finishing step, so a test that sees it
            // rise knows the result has been applied. A job with nothing to apply counts as well.
            return [&handedBack, finish] {
                if (finish)
                    finish();
                ++handedBack;
            };
        });
    };
    todoSettings::useReminders.set(settings(), true);
    QList<Reminder> open;
    for (int i = 0; i < kTasks; ++i) {
        // Creation times out of order, and some tasks without one: the sort has real work to do.
        std::optional<QDateTime> created;
        // Every seventh task has no creation time. The rest are spread over 3000 minutes: task 1
        // gets 7919 % 3000 = 1919 minutes, task 2 gets 15838 % 3000 = 838, so the later task in
        // the list is the older one.
        if (i % 7 != 0)
            created = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC).addSecs(qint64((i * 7919) % kTasks) * 60);
        open.append(Reminder{QStringLiteral("task-%1").arg(i), QStringLiteral("Open task number %1").arg(i), created});
    }
    reminderSource.reminders = open;

    TodosSettingsPage page(todoServices());
    page.resize(480, 700);
    page.show();
    QAbstractItemModel* rows = page.reminderList()->model();
    // The source is settled inside the loop, since the read and the workers' results come one
    // after another and a single settle before the wait might be too early.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] {
        reminderSource.settle();
        return rows->rowCount() == kTasks;
    })) << rows->rowCount();
    // Each pair of neighbours must be in order of creation. ASSERT stops at the first pair that is
    // not, which spares thousands of further messages.
    for (int row = 1; row < kTasks; ++row) {
        const TodoItem& before = static_cast<TodoTaskListModel*>(rows)->item(row - 1);
        ASSERT_LE(before.createdAt, static_cast<TodoTaskListModel*>(rows)->item(row).createdAt) << row;
    }

    RowSignals reminderRows(rows);
    QSignalSpy told(&todos(), &TodoManager::reminderTodosChanged);
    // The count is taken before the clock moves, so a result that comes back at once is not
    // missed.
    const auto poll = [&] {
        const int before = handedBack;
        timers.advance(std::chrono::seconds(TodoManager::kReminderPollMs / 1000));
        // Read, made into items, then marked and compared: two hand-backs.
        return tessarine::testing::waitUntil([&] {
            reminderSource.settle();
            return handedBack >= before + 2;
        });
    };

    // Nothing new: the work comes back and nothing is told.
    ASSERT_TRUE(poll());
    // Waiting for the hand-backs first is what gives this zero its meaning: the poll has run to
    // its end and still told no one.
    EXPECT_EQ(told.count(), 0);
    EXPECT_EQ(reminderRows.total(), 0);

    // One task renamed elsewhere, read while every worker is busy: the page waits for them.
    const int renamed = 1234;
    (*reminderSource.reminders)[renamed].title = QStringLiteral("Renamed in the calendar");
    QString shownTitle;
    int shownAt = -1;
    {
        HeldWorkers busy;
        // If a worker were free, the read could finish during the turns below, and the check that
        // nothing was told would fail for the wrong reason.
        ASSERT_TRUE(busy.held());
        timers.advance(std::chrono::seconds(TodoManager::kReminderPollMs / 1000));
        // Twenty turns give the main thread every chance to do the work itself. With all workers
        // held, a change that shows now can only have been made there.
        for (int turn = 0; turn < 20; ++turn) {
            reminderSource.settle();
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(told.count(), 0) << "the read was made into items on the main thread";
        EXPECT_EQ(reminderRows.total(), 0);
        // With the workers free again, the read that was waiting goes through, and the one renamed
        // task is told once.
        busy.release();
        ASSERT_TRUE(tessarine::testing::waitUntil([&] {
            reminderSource.settle();
            return told.count() == 1;
        }));
    }
    // The list is sorted by creation time, so the renamed task does not sit at its index in the
    // source and has to be looked up by its title.
    for (int row = 0; row < rows->rowCount(); ++row) {
        if (rows->index(row, 0).data().toString() == QStringLiteral("Renamed in the calendar")) {
            shownTitle = rows->index(row, 0).data().toString();
            shownAt = row;
        }
    }
    EXPECT_EQ(shownTitle, QStringLiteral("Renamed in the calendar"));
    EXPECT_EQ(reminderRows.inserts + reminderRows.removes + reminderRows.moves + reminderRows.resets, 0);
    ASSERT_EQ(reminderRows.changedRows.size(), 1);
    // A rename leaves the creation time alone, so the row stays where it is and only its data
    // changes.
    EXPECT_EQ(reminderRows.changedRows.first(), std::make_pair(shownAt, shownAt));
    EXPECT_EQ(workOnMainThread.load(), 0);
}

// On the page a click on a task's row ticks it and a click on its remove mark takes a local task out;
// the keys do the same to the current row.
TEST_F(AgendaViewsTest, TodosPageRowsTickAndRemoveByPointerAndKeys)
{
    for (const char* title : {"first", "second", "third"})
        todos().addTodo(QString::fromLatin1(title));
    TodosSettingsPage page(todoServices());
    page.resize(480, 600);
    page.show();
    QCoreApplication::processEvents();
    auto* list = static_cast<TodoTaskListView*>(page.localList());
    // The list draws its rows itself and has no widget for each, so clicks are aimed at a row's
    // rectangle in the viewport.
    const QRect second = list->visualRect(list->model()->index(1, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    EXPECT_TRUE(todos().localTodos()[1].isCompleted);
    EXPECT_FALSE(todos().localTodos()[0].isCompleted);
    EXPECT_TRUE(list->model()->index(1, 0).data(TodoTaskListModel::CompletedRole).toBool());

    // A delegate of its own is enough to find the remove mark, since the place is worked out from
    // the row's rectangle.
    TodoTaskDelegate delegate;
    const QRect removeMark = delegate.removeRect(list->visualRect(list->model()->index(0, 0)));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, removeMark.center());
    // The first task is gone, so "second" is now row 0 and "third" is row 1.
    ASSERT_EQ(todos().localTodos().size(), 2);
    EXPECT_EQ(todos().localTodos()[0].title, QStringLiteral("second"));

    list->setFocus();
    // Keys act on the current row. Space ticks "third" and Delete then takes it out, leaving
    // "second" alone.
    list->setCurrentIndex(list->model()->index(1, 0));
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_TRUE(todos().localTodos()[1].isCompleted);
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_EQ(todos().localTodos().size(), 1);
    EXPECT_EQ(todos().localTodos()[0].title, QStringLiteral("second"));
    QTest::qWait(50);
    saveScreenshot(&page, "todos-settings-ticked", QColor(246, 246, 248));
}

// A repeating task ticked in a list comes back as its next occurrence: its row stays ticked and says
// so, and when the next one is, in the full view and in the popover list alike.
TEST_F(AgendaViewsTest, ATickedRepeatingTaskRowSaysDoneAndWhenTheNextIs)
{
    // A Monday. Both repeating tasks are due that day, so their next occurrence falls on Tuesday,
    // 20 January.
    clock.set(QDateTime(QDate(2026, 1, 19), QTime(8, 0)));
    todoSettings::useReminders.set(settings(), true);
    Reminder plants{"daily", "Water the plants", std::nullopt};
    plants.dueDate = QDateTime(QDate(2026, 1, 19), QTime(9, 0));
    plants.repeats = true;
    // An all-day task: its midnight due time must not be shown, which the second caption below
    // checks.
    Reminder bins{"bins", "Put the bins out", std::nullopt};
    bins.dueDate = QDateTime(QDate(2026, 1, 19), QTime(0, 0));
    bins.allDay = true;
    bins.repeats = true;
    reminderSource.reminders = QList<Reminder>{plants, bins, Reminder{"once", "Call the bank", std::nullopt}};
    TodosWidgetView full(todoServices());
    reminderSource.settle();
    ASSERT_EQ(full.rows().size(), 3);
    // The rows are asked for on each pass, because a tick can make the row just clicked again.
    for (int row = 0; row < 3; ++row)
        full.rows()[row]->click();
    reminderSource.settle();
    ASSERT_EQ(full.rows().size(), 2) << "the task that does not repeat is gone once done";

    const struct {
        int row;
        // The two captions differ only in the time: 09:00 for the timed task, none for the all-day
        // one.
        const char* caption;
    } expected[] = {{0, "Done \u00b7 next Tue 20 Jan, 09:00"}, {1, "Done \u00b7 next Tue 20 Jan"}};
    for (const auto& e : expected) {
        const auto* label = full.rows()[e.row]->findChild<TodoRowLabel*>();
        ASSERT_TRUE(label && label->captionLabel()) << e.row;
        EXPECT_EQ(label->captionLabel()->text(), QString::fromUtf8(e.caption));
        EXPECT_EQ(label->mark()->symbol(), "checkmark.circle.fill") << "ticked, not open";
        EXPECT_TRUE(label->titleLabel()->font().strikeOut());
    }
    full.resize(320, 200);
    saveScreenshot(&full, "todos-repeating-done");

    // This list is built after the ticks, so the caption has to come from the store and not from
    // something the full view remembers.
    TodosMenuBarPopoverContent list(todoServices());
    ASSERT_EQ(list.rows().size(), 2);
    const auto* label = list.rows()[0]->findChild<TodoRowLabel*>();
    ASSERT_TRUE(label && label->captionLabel());
    EXPECT_EQ(label->captionLabel()->text(), QString::fromUtf8("Done \u00b7 next Tue 20 Jan, 09:00"));
    saveScreenshot(&list, "todos-popover-repeating-done", QColor(40, 40, 42));
}

// An overdue daily task ticked on the strip moves on one occurrence, still due: the line does not type
// the same task in again as if nothing happened; the list's row says what the tick did.
TEST_F(AgendaViewsTest, AnOverdueRepeatingTaskTickedOnTheStripIsSeenDone)
{
    clock.set(QDateTime(QDate(2026, 1, 19), QTime(10, 0)));
    todoSettings::useReminders.set(settings(), true);
    Reminder stretch{"daily", "Stretch", std::nullopt};
    // Due on Wednesday the 14th, five days before the clock's Monday. One occurrence on is
    // Thursday the 15th, still in the past, so the task stays due after the tick.
    stretch.dueDate = QDateTime(QDate(2026, 1, 14), QTime(9, 0));
    stretch.repeats = true;
    reminderSource.reminders = QList<Reminder>{stretch, Reminder{"once", "Call the bank", std::nullopt}};
    TodosMenuBarView line(todoServices(), false);
    reminderSource.settle();
    ASSERT_EQ(line.displayedText(), "Stretch");
    line.taskButton()->click();
    // Settled before the clock moves, so the task's next occurrence is already known when the line
    // picks what to type.
    reminderSource.settle();
    // 1000 ms of hold, 7 characters of "Stretch" at 30 ms and 13 of "Call the bank" at 40 ms: 1000
    // + 210 + 520 = 1730 ms.
    timers.advance(std::chrono::milliseconds(1000 + 7 * 30 + 13 * 40));
    EXPECT_EQ(line.phase().kind, TodoDisplayPhase::Kind::idle);
    EXPECT_EQ(line.displayedText(), "Call the bank") << "the ticked task does not come straight back";

    TodosMenuBarPopoverContent list(todoServices());
    ASSERT_EQ(list.rows().size(), 2);
    const auto* label = list.rows()[0]->findChild<TodoRowLabel*>();
    ASSERT_TRUE(label && label->captionLabel());
    // The caption names the next occurrence even though it has passed, and adds that it is
    // overdue.
    EXPECT_EQ(label->captionLabel()->text(), QString::fromUtf8("Done \u00b7 next Thu 15 Jan, 09:00, overdue"));
    EXPECT_EQ(label->mark()->symbol(), "checkmark.circle.fill");
    saveScreenshot(&list, "todos-popover-overdue-done", QColor(40, 40, 42));
}

// Under the pointer the strip item is drawn magnified: after the tick's sequence the line on screen is
// what it draws afresh, with no part of the tick mark or the struck title left around it.
TEST_F(AgendaViewsTest, TheTodoLineUnderAMagnifiedItemLeavesNoGhostOfTheTick)
{
    todos().addTodo("Buy milk");
    timers.advance(std::chrono::seconds(1));
    todos().addTodo("Call mom ok");
    // Plays the part of the strip item. Its own opaque background makes leftover pixels stand out
    // from what should be behind the line.
    QWidget item;
    item.setAutoFillBackground(true);
    item.setPalette(QPalette(Qt::black, QColor(230, 230, 230)));
    auto* line = new TodosMenuBarView(todoServices(), false, &item);
    line->resize(line->sizeHint());
    // The line gets 30 units free on its left and right and 12 above and below, so traces just
    // outside its own rectangle fall inside the picture that is compared.
    item.resize(line->width() + 60, line->height() + 24);
    line->move(30, 12);
    auto* magnify = new tessarine::strip::MagnifyEffect;
    item.setGraphicsEffect(magnify);
    item.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&item, tessarine::testing::kEventBoundMs));
    magnify->setScale(1.6);
    QTest::qWait(50);
    line->taskButton()->click();
    QTest::qWait(50);
    // Each step of the sequence is drawn before the next.
    for (int step = 0; step < 40 && line->phase().kind != TodoDisplayPhase::Kind::idle; ++step) {
        timers.advance(std::chrono::milliseconds(step == 0 ? 1000 : 30));
        // Real time passes between the steps so the window can paint each one. Run without pauses,
        // several steps could merge into one repaint and leave nothing behind to find.
        QTest::qWait(20);
    }
    ASSERT_EQ(line->phase().kind, TodoDisplayPhase::Kind::idle);
    QTest::qWait(100);

    // Grabs what the window shows after all the partial repaints, and once more after a full one.
    // Any pixel that differs was left over from an earlier step. Both go into one format so their
    // values can be compared.
    const QImage onScreen = item.screen()->grabWindow(item.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    item.update();
    QTest::qWait(100);
    const QImage afresh = item.screen()->grabWindow(item.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    // An empty grab has no pixels, so the loop below would count no differences and the test would
    // pass without having looked.
    ASSERT_FALSE(onScreen.isNull());
    int differing = 0;
    for (int y = 0; y < std::min(onScreen.height(), afresh.height()); ++y)
        for (int x = 0; x < std::min(onScreen.width(), afresh.width()); ++x)
            differing += onScreen.pixel(x, y) != afresh.pixel(x, y);
    QDir().mkpath(QStringLiteral(TESSARINE_BUILD_DIR "/screenshots"));
    onScreen.save(QStringLiteral(TESSARINE_BUILD_DIR "/screenshots/todos-strip-magnified-after-tick.png"));
    EXPECT_EQ(differing, 0) << "pixels of the tick stay on screen";
}

// --- Quick notes ----------------------------------------------------------------------------------

TEST_F(AgendaViewsTest, QuickNoteStripPreviewWidthAndScale)
{
    QuickNoteMenuBarView view(noteServices(), false);
    EXPECT_FALSE(view.previewLabel()->isVisibleTo(&view)) << "no notes: the icon alone";
    notes().addNote("  A note that is rather long for the strip\n");
    EXPECT_TRUE(view.previewLabel()->isVisibleTo(&view));
    // Blanks around the note are cut off first; the 14 characters that remain are "A note that
    // is". The label may shorten its text to its width, so the check reads the tool tip.
    EXPECT_EQ(view.previewLabel()->toolTip(), "A note that is") << "the default limit of 14 characters cut the note";
    // The width grows with the limit between a floor of 96 and a ceiling of 420: limits 5 and 9
    // share the floor, 50 and 2000 the ceiling, and 14 lies between.
    const struct {
        qint64 characters;
        int width;
    } widths[] = {{5, 96}, {9, 96}, {14, 132}, {50, 420}, {2000, 420}};
    for (const auto& w : widths) {
        quickNoteSettings::maxCharacters.set(settings(), w.characters);
        EXPECT_EQ(view.previewMaximumWidth(), w.width) << w.characters;
        // The text shown must fit the width it is given, measured in the label's own font.
        EXPECT_LE(view.previewLabel()->fontMetrics().horizontalAdvance(view.previewLabel()->text()), w.width);
    }
    quickNoteSettings::maxCharacters.set(settings(), 14);
    saveScreenshot(&view, "quicknote-strip");
    settings().setTessarineMenuBarScale(2);
    EXPECT_EQ(view.icon()->pixelSize(), 34);
    EXPECT_EQ(view.previewLabel()->font().pixelSize(), 26);
    saveScreenshot(&view, "quicknote-strip-scale2");
    QuickNoteMenuBarView preview(noteServices(), true);
    EXPECT_EQ(preview.icon()->pixelSize(), 17);
    EXPECT_EQ(preview.previewLabel()->font().pixelSize(), 13);

    quickNoteSettings::showPreview.set(settings(), false);
    EXPECT_FALSE(view.previewLabel()->isVisibleTo(&view));

    quickNoteSettings::showPreview.set(settings(), true);
    // Set straight into the store, because a note of blanks cannot be added through the field. The
    // strip shows a word for it, so the item does not look as if it had no note.
    notes().setNotes({QuickNoteItem{QUuid::createUuid(), " \n ", clock.now()}});
    EXPECT_EQ(view.previewLabel()->text(), "(empty)");
}

TEST_F(AgendaViewsTest, QuickNotePopoverAddsCopiesDeletesAndLimits)
{
    QuickNoteMenuBarView strip(noteServices(), false);
    strip.resize(strip.sizeHint());
    strip.show();
    strip.setShowPopover(true);
    auto* popover = qobject_cast<tessarine::strip::StripPopover*>(strip.popover());
    ASSERT_TRUE(popover);
    auto* view = qobject_cast<QuickNoteWidgetView*>(popover->content());
    ASSERT_TRUE(view);
    // The user can type as soon as the popover opens. Focus arrives with the window, which takes a
    // few turns of the event loop.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return view->inputField()->hasFocus(); }));
    ASSERT_TRUE(view->emptyLabel()->isVisible());

    // Blanks and Return: nothing, the spaces stay.
    QTest::keyClicks(view->inputField(), "   ");
    EXPECT_FALSE(view->addButton()->isEnabled());
    QTest::keyClick(view->inputField(), Qt::Key_Return);
    EXPECT_TRUE(notes().notes().isEmpty());
    EXPECT_EQ(view->inputField()->toPlainText(), "   ");

    // Typing past the limit keeps the first 14 characters.
    view->inputField()->clear();
    QTest::keyClicks(view->inputField(), "  word  ");
    QTest::keyClick(view->inputField(), Qt::Key_Return);
    // The blanks around the word are cut off when the note is stored, and the field is emptied for
    // the next one.
    EXPECT_EQ(notes().notes().first().text, "word");
    EXPECT_TRUE(view->inputField()->toPlainText().isEmpty());
    // Fifteen characters are typed and the last is refused, which leaves one exclamation mark.
    QTest::keyClicks(view->inputField(), "fifteen chars!!");
    EXPECT_EQ(view->inputField()->toPlainText(), "fifteen chars!");
    // Text set in one piece passes the same limit as typed text.
    view->inputField()->setPlainText("pasted text that is far too long");
    EXPECT_EQ(view->inputField()->toPlainText(), "pasted text th");

    // Copy takes the stored text, line break included.
    notes().setNotes({QuickNoteItem{QUuid::createUuid(), "ends with a break\n", clock.now()}});
    ASSERT_EQ(view->rows().size(), 1);
    view->rows()[0]->findChild<QPushButton*>("copy")->click();
    // The line break at the end has to survive, so the copy must come from the stored note and not
    // from the trimmed text a row shows.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "ends with a break\n");
    EXPECT_TRUE(strip.popover()) << "the popover stays open";

    // Three listed of twelve; deleting one brings the next in.
    QList<QuickNoteItem> twelve;
    // Built from 12 down to 1, so the newest comes first and the list starts with "note 12".
    for (int i = 12; i >= 1; --i)
        twelve.append(QuickNoteItem{QUuid::createUuid(), QStringLiteral("note %1").arg(i), clock.now().addSecs(i)});
    notes().setNotes(twelve);
    quickNoteSettings::maxCount.set(settings(), 3);
    ASSERT_EQ(view->rows().size(), 3);
    EXPECT_EQ(view->rows()[0]->findChild<QLabel*>("noteText")->text(), "note 12");
    // The rows of notes 11 and 10. After note 12 is deleted they move up to places 0 and 1 and
    // must be the same widgets, while note 9 gets a new row at the end.
    const QList<QWidget*> left = view->rows().mid(1);
    view->rows()[0]->findChild<QPushButton*>("delete")->click();
    ASSERT_EQ(view->rows().size(), 3);
    EXPECT_EQ(view->rows().mid(0, 2), left) << "the notes still listed keep their rows";
    EXPECT_EQ(view->rows()[2]->findChild<QLabel*>("noteText")->text(), "note 9");
    EXPECT_EQ(notes().notes().size(), 11);
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents(); // new rows show, then lay out, on later turns
    QImage shot(popover->size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    popover->render(&shot);
    shot.save(TESSARINE_BUILD_DIR "/screenshots/agenda-quicknote-popover.png");

    // Text typed but not submitted is gone when the popover opens again.
    view->inputField()->setPlainText("draft");
    strip.setShowPopover(false);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !strip.popover(); }));
    strip.setShowPopover(true);
    ASSERT_TRUE(strip.popover());
    auto* again =
        qobject_cast<QuickNoteWidgetView*>(qobject_cast<tessarine::strip::StripPopover*>(strip.popover())->content());
    EXPECT_TRUE(again->inputField()->toPlainText().isEmpty());
}

TEST_F(AgendaViewsTest, QuickNoteSettingsPage)
{
    QuickNoteSettingsPage page(noteServices());
    EXPECT_FALSE(page.manageSection()->isVisibleTo(&page));
    page.newNoteField()->setText("  hello  ");
    QTest::keyClick(page.newNoteField(), Qt::Key_Return);
    EXPECT_EQ(notes().notes().first().text, "hello");
    EXPECT_TRUE(page.newNoteField()->text().isEmpty());
    EXPECT_TRUE(page.manageSection()->isVisibleTo(&page));
    // Both settings have a spin box named "stepper", so the search starts from the row that
    // carries the setting's own name.
    auto* maxNotes = page.findChild<QWidget*>("maxNotes")->findChild<QSpinBox*>("stepper");
    EXPECT_EQ(maxNotes->minimum(), 3);
    EXPECT_EQ(maxNotes->maximum(), 30);
    auto* maxCharacters = page.findChild<QWidget*>("maxCharacters")->findChild<QSpinBox*>("stepper");
    EXPECT_EQ(maxCharacters->maximum(), 2000);
    page.resize(480, 520);
    saveScreenshot(&page, "quicknote-settings", QColor(246, 246, 248));
    page.clearButton()->click();
    EXPECT_TRUE(notes().notes().isEmpty());
    // Without notes there is nothing to manage, so the section goes away again as it was at the
    // start.
    EXPECT_FALSE(page.manageSection()->isVisibleTo(&page));
}

// A paste of megabytes into a note field is cut to the note's limit before the field takes it in: the
// field never holds more than the limit, so it never lays the whole paste out. A paste into a
// selection replaces it and may take the selection's room; a drop is cut the same way.
TEST_F(AgendaViewsTest, NoteFieldsTakeAtMostTheirLimitFromAPasteOrADrop)
{
    quickNoteSettings::maxCharacters.set(settings(), 40);
    const QString huge = QStringLiteral("a line of pasted text\n").repeated(200'000); // 4.4 MB
    QuickNoteWidgetView popover(noteServices());
    QuickNoteSettingsPage page(noteServices());
    NoteInputField* input = popover.inputField();
    QLineEdit* line = page.newNoteField();
    qsizetype inputPeak = 0;
    qsizetype linePeak = 0;
    // The peak is followed on every change, because a field that took the whole paste and then cut
    // it would look right at the end. A text document counts one character more than its text, for
    // its closing paragraph mark, hence the - 1.
    QObject::connect(input->document(), &QTextDocument::contentsChanged,
                     [&] { inputPeak = std::max<qsizetype>(inputPeak, input->document()->characterCount() - 1); });
    QObject::connect(line, &QLineEdit::textChanged,
                     [&](const QString& text) { linePeak = std::max(linePeak, text.size()); });

    QGuiApplication::clipboard()->setText(huge);
    input->paste();
    line->paste();
    EXPECT_EQ(input->toPlainText(), huge.left(40));
    // Only the length is compared: the first 40 characters hold a line break, which a single-line
    // field does not keep as one.
    EXPECT_EQ(line->text().size(), 40);
    EXPECT_LE(inputPeak, 40) << "the popover's field took in more than its limit";
    // A looser bound than the popover's: up to 40 x 32 = 1280 characters may pass through this
    // field, still a tiny part of the 4.4 million offered.
    EXPECT_LE(linePeak, 40 * 32) << "the settings field took in far more than its limit";
    // From the keyboard the same: the clipboard is read no further than the limit needs.
    const tessarine::strip::TextInputBounds bounds;
    input->clear();
    inputPeak = 0;
    QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
    // A paste by key may arrive after the key press has returned, so the text is waited for.
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return !input->toPlainText().isEmpty(); }));
    EXPECT_EQ(input->toPlainText(), huge.left(40));
    EXPECT_LE(inputPeak, 40);

    // Room left is the limit less what stays: the selected word gives its room back.
    input->setPlainText(QStringLiteral("keep REPLACE keep"));
    // Positions 5 to 12 select "REPLACE". Of the 17 characters 10 stay, which leaves room for 40 -
    // 10 = 30.
    QTextCursor cursor = input->textCursor();
    cursor.setPosition(5);
    cursor.setPosition(12, QTextCursor::KeepAnchor);
    input->setTextCursor(cursor);
    QGuiApplication::clipboard()->setText(QStringLiteral("\U0001F469\u200D\U0001F4BB").repeated(100));
    input->paste();
    // Three code points and five UTF-16 units that read as one character. The limit counts them as
    // one each, so 30 fit and none is cut in half.
    const QString woman = QStringLiteral("\U0001F469\u200D\U0001F4BB");
    EXPECT_EQ(input->toPlainText(), QStringLiteral("keep ") + woman.repeated(30) + QStringLiteral(" keep"))
        << "whole characters, as many as fit";

    // A full field takes nothing more, and a drop is cut like a paste.
    input->setPlainText(QString(40, u'x'));
    QMimeData dropped;
    dropped.setText(huge);
    // Reset after the field has been filled, so the peak tells only what the drop itself puts in.
    inputPeak = 0;
    QDropEvent drop(QPointF(4, 4), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(input->viewport(), &drop);
    EXPECT_EQ(input->toPlainText(), QString(40, u'x'));
    EXPECT_LE(inputPeak, 40);
    // The clipboard belongs to the application and outlasts the test; later tests should not find
    // this text in it.
    QGuiApplication::clipboard()->clear();
}

// The popover is as big as what it shows, within its bounds: a day without events is a small sheet,
// a long day fills it and scrolls.
TEST_F(AgendaViewsTest, CalendarPopoverTakesItsContentsSize)
{
    using tessarine::strip::fittedPopoverSize;
    // A new popover each time, so the size comes from the events loaded now and not from a layout
    // grown for an earlier day. The hint is then fitted into the range the strip item allows.
    const auto popoverSize = [&] {
        CalendarPopoverContent content(calendarServices());
        return fittedPopoverSize(content.sizeHint(), CalendarMenuBarView::kPopoverRange);
    };
    loadEvents({});
    const QSize empty = popoverSize();
    // Even with nothing but a message the sheet does not get narrower than 220.
    EXPECT_GE(empty.width(), 220);
    EXPECT_LT(empty.height(), 140) << "a message and a button on a sheet of " << empty.height();

    loadEvents({viewEvent("Standup", viewTime(9), viewTime(9, 30)), viewEvent("Review", viewTime(14), viewTime(15))});
    const QSize two = popoverSize();
    EXPECT_GT(two.height(), empty.height());
    // Two events make the sheet taller than the empty one, but it still ends below its contents
    // and is not stretched to full height.
    EXPECT_LT(two.height(), 220);

    QList<CalendarEvent> many;
    // One event for each hour of the day, more than the sheet can hold, so the height must stop
    // exactly at its upper bound.
    for (int hour = 0; hour < 24; ++hour)
        many.append(viewEvent(QStringLiteral("Meeting %1").arg(hour), viewTime(hour), viewTime(hour, 30)));
    loadEvents(many);
    const QSize full = popoverSize();
    EXPECT_EQ(full.height(), CalendarMenuBarView::kPopoverSize.height());
    EXPECT_GE(full.width(), 220);
    EXPECT_LE(full.width(), CalendarMenuBarView::kPopoverSize.width());
}

} // namespace
