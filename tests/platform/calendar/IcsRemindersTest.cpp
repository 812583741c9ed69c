/*
 * Ticks off tasks in iCalendar files and checks the exact text left behind, for single tasks and
 * for series. Two fixtures copy a data file into a temporary home and call the library on it; the
 * expectations then come from a fresh read of the file and from a fresh listing of open tasks. A
 * completed single task is rewritten in place, while a series moves to its next date and leaves a
 * completed record behind. The plain tests give literal text to the editing functions, with no
 * file involved. The clock is always passed in, so the written stamps can be predicted.
 */
#include "platform/calendar/IcsCalendarLibrary.h"
#include "platform/calendar/IcsComponents.h"
#include "platform/calendar/IcsTaskEditing.h"

#include "support/LocalZoneGuard.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QTimeZone>
#include <QDir>
#include <QFile>

using namespace tessarine::platform;
using tessarine::testing::LocalZoneGuard;
using tessarine::testing::TempHome;

namespace {

// Written as 20260115T143005Z wherever a completion made at this moment is stamped; the seconds
// are not zero, so a stamp that dropped them would fail.
const QDateTime kNow(QDate(2026, 1, 15), QTime(14, 30, 5), Qt::UTC);
// The completing test finds this task in the raw file by the first four characters, 7C0A, so the
// two must change together.
const QString kMilk = QStringLiteral("7C0A9E1B-2D3F-4A5B-8C6D-0E1F2A3B4C5D");

// Gives empty bytes when the file cannot be opened, so a missing file and an empty one look the
// same to a caller.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT returns from this helper only; the calling test records the failure but runs on.
// The file is flushed and closed when the QFile goes out of scope, so the library can read the new
// text as soon as this returns.
void writeAll(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Joins identifier and title into one string, so a single list comparison checks content and
// order. A task with no title shows as "(none)", which keeps it apart from one whose title is an
// empty string.
QStringList titles(const QList<Reminder>& reminders)
{
    QStringList out;
    for (const Reminder& r : reminders)
        out << r.calendarItemIdentifier + "=" + r.title.value_or("(none)");
    return out;
}

// Members are built before the constructor body runs, so the library exists before tasks.ics does
// and has to pick the file up on a later call.
class IcsRemindersTest : public ::testing::Test {
protected:
    IcsRemindersTest()
    {
        QDir().mkpath(folder());
        QFile::copy(QStringLiteral(TESSARINE_TEST_DATA_DIR "/calendar/tasks.ics"), path());
        // Sets mode 0640, so that a replacement file created with other permissions shows up in
        // the completing test. It also makes the copy writable, since QFile::copy carries over the
        // mode of the source.
        QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    }

    QString folder() const { return home.dataHome() + "/evolution/tasks/system"; }
    QString path() const { return folder() + "/tasks.ics"; }

    LocalZoneGuard zone;
    TempHome home;
    // Must stay below home: members are initialized in order of declaration, and the default roots
    // have to be worked out once the temporary home is in place.
    IcsCalendarLibrary library{defaultCalendarRoots()};
};

TEST_F(IcsRemindersTest, OnlyOpenTasksWithAnIdentifierAreListed)
{
    const QList<Reminder> open = library.incompleteReminders();
    EXPECT_EQ(titles(open),
              (QStringList{
                  kMilk + "=Buy milk",
                  "empty-title@example.com=(none)",
                  "task-six@example.com=A task whose title is long enough that the writer folded it over two lines",
              }));
    // Stops the test here when the list is empty, since first() needs an element.
    ASSERT_FALSE(open.isEmpty());
    EXPECT_EQ(open.first().creationDate, QDateTime(QDate(2026, 1, 10), QTime(10, 0), Qt::UTC));
}

TEST_F(IcsRemindersTest, CompletingMarksThatTaskAloneAndKeepsEveryOtherByte)
{
    const QByteArray before = readAll(path());
    ASSERT_EQ(library.completeReminder(kMilk, kNow), ReminderCompletion::completed);
    const QByteArray after = readAll(path());

    // The expected text is the old file with three replacements. QByteArray::replace changes every
    // match, so the two removed lines may occur in the fixture only in the milk task; a second
    // match would be cut from the expectation too.
    QByteArray expected = before;
    expected.replace("LAST-MODIFIED:20260110T100000Z\r\n", "");
    expected.replace("STATUS:NEEDS-ACTION\r\n", "");
    // The three new lines go directly after BEGIN:VTODO, wherever the old ones stood, and the
    // start of the UID picks the right task.
    expected.replace("BEGIN:VTODO\r\nUID:7C0A", "BEGIN:VTODO\r\nSTATUS:COMPLETED\r\nCOMPLETED:20260115T143005Z\r\n"
                                                "LAST-MODIFIED:20260115T143005Z\r\nUID:7C0A");
    EXPECT_EQ(after, expected);
    // On Unix, QFile::permissions also reports the rights of the current user as separate bits.
    // The mask keeps just the nine owner, group and other bits, so the comparison does not depend
    // on who runs the test.
    const QFile::Permissions modeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                        | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                                        | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(path()) & modeBits, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup)
        << "the file keeps its mode";
    EXPECT_EQ(titles(library.incompleteReminders()).size(), 2);
    // Matches a name with something after the extension, such as tasks.ics.a1b2c3, but not
    // tasks.ics itself.
    EXPECT_FALSE(QDir(folder()).entryList(QDir::Files).join(',').contains(".ics.")) << "no temporary file left";
}

TEST_F(IcsRemindersTest, AnEditAnotherProgramMadeAfterOurReadIsKept)
{
    // Lists first, so the library has seen the file before it changes. Completing from that
    // earlier text would lose the edits made below.
    ASSERT_EQ(library.incompleteReminders().size(), 3);
    // Another program adds a task and renames one after we listed them.
    QByteArray edited = readAll(path());
    edited.replace("SUMMARY:Already done", "SUMMARY:Renamed elsewhere");
    edited.replace("END:VCALENDAR",
                   "BEGIN:VTODO\r\nUID:added-later@example.com\r\nSUMMARY:Added later\r\nEND:VTODO\r\nEND:VCALENDAR");
    writeAll(path(), edited);

    ASSERT_EQ(library.completeReminder("task-six@example.com", kNow), ReminderCompletion::completed);
    const QByteArray after = readAll(path());
    EXPECT_TRUE(after.contains("SUMMARY:Renamed elsewhere"));
    EXPECT_TRUE(after.contains("UID:added-later@example.com"));
    EXPECT_TRUE(after.contains("X-OTHER-APP:keep me"));
    // Three again: task-six has gone and the task added meanwhile has come in last, in file order.
    EXPECT_EQ(titles(library.incompleteReminders()), (QStringList{kMilk + "=Buy milk", "empty-title@example.com=(none)",
                                                                  "added-later@example.com=Added later"}));
}

TEST_F(IcsRemindersTest, ATaskThatIsGoneOrAFileThatCannotBeReplacedChangesNothing)
{
    EXPECT_EQ(library.completeReminder("nobody@example.com", kNow), ReminderCompletion::notFound);

    // Deleted by another program after it was listed.
    ASSERT_EQ(library.incompleteReminders().size(), 3);
    // Changing the UID makes the listed task disappear while the file stays valid. The identifier
    // must be looked up in the file as it is now, not in the earlier list.
    QByteArray edited = readAll(path());
    edited.replace("UID:task-six@example.com", "UID:task-seven@example.com");
    writeAll(path(), edited);
    EXPECT_EQ(library.completeReminder("task-six@example.com", kNow), ReminderCompletion::notFound);

    // A name so long that no temporary copy fits beside it: the write fails even for root.
    const QString longPath = folder() + u'/' + QString(248, u'x') + ".ics";
    // The name is 248 + 4 = 252 characters, and common Linux file systems allow 255 bytes, so a
    // temporary name that adds more than three characters cannot be created.
    ASSERT_TRUE(QFile::rename(path(), longPath));
    const QByteArray before = readAll(longPath);
    EXPECT_EQ(library.completeReminder(kMilk, kNow), ReminderCompletion::saveFailed);
    EXPECT_EQ(readAll(longPath), before);
    // The three are the milk task, the one without a title and the former task-six, now under its
    // new UID.
    EXPECT_EQ(library.incompleteReminders().size(), 3) << "the task stays open";
}

TEST(IcsTaskEditing, ReplacesOnlyTheTasksOwnLines)
{
    const QDateTime when(QDate(2026, 2, 1), QTime(8, 0), Qt::UTC);
    // Each row gives a text, the UID to complete and the whole text expected back; nullopt means
    // that no task has that UID. In the first row "ab\n c" unfolds to "abc", and COMPLETED:2 is
    // removed although it follows the alarm, because it belongs to the task. In the second, the
    // colon inside the quotes does not start the value, and both halves of the folded STATUS go.
    // New lines take the line ending of the text: LF in the first row, CRLF in the second.
    const struct {
        const char* why;
        QByteArray text;
        QString uid;
        std::optional<QByteArray> expected;
    } cases[] = {
        {"plain line ends, folded UID, the alarm's own lines untouched",
         "BEGIN:VTODO\nUID:ab\n c\nSTATUS:IN-PROCESS\nBEGIN:VALARM\nLAST-MODIFIED:1\nEND:VALARM\nCOMPLETED:2\nEND:VTODO\n",
         "abc",
         "BEGIN:VTODO\nSTATUS:COMPLETED\nCOMPLETED:20260201T080000Z\nLAST-MODIFIED:20260201T080000Z\nUID:ab\n c\n"
         "BEGIN:VALARM\nLAST-MODIFIED:1\nEND:VALARM\nEND:VTODO\n"},
        {"a parameter on the UID, a folded STATUS, the other task kept",
         "BEGIN:VTODO\r\nUID:one\r\nEND:VTODO\r\nBEGIN:VTODO\r\nUID;X-P=\"a:b\":two\r\nSTAT\r\n US:NEEDS-ACTION\r\nEND:VTODO",
         "two",
         "BEGIN:VTODO\r\nUID:one\r\nEND:VTODO\r\nBEGIN:VTODO\r\nSTATUS:COMPLETED\r\nCOMPLETED:20260201T080000Z\r\n"
         "LAST-MODIFIED:20260201T080000Z\r\nUID;X-P=\"a:b\":two\r\nEND:VTODO"},
        {"an event with that UID is not a task", "BEGIN:VEVENT\nUID:x\nEND:VEVENT\n", "x", std::nullopt},
        {"escaped text compares unescaped", "BEGIN:VTODO\nUID:a\\,b\nEND:VTODO\n", "a,b",
         "BEGIN:VTODO\nSTATUS:COMPLETED\nCOMPLETED:20260201T080000Z\nLAST-MODIFIED:20260201T080000Z\nUID:a\\,b\nEND:VTODO\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ics::withTaskCompleted(c.text, c.uid, when), c.expected) << c.why;
}

// --- Repeating tasks -------------------------------------------------------------------------------

class IcsRepeatingTasksTest : public ::testing::Test {
protected:
    // Ends in a slash, so callers append a relative name directly.
    QString root() const { return home.file(QStringLiteral("calendars/")); }
    // Copies a fixture to a path below the root, creating its folders, and returns the full path.
    // QFile::copy does not overwrite, so a name can be used once per test.
    QString copy(const QString& fixture, const QString& as)
    {
        const QString target = root() + as;
        QDir().mkpath(QFileInfo(target).path());
        EXPECT_TRUE(QFile::copy(QStringLiteral(TESSARINE_TEST_DATA_DIR "/calendar/") + fixture, target));
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        return target;
    }
    // The VTODO blocks of a file, each as its own text.
    static QStringList todoBlocks(const QByteArray& text)
    {
        // A block runs from BEGIN:VTODO up to, but not including, END:VTODO, so it holds nested
        // alarms as well. The blocks keep file order, which the tests rely on when they index
        // them.
        QStringList blocks;
        qsizetype at = 0;
        while ((at = text.indexOf("BEGIN:VTODO", at)) >= 0) {
            const qsizetype end = text.indexOf("END:VTODO", at);
            blocks << QString::fromUtf8(text.mid(at, end - at));
            at = end;
        }
        return blocks;
    }

    LocalZoneGuard zone;
    TempHome home;
    // root() reads home, so home has to be declared above this line.
    IcsCalendarLibrary library{{{root(), true}}};
};

const QString kPlants = QStringLiteral("c3a4e2f0-7d1b-4c9e-9b5a-1f2e3d4c5b6a");

TEST_F(IcsRepeatingTasksTest, TickingARepeatingTaskMovesItOnAndKeepsTheDoneOccurrenceUntilTheSeriesEnds)
{
    const QString path = copy(QStringLiteral("desktop/tasks-repeating.ics"), QStringLiteral("tasks.ics"));
    const QByteArray original = readAll(path);
    EXPECT_EQ(titles(library.incompleteReminders()),
              (QStringList{kPlants + "=Water the plants", "4471873815617926013=Pay the electricity bill",
                           "0a1b2c3d-4e5f-4061-8728-394a5b6c7d8e=Renew the passport"}))
        << "a cancelled task is not open";

    // The series has three weekly occurrences, on 12, 19 and 26 January. This tick closes the
    // 12th, so the series moves to the 19th and COUNT drops from 3 to 2.
    ASSERT_EQ(library.completeReminder(kPlants, kNow), ReminderCompletion::completed);
    QByteArray after = readAll(path);
    QStringList blocks = todoBlocks(after);
    // The fixture's four tasks plus the record of the done occurrence.
    ASSERT_EQ(blocks.size(), 5);
    const QString series = blocks[0];
    EXPECT_TRUE(series.contains("DTSTART;TZID=Europe/Berlin:20260119T090000\r\n")) << series.toStdString();
    EXPECT_TRUE(series.contains("DUE;TZID=Europe/Berlin:20260119T100000\r\n")) << series.toStdString();
    EXPECT_TRUE(series.contains("RRULE:FREQ=WEEKLY;COUNT=2\r\n")) << "one occurrence is behind it";
    EXPECT_TRUE(series.contains("SEQUENCE:2\r\nX-MOZ-GENERATION:2\r\n"));
    EXPECT_TRUE(series.contains("LAST-MODIFIED:20260115T143005Z\r\n"));
    EXPECT_TRUE(series.contains("BEGIN:VALARM\r\nACTION:DISPLAY\r\n"));
    // Rules out both STATUS:COMPLETED and a COMPLETED stamp, either of which would mark the moved
    // series as done.
    EXPECT_FALSE(series.contains("COMPLETED"));
    // The done occurrence follows its series: the same task on its own date, completed, without a rule.
    const QString done = blocks[1];
    EXPECT_TRUE(
        done.contains("DTSTART;TZID=Europe/Berlin:20260112T090000\r\nDUE;TZID=Europe/Berlin:20260112T100000\r\n"))
        << done.toStdString();
    EXPECT_TRUE(done.contains("SUMMARY:Water the plants\r\n"));
    EXPECT_TRUE(done.contains("STATUS:COMPLETED\r\nCOMPLETED:20260115T143005Z\r\nPERCENT-COMPLETE:100\r\n"));
    EXPECT_FALSE(done.contains("RRULE")) << done.toStdString();
    EXPECT_FALSE(done.contains(kPlants)) << "an item of its own";
    // Every other byte stays.
    EXPECT_TRUE(after.startsWith(original.left(original.indexOf("BEGIN:VTODO"))));
    // The text from the next task to the end of the file must be unchanged; the series and its new
    // record are the only part allowed to differ.
    EXPECT_TRUE(after.endsWith(original.mid(original.indexOf("BEGIN:VTODO\r\nDTSTAMP:20260105T120000Z"))));
    EXPECT_EQ(titles(library.incompleteReminders()).filter("plants"), (QStringList{kPlants + "=Water the plants"}))
        << "still open, now for the 19th";

    // On 22 January this closes the occurrence of the 19th, leaving the 26th as the last one.
    ASSERT_EQ(library.completeReminder(kPlants, kNow.addDays(7)), ReminderCompletion::completed);
    EXPECT_TRUE(readAll(path).contains("DTSTART;TZID=Europe/Berlin:20260126T090000\r\n"));
    EXPECT_TRUE(readAll(path).contains("RRULE:FREQ=WEEKLY;COUNT=1\r\n"));
    // The third of three: the series is done.
    ASSERT_EQ(library.completeReminder(kPlants, kNow.addDays(14)), ReminderCompletion::completed);
    after = readAll(path);
    blocks = todoBlocks(after);
    // Six, not seven: the last tick completes the series in place and adds no record. The earlier
    // records follow it with the newest first, the 19th before the 12th.
    ASSERT_EQ(blocks.size(), 6);
    EXPECT_TRUE(blocks[0].contains("STATUS:COMPLETED\r\nCOMPLETED:20260129T143005Z\r\n")) << blocks[0].toStdString();
    EXPECT_TRUE(blocks[0].contains("RRULE:FREQ=WEEKLY;COUNT=1\r\n")) << "the rule stays as it was";
    EXPECT_TRUE(blocks[1].contains("DTSTART;TZID=Europe/Berlin:20260119T090000"));
    EXPECT_TRUE(blocks[2].contains("DTSTART;TZID=Europe/Berlin:20260112T090000"));
    EXPECT_TRUE(titles(library.incompleteReminders()).filter("plants").isEmpty());
}

// A listed task says when its open occurrence is due and whether it repeats, so a list can tell a
// series that moved on from one that was not done: its due time (else its start), or a whole day.
TEST_F(IcsRepeatingTasksTest, ListedTasksCarryTheirOpenOccurrencesDueDate)
{
    copy(QStringLiteral("desktop/tasks-repeating.ics"), QStringLiteral("tasks.ics"));
    auto find = [&](const QString& id) {
        // Lists anew on each call, so the same lambda gives the dates before and after a
        // completion.
        const QList<Reminder> reminders = library.incompleteReminders();
        const auto it = std::find_if(reminders.begin(), reminders.end(),
                                     [&](const Reminder& r) { return r.calendarItemIdentifier == id; });
        return it == reminders.end() ? Reminder{} : *it;
    };
    const QTimeZone berlin("Europe/Berlin");
    const Reminder plants = find(kPlants);
    EXPECT_TRUE(plants.repeats);
    EXPECT_FALSE(plants.allDay);
    // Ten o'clock is the DUE time; the start at nine would be used only for a task without one.
    EXPECT_EQ(plants.dueDate, QDateTime(QDate(2026, 1, 12), QTime(10, 0), berlin));
    const Reminder bill = find(QStringLiteral("4471873815617926013"));
    EXPECT_TRUE(bill.repeats && bill.allDay);
    EXPECT_EQ(bill.dueDate->date(), QDate(2026, 1, 31));
    EXPECT_FALSE(find(QStringLiteral("0a1b2c3d-4e5f-4061-8728-394a5b6c7d8e")).repeats);

    ASSERT_EQ(library.completeReminder(kPlants, kNow), ReminderCompletion::completed);
    ASSERT_EQ(library.completeReminder(QStringLiteral("4471873815617926013"), kNow), ReminderCompletion::completed);
    EXPECT_EQ(find(kPlants).dueDate, QDateTime(QDate(2026, 1, 19), QTime(10, 0), berlin));
    // The rule asks for the last day of the month, so 31 January is followed by 28 February.
    EXPECT_EQ(find(QStringLiteral("4471873815617926013")).dueDate->date(), QDate(2026, 2, 28));
}

TEST_F(IcsRepeatingTasksTest, ATaskThatRepeatsFromItsDueDateMovesToTheNextDueDate)
{
    const QString path = copy(QStringLiteral("desktop/tasks-repeating.ics"), QStringLiteral("tasks.ics"));
    ASSERT_EQ(library.completeReminder("4471873815617926013", kNow), ReminderCompletion::completed);
    const QStringList blocks = todoBlocks(readAll(path));
    ASSERT_EQ(blocks.size(), 5);
    // Block 0 is the plants series, which this completion leaves alone. The bill has no COUNT, so
    // its rule stays the same and only the date moves.
    EXPECT_TRUE(blocks[1].contains("DUE;VALUE=DATE:20260228\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=-1\r\n"))
        << "the last day of the next month: " << blocks[1].toStdString();
    EXPECT_TRUE(blocks[1].contains("STATUS:NEEDS-ACTION\r\n"));
    EXPECT_TRUE(blocks[2].contains("DUE;VALUE=DATE:20260131\r\n") && blocks[2].contains("STATUS:COMPLETED\r\n"))
        << blocks[2].toStdString();
}

TEST_F(IcsRepeatingTasksTest, InACollectionOfOneTaskPerFileTheDoneOccurrenceIsAFileOfItsOwn)
{
    const QString path = copy(QStringLiteral("collection/d41d8cd9-8f00-4b20-9e98-0998ecf8427e.ics"),
                              QStringLiteral("phone/d41d8cd9-8f00-4b20-9e98-0998ecf8427e.ics"));
    ASSERT_EQ(library.completeReminder("d41d8cd9-8f00-4b20-9e98-0998ecf8427e", kNow), ReminderCompletion::completed);
    const QByteArray series = readAll(path);
    // The done occurrence must not be added here, since this collection keeps one task per file.
    EXPECT_EQ(todoBlocks(series).size(), 1);
    // Every other day from the 14th, the 16th left out: the 18th is next.
    EXPECT_TRUE(series.contains("DTSTART;VALUE=DATE:20260118\r\nDUE;VALUE=DATE:20260118\r\n")) << series.toStdString();
    // With the series file taken out of the listing, what remains must be the one new record.
    QStringList files = QDir(root() + "phone").entryList({"*.ics"}, QDir::Files);
    files.removeAll("d41d8cd9-8f00-4b20-9e98-0998ecf8427e.ics");
    ASSERT_EQ(files.size(), 1) << files.join(',').toStdString();
    const QString recordName = files[0];
    const QByteArray record = readAll(root() + "phone/" + recordName);
    EXPECT_TRUE(
        record.startsWith("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:+//IDN tasks.example//Phone Tasks 14.2//EN\r\n"))
        << record.toStdString();
    // chopped(4) drops ".ics", which leaves the UID the file is named after.
    EXPECT_TRUE(record.contains("UID:" + recordName.chopped(4).toUtf8() + "\r\n")) << "named after its UID";
    EXPECT_TRUE(record.contains("DTSTART;VALUE=DATE:20260114\r\n"));
    EXPECT_TRUE(record.contains("STATUS:COMPLETED\r\n"));
    EXPECT_TRUE(record.endsWith("END:VTODO\r\nEND:VCALENDAR\r\n"));
    EXPECT_EQ(titles(library.incompleteReminders()),
              (QStringList{"d41d8cd9-8f00-4b20-9e98-0998ecf8427e=Take the vitamins"}));
}

TEST(IcsTaskEditing, OccurrencesLeftBehindCountAgainstTheRule)
{
    const QByteArray text = "BEGIN:VCALENDAR\nBEGIN:VTODO\nUID:t\nDTSTART:20260105T090000Z\n"
                            "RRULE:FREQ=WEEKLY;COUNT=4\nEXDATE:20260112T090000Z\nEND:VTODO\nEND:VCALENDAR\n";
    const std::unique_ptr<ics::ParsedFile> parsed = ics::parseCalendar(text, {});
    ASSERT_EQ(parsed->openTodos.size(), 1u);
    // The rule yields 5, 12, 19 and 26 January, and EXDATE removes the 12th, so the step from the
    // 5th lands on the 19th.
    const std::optional<ics::TaskStep> step = ics::nextTaskStep(*parsed, parsed->openTodos[0]);
    ASSERT_TRUE(step && step->start);
    EXPECT_EQ(ics::icsValueOf(*step->start), "20260119T090000Z") << "the 12th is left out";
    // The 5th and the 12th are both passed. COUNT limits what the rule generates before exclusions
    // are applied, so the excluded date uses up one as well.
    EXPECT_EQ(step->passedOccurrences, (std::vector<int>{2}));
    ics::TaskMove move{ics::icsValueOf(*step->start), std::nullopt, step->passedOccurrences};
    const auto done = ics::withOccurrenceDone(text, "t", kNow, move, "R");
    ASSERT_TRUE(done);
    // 4 - 2 = 2, which leaves the 19th and the 26th. Subtracting only the completed occurrence
    // would give 3 and run the series a week too long, to 2 February.
    EXPECT_TRUE(done->text.contains("RRULE:FREQ=WEEKLY;COUNT=2\n")) << done->text.toStdString();

    // The last occurrence before the rule's end: nothing follows.
    const QByteArray ending = "BEGIN:VCALENDAR\nBEGIN:VTODO\nUID:t\nDTSTART:20260105T090000Z\n"
                              "RRULE:FREQ=DAILY;UNTIL=20260105T090000Z\nEND:VTODO\nEND:VCALENDAR\n";
    const std::unique_ptr<ics::ParsedFile> last = ics::parseCalendar(ending, {});
    ASSERT_EQ(last->openTodos.size(), 1u);
    // UNTIL is inclusive and equals the start, so the 5th is the only occurrence and there is no
    // next step.
    EXPECT_FALSE(ics::nextTaskStep(*last, last->openTodos[0]));
}

} // namespace
