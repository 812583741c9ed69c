#include "platform/calendar/IcsCalendarLibrary.h"
#include "platform/calendar/IcsTaskEditing.h"

#include "support/LocalZoneGuard.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace tessarine::platform;
using tessarine::testing::LocalZoneGuard;
using tessarine::testing::TempHome;

namespace {

const QDateTime kNow(QDate(2026, 1, 15), QTime(14, 30, 5), Qt::UTC);
const QString kMilk = QStringLiteral("7C0A9E1B-2D3F-4A5B-8C6D-0E1F2A3B4C5D");

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

QStringList titles(const QList<Reminder>& reminders)
{
    QStringList out;
    for (const Reminder& r : reminders)
        out << r.calendarItemIdentifier + "=" + r.title.value_or("(none)");
    return out;
}

class IcsRemindersTest : public ::testing::Test {
protected:
    IcsRemindersTest()
    {
        QDir().mkpath(folder());
        QFile::copy(QStringLiteral(TESSARINE_TEST_DATA_DIR "/calendar/tasks.ics"), path());
        QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    }

    QString folder() const { return home.dataHome() + "/evolution/tasks/system"; }
    QString path() const { return folder() + "/tasks.ics"; }

    LocalZoneGuard zone;
    TempHome home;
    IcsCalendarLibrary library{defaultCalendarRoots()};
};

} // namespace

TEST_F(IcsRemindersTest, OnlyOpenTasksWithAnIdentifierAreListed)
{
    const QList<Reminder> open = library.incompleteReminders();
    EXPECT_EQ(titles(open), (QStringList{
                                kMilk + "=Buy milk",
                                "empty-title@example.com=(none)",
                                "task-six@example.com=A task whose title is long enough that the writer folded it over two lines",
                            }));
    ASSERT_FALSE(open.isEmpty());
    EXPECT_EQ(open.first().creationDate, QDateTime(QDate(2026, 1, 10), QTime(10, 0), Qt::UTC));
}

TEST_F(IcsRemindersTest, CompletingMarksThatTaskAloneAndKeepsEveryOtherByte)
{
    const QByteArray before = readAll(path());
    ASSERT_EQ(library.completeReminder(kMilk, kNow), ReminderCompletion::completed);
    const QByteArray after = readAll(path());

    QByteArray expected = before;
    expected.replace("LAST-MODIFIED:20260110T100000Z\r\n", "");
    expected.replace("STATUS:NEEDS-ACTION\r\n", "");
    expected.replace("BEGIN:VTODO\r\nUID:7C0A",
                     "BEGIN:VTODO\r\nSTATUS:COMPLETED\r\nCOMPLETED:20260115T143005Z\r\n"
                     "LAST-MODIFIED:20260115T143005Z\r\nUID:7C0A");
    EXPECT_EQ(after, expected);
    const QFile::Permissions modeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                        | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                                        | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(path()) & modeBits, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup)
        << "the file keeps its mode";
    EXPECT_EQ(titles(library.incompleteReminders()).size(), 2);
    EXPECT_FALSE(QDir(folder()).entryList(QDir::Files).join(',').contains(".ics.")) << "no temporary file left";
}

TEST_F(IcsRemindersTest, AnEditAnotherProgramMadeAfterOurReadIsKept)
{
    ASSERT_EQ(library.incompleteReminders().size(), 3);
    // Another program adds a task and renames one after we listed them.
    QByteArray edited = readAll(path());
    edited.replace("SUMMARY:Already done", "SUMMARY:Renamed elsewhere");
    edited.replace("END:VCALENDAR", "BEGIN:VTODO\r\nUID:added-later@example.com\r\nSUMMARY:Added later\r\nEND:VTODO\r\nEND:VCALENDAR");
    writeAll(path(), edited);

    ASSERT_EQ(library.completeReminder("task-six@example.com", kNow), ReminderCompletion::completed);
    const QByteArray after = readAll(path());
    EXPECT_TRUE(after.contains("SUMMARY:Renamed elsewhere"));
    EXPECT_TRUE(after.contains("UID:added-later@example.com"));
    EXPECT_TRUE(after.contains("X-OTHER-APP:keep me"));
    EXPECT_EQ(titles(library.incompleteReminders()),
              (QStringList{kMilk + "=Buy milk", "empty-title@example.com=(none)", "added-later@example.com=Added later"}));
}

TEST_F(IcsRemindersTest, ATaskThatIsGoneOrAFileThatCannotBeReplacedChangesNothing)
{
    EXPECT_EQ(library.completeReminder("nobody@example.com", kNow), ReminderCompletion::notFound);

    // Deleted by another program after it was listed.
    ASSERT_EQ(library.incompleteReminders().size(), 3);
    QByteArray edited = readAll(path());
    edited.replace("UID:task-six@example.com", "UID:task-seven@example.com");
    writeAll(path(), edited);
    EXPECT_EQ(library.completeReminder("task-six@example.com", kNow), ReminderCompletion::notFound);

    // A name so long that no temporary copy fits beside it: the write fails even for root.
    const QString longPath = folder() + u'/' + QString(248, u'x') + ".ics";
    ASSERT_TRUE(QFile::rename(path(), longPath));
    const QByteArray before = readAll(longPath);
    EXPECT_EQ(library.completeReminder(kMilk, kNow), ReminderCompletion::saveFailed);
    EXPECT_EQ(readAll(longPath), before);
    EXPECT_EQ(library.incompleteReminders().size(), 3) << "the task stays open";
}

TEST(IcsTaskEditing, ReplacesOnlyTheTasksOwnLines)
{
    const QDateTime when(QDate(2026, 2, 1), QTime(8, 0), Qt::UTC);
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
