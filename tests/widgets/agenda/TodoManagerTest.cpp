#include "AgendaFixture.h"

#include "platform/defaults/StoredRecords.h"
#include "widgets/agenda/TodoRowLabel.h"
#include "widgets/agenda/TodoSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

using namespace tessarine::widgets::agenda;
using tessarine::platform::Reminder;
using tessarine::platform::ReminderCompletion;

namespace {

// Completed items get "[x]" appended, so one string list checks order and tick state together.
QStringList titles(const QList<TodoItem>& items)
{
    QStringList out;
    for (const TodoItem& item : items)
        out << item.title + (item.isCompleted ? "[x]" : "");
    return out;
}

// The title is optional because a reminder without one and a reminder with an empty one are
// separate inputs; due date, all-day and repeat are left at their defaults for the caller to set.
Reminder reminder(const QString& id, std::optional<QString> title, std::optional<QDateTime> created = std::nullopt)
{
    return Reminder{id, std::move(title), std::move(created)};
}

class TodoManagerTest : public tessarine::widgets::agenda::testing::AgendaTest {
protected:
    void storeRaw(const QByteArray& json) { defaults->setData("tessarine_todos", json); }
    // Needs the key to exist, since the result is dereferenced unchecked. An expected size of 0
    // therefore also shows that an empty array was saved, not that the key was removed.
    QJsonArray stored() const { return QJsonDocument::fromJson(*defaults->data("tessarine_todos")).array(); }
    // Lets pending reads and completions finish. Expectations placed before this call see what the
    // manager does at once; those after it see the result of the re-read.
    void settle() { reminderSource.settle(); }
};

TEST_F(TodoManagerTest, AddingTrimsTheTitleAndStoresTheListInTheRecordForm)
{
    // Ten seconds past the start of 2001 in UTC, the moment createdAt is counted from, so the
    // stored value below must be exactly 10.0.
    clock.set(QDateTime(QDate(2001, 1, 1), QTime(0, 0, 10), Qt::UTC));
    QSignalSpy changed(&todos(), &TodoManager::localTodosChanged);
    todos().addTodo(" \n\t ");
    EXPECT_TRUE(todos().localTodos().isEmpty());
    EXPECT_FALSE(defaults->contains("tessarine_todos"));
    todos().addTodo("  Buy\n milk \n");
    ASSERT_EQ(todos().localTodos().size(), 1);
    const TodoItem item = todos().localTodos().first();
    EXPECT_EQ(item.title, "Buy\n milk");
    EXPECT_FALSE(item.isCompleted);
    EXPECT_FALSE(item.reminderId);
    EXPECT_EQ(changed.count(), 1);

    const QJsonObject record = stored().first().toObject();
    // QJsonObject returns its keys sorted, so this fixes the set of keys, not a writing order. A
    // local task has no reminderId, and the record then carries no key for it.
    EXPECT_EQ(record.keys(), (QStringList{"createdAt", "id", "isCompleted", "title"}));
    EXPECT_EQ(record["id"].toString(), tessarine::platform::uuidText(item.id));
    EXPECT_EQ(record["id"].toString(), record["id"].toString().toUpper());
    EXPECT_EQ(record["createdAt"].toDouble(), 10.0);
    EXPECT_EQ(record["isCompleted"], QJsonValue(false));
}

TEST_F(TodoManagerTest, ToggleMoveAndTheOrderAfterARelaunch)
{
    for (const char* title : {"one", "two", "three"}) {
        todos().addTodo(title);
        // The tasks need creation times a second apart, or the sort after the relaunch would have
        // no single right order.
        timers.advance(std::chrono::seconds(1));
    }
    // This copy stays un-ticked while the list changes. Toggling it twice ticks and then un-ticks
    // the task, so the manager finds the task by id and flips its own state instead of trusting
    // the copy's.
    const TodoItem two = todos().localTodos()[1];
    todos().toggleTodo(two);
    EXPECT_EQ(titles(todos().localTodos()), (QStringList{"one", "two[x]", "three"}));
    todos().toggleTodo(two);
    EXPECT_EQ(titles(todos().localTodos()), (QStringList{"one", "two", "three"}));

    TodoItem stale = two;
    // An id the list does not hold: toggling it must change no task and add none.
    stale.id = QUuid::createUuid();
    todos().toggleTodo(stale);
    EXPECT_EQ(titles(todos().localTodos()), (QStringList{"one", "two", "three"}));

    // The destination is an index in the list as it was before the move. Index 2 is the place
    // before "three"; "two" stays ahead of it, and the moved "one" and "three" follow in their old
    // order.
    todos().moveTodos({0, 2}, 2);
    EXPECT_EQ(titles(todos().localTodos()), (QStringList{"two", "one", "three"}));
    todos().moveTodos({2}, 0);
    EXPECT_EQ(titles(todos().localTodos()), (QStringList{"three", "two", "one"}));
    EXPECT_EQ(stored().at(0).toObject()["title"].toString(), "three") << "a move is saved";

    relaunch();
    EXPECT_EQ(titles(todos().localTodos()), (QStringList{"one", "two", "three"})) << "sorted by creation again";
    EXPECT_EQ(stored().at(0).toObject()["title"].toString(), "one") << "and saved sorted at once";
}

TEST_F(TodoManagerTest, EveryAssignmentSavesButOnlyARealChangeNotifies)
{
    todos().addTodo("a");
    QSignalSpy changed(&todos(), &TodoManager::localTodosChanged);
    // With the key removed, its return after an assignment of the very same list proves that the
    // save happened although no signal was sent.
    defaults->remove("tessarine_todos");
    todos().setLocalTodos(todos().localTodos());
    EXPECT_TRUE(defaults->contains("tessarine_todos"));
    EXPECT_EQ(changed.count(), 0);
    todos().modifyLocalTodos([](QList<TodoItem>& list) { list.clear(); });
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(stored().size(), 0);
}

TEST_F(TodoManagerTest, AStoredListThatDoesNotDecodeIsShownEmptyAndKeptAside)
{
    const char* id = "\"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0\"";
    const QByteArray good = QByteArray("[{\"id\":") + id + ",\"title\":\"kept\",\"isCompleted\":true,\"createdAt\":5}]";
    // The same record as the good one but without isCompleted, which the decoder requires; nothing
    // is filled in with a default.
    const QByteArray missingKey = QByteArray("[{\"id\":") + id + ",\"title\":\"x\",\"createdAt\":5}]";
    storeRaw(missingKey);
    EXPECT_TRUE(todos().localTodos().isEmpty());
    EXPECT_EQ(*defaults->data("tessarine_todos"), missingKey) << "nothing is written at start";
    EXPECT_FALSE(defaults->contains("tessarine_todos.unreadable"));

    // The first save is the moment the old bytes would be lost, so they are copied to the
    // ".unreadable" key then, unchanged, and not at load.
    todos().addTodo("new");
    EXPECT_EQ(*defaults->data("tessarine_todos.unreadable"), missingKey);
    EXPECT_EQ(stored().size(), 1);

    relaunch();
    storeRaw(good);
    ASSERT_EQ(todos().localTodos().size(), 1);
    EXPECT_TRUE(todos().localTodos().first().isCompleted);
    EXPECT_EQ(todos().localTodos().first().createdAt, tessarine::platform::dateFromReferenceSeconds(5));
}

TEST_F(TodoManagerTest, VisibleTasksPutTheUsersTasksFirstAndHonourTheCount)
{
    todoSettings::useReminders.set(settings(), true);
    // The creation dates are out of step with the list: sorted by them the order is R2, R3, R1.
    // Local tasks follow, and as the count is not set yet, five rows show and l3 is cut off.
    reminderSource.reminders = QList<Reminder>{reminder("r1", "R1", QDateTime(QDate(2026, 1, 3), QTime(9, 0))),
                                               reminder("r2", "R2", QDateTime(QDate(2026, 1, 1), QTime(9, 0))),
                                               reminder("r3", "R3", QDateTime(QDate(2026, 1, 2), QTime(9, 0)))};
    for (const char* title : {"l1", "l2", "l3"})
        todos().addTodo(title);
    settle();
    EXPECT_EQ(titles(todos().visibleTodos()), (QStringList{"R2", "R3", "R1", "l1", "l2"}));

    const struct {
        qint64 count;
        qsizetype visible;
    } counts[] = {{1, 1}, {0, 1}, {-4, 1}, {20, 6}, {21, 6}};
    // Three reminders and three local tasks make six. Counts below 1 still show one row, while 20
    // and 21 exceed what there is and show all six.
    for (const auto& c : counts) {
        todoSettings::count.set(settings(), c.count);
        EXPECT_EQ(todos().visibleTodos().size(), c.visible) << c.count;
    }

    todoSettings::useReminders.set(settings(), false);
    // No settle() follows on purpose: with the setting off the list must be empty as soon as this
    // call returns.
    todos().refreshReminders();
    EXPECT_TRUE(todos().reminderTodos().isEmpty()) << "emptied at once, without asking the source";
    EXPECT_EQ(titles(todos().visibleTodos()), (QStringList{"l1", "l2", "l3"}));
}

TEST_F(TodoManagerTest, TheUsersTasksAreReadEverySixtySecondsWhileTheSettingIsOn)
{
    // Called for its effect: it brings the manager up, and with it the repeating read. The setting
    // is still off, so the first pass fetches nothing.
    todos();
    settle();
    EXPECT_EQ(reminderSource.fetches, 0) << "off: nothing is read";
    todoSettings::useReminders.set(settings(), true);
    reminderSource.reminders = QList<Reminder>{reminder("r1", "R1")};
    // Turning the setting on does not itself start a read; the running loop notices it at its next
    // pass. At 59 seconds there is no fetch, at 60 the first, and 120 seconds later two more,
    // three in all.
    timers.advance(std::chrono::seconds(59));
    settle();
    EXPECT_EQ(reminderSource.fetches, 0);
    timers.advance(std::chrono::seconds(1));
    settle();
    EXPECT_EQ(reminderSource.fetches, 1);
    EXPECT_EQ(titles(todos().reminderTodos()), QStringList{"R1"});
    timers.advance(std::chrono::seconds(120));
    settle();
    EXPECT_EQ(reminderSource.fetches, 3);

    todoSettings::useReminders.set(settings(), false);
    timers.advance(std::chrono::seconds(60));
    settle();
    EXPECT_EQ(reminderSource.fetches, 3);
    EXPECT_TRUE(todos().reminderTodos().isEmpty()) << "the loop empties them within a minute";
}

TEST_F(TodoManagerTest, TickingATaskOfTheUsersListCompletesItThereAndReadsAgain)
{
    todoSettings::useReminders.set(settings(), true);
    reminderSource.reminders = QList<Reminder>{reminder("r1", "R1"), reminder("r2", "R2")};
    todos();
    settle();
    ASSERT_EQ(todos().reminderTodos().size(), 2);
    const TodoItem first = todos().reminderTodos().first();
    EXPECT_EQ(first.reminderId, QStringLiteral("r1"));

    // The reminderId sends this tick to the reminder source; the local list must stay untouched.
    todos().toggleTodo(first);
    EXPECT_EQ(titles(todos().reminderTodos()), (QStringList{"R1[x]", "R2"})) << "ticked at once";
    EXPECT_TRUE(todos().localTodos().isEmpty());
    settle();
    EXPECT_EQ(reminderSource.completionRequests, QStringList{"r1"});
    EXPECT_EQ(titles(todos().reminderTodos()), QStringList{"R2"}) << "gone after the re-read";

    // A failed write leaves the task open: the re-read shows it un-ticked.
    reminderSource.completionResults["r2"] = ReminderCompletion::saveFailed;
    todos().toggleTodo(todos().reminderTodos().first());
    EXPECT_EQ(titles(todos().reminderTodos()), QStringList{"R2[x]"});
    settle();
    EXPECT_EQ(titles(todos().reminderTodos()), QStringList{"R2"});

    // A stale copy is sent each time; twice while the first is on its way, once.
    const TodoItem r2 = todos().reminderTodos().first();
    todos().toggleTodo(r2);
    todos().toggleTodo(r2);
    // An item that is in neither list but names a reminder. Its request still goes out, so the
    // reminderId alone decides where a tick is sent, not whether the row is currently shown.
    TodoItem gone = r2;
    gone.id = QUuid::createUuid();
    gone.reminderId = QStringLiteral("deleted");
    todos().toggleTodo(gone);
    settle();
    // One "r1", one "r2" for the failed write, one "r2" for the two quick ticks that follow, then
    // "deleted".
    EXPECT_EQ(reminderSource.completionRequests, (QStringList{"r1", "r2", "r2", "deleted"}));
}

// A repeating task ticked here comes back as its next occurrence: the row stays ticked, as done, and
// names the next one, until that day comes; a tick on that row sends nothing. A task that was not
// ticked here, or whose completion failed, shows as it is listed.
TEST_F(TodoManagerTest, ATickedRepeatingTaskShowsDoneWithItsNextOccurrenceUntilThatDay)
{
    clock.set(QDateTime(QDate(2026, 1, 19), QTime(8, 0)));
    todoSettings::useReminders.set(settings(), true);
    Reminder daily = reminder("daily", "Water the plants");
    daily.dueDate = QDateTime(QDate(2026, 1, 19), QTime(9, 0));
    daily.repeats = true;
    Reminder weekly = reminder("weekly", "Backups");
    weekly.dueDate = QDateTime(QDate(2026, 1, 19), QTime(0, 0));
    weekly.allDay = true;
    weekly.repeats = true;
    reminderSource.reminders = QList<Reminder>{daily, weekly};
    // The weekly task's completion fails while the daily one's succeeds, so one run compares a row
    // that must be marked done with one that must open again.
    reminderSource.completionResults["weekly"] = ReminderCompletion::saveFailed;
    todos();
    settle();
    ASSERT_EQ(todos().reminderTodos().size(), 2);
    EXPECT_TRUE(todos().reminderTodos()[0].repeats);
    EXPECT_EQ(todos().reminderTodos()[0].due, daily.dueDate);
    EXPECT_TRUE(todos().reminderTodos()[1].allDay);

    todos().toggleTodo(todos().reminderTodos()[0]);
    todos().toggleTodo(todos().reminderTodos()[1]);
    settle();
    const TodoItem done = todos().reminderTodos()[0];
    EXPECT_TRUE(done.isCompleted && done.occurrenceDone) << "the series moved on; the row shows the one done";
    // Once the row is marked done, its due field holds the next occurrence, 20 January at 09:00,
    // and no longer the one that was ticked.
    EXPECT_EQ(done.due, QDateTime(QDate(2026, 1, 20), QTime(9, 0))) << "and when the next is";
    EXPECT_FALSE(todos().reminderTodos()[1].isCompleted) << "its completion failed: still open";
    EXPECT_FALSE(todos().reminderTodos()[1].occurrenceDone);

    // Read again through the day: still done. A tick on it sends nothing.
    todos().refreshReminders();
    settle();
    EXPECT_TRUE(todos().reminderTodos()[0].occurrenceDone);
    todos().toggleTodo(todos().reminderTodos()[0]);
    settle();
    EXPECT_EQ(reminderSource.completionRequests, (QStringList{"daily", "weekly"}));

    // The next occurrence's day: open again, to be ticked.
    clock.set(QDateTime(QDate(2026, 1, 20), QTime(0, 5)));
    todos().refreshReminders();
    settle();
    EXPECT_FALSE(todos().reminderTodos()[0].isCompleted);
    EXPECT_FALSE(todos().reminderTodos()[0].occurrenceDone);
    // A second read after the row has opened shows that the mark was dropped, and not merely
    // hidden for one read.
    todos().refreshReminders();
    settle();
    EXPECT_FALSE(todos().reminderTodos()[0].isCompleted) << "the mark does not come back";
}

// A daily task last done days ago moves on one occurrence a tick, to one that is due already: the row
// still stays ticked, says the next one is overdue and when, and holds for the rest of the day; a
// second tick, before the first is read back or after, completes nothing more.
TEST_F(TodoManagerTest, ATickOnAnOverdueRepeatingTaskIsSeenAndSaysTheNextIsOverdue)
{
    clock.set(QDateTime(QDate(2026, 1, 19), QTime(10, 0)));
    todoSettings::useReminders.set(settings(), true);
    Reminder daily = reminder("daily", "Stretch");
    daily.dueDate = QDateTime(QDate(2026, 1, 14), QTime(9, 0));
    daily.repeats = true;
    reminderSource.reminders = QList<Reminder>{daily};
    todos();
    settle();
    ASSERT_EQ(todos().reminderTodos().size(), 1);

    // The first tick uses the open row, the second the row as it stands afterwards, already ticked
    // with its completion still on its way. Un-ticking is not possible there, and no second
    // request may go out.
    const TodoItem open = todos().reminderTodos()[0];
    todos().toggleTodo(open);
    todos().toggleTodo(todos().reminderTodos()[0]);
    settle();
    ASSERT_EQ(todos().reminderTodos().size(), 1);
    const TodoItem done = todos().reminderTodos()[0];
    EXPECT_TRUE(done.isCompleted && done.occurrenceDone) << "the tick shows";
    // The series moves from 14 to 15 January, not to the first date after today, the 19th. That
    // leaves the next occurrence four days overdue.
    EXPECT_EQ(done.due, QDateTime(QDate(2026, 1, 15), QTime(9, 0))) << "one occurrence on, as the series' rule has it";
    EXPECT_TRUE(done.nextOccurrenceOverdue);
    EXPECT_EQ(doneOccurrenceCaption(done), QStringLiteral("Done \u00b7 next Thu 15 Jan, 09:00, overdue"));
    EXPECT_EQ(reminderSource.completionRequests, QStringList{"daily"}) << "a second tick in flight sends nothing";

    // Read again through the day: still ticked, and a tick on it sends nothing.
    clock.set(QDateTime(QDate(2026, 1, 19), QTime(23, 30)));
    todos().refreshReminders();
    settle();
    EXPECT_TRUE(todos().reminderTodos()[0].occurrenceDone);
    todos().toggleTodo(todos().reminderTodos()[0]);
    settle();
    EXPECT_EQ(reminderSource.completionRequests, QStringList{"daily"});

    // The next day it is open again, to be ticked once more.
    clock.set(QDateTime(QDate(2026, 1, 20), QTime(0, 5)));
    todos().refreshReminders();
    settle();
    EXPECT_FALSE(todos().reminderTodos()[0].isCompleted);
    EXPECT_FALSE(todos().reminderTodos()[0].occurrenceDone);
    // The second day's tick moves the series one more step, from 15 to 16 January, which is again
    // overdue and again marked done.
    todos().toggleTodo(todos().reminderTodos()[0]);
    settle();
    EXPECT_EQ(todos().reminderTodos()[0].due, QDateTime(QDate(2026, 1, 16), QTime(9, 0)));
    EXPECT_TRUE(todos().reminderTodos()[0].occurrenceDone);
}

// A tick on a repeating task outlives a restart of the program: the row is still ticked, as done,
// until the day it would open again anyway, whether the next occurrence is due later or overdue.
TEST_F(TodoManagerTest, ATickOnARepeatingTaskIsKeptAcrossARestart)
{
    SCOPED_TRACE("kept over a restart: TodoManager::toggleTodo");
    struct Case {
        const char* name;
        QDateTime due;
        QDateTime nextDue;
        bool nextOverdue;
    };
    // At 10:00 on 19 January, a next occurrence on the 20th is still to come and one on the 15th
    // has passed. Both marks end on the 20th: the first because the occurrence's day arrives, the
    // second because the day of the tick is over.
    const QList<Case> cases{
        {"due today", QDateTime(QDate(2026, 1, 19), QTime(9, 0)), QDateTime(QDate(2026, 1, 20), QTime(9, 0)), false},
        {"overdue for days", QDateTime(QDate(2026, 1, 14), QTime(9, 0)), QDateTime(QDate(2026, 1, 15), QTime(9, 0)),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases run in one test over the same defaults. The kept marks are removed before the
        // relaunch so that the new manager cannot load one from the case before.
        defaults->remove(QString::fromLatin1(TodoManager::kDoneOccurrencesKey));
        relaunch();
        clock.set(QDateTime(QDate(2026, 1, 19), QTime(10, 0)));
        todoSettings::useReminders.set(settings(), true);
        Reminder daily = reminder("daily", "Stretch");
        daily.dueDate = c.due;
        daily.repeats = true;
        reminderSource.reminders = QList<Reminder>{daily};
        // The source outlives the relaunch, so its record of requests must be emptied for the
        // count of each case to start at zero.
        reminderSource.completionRequests.clear();
        todos();
        settle();
        ASSERT_EQ(todos().reminderTodos().size(), 1);
        todos().toggleTodo(todos().reminderTodos()[0]);
        settle();
        ASSERT_TRUE(todos().reminderTodos()[0].occurrenceDone);

        relaunch();
        todoSettings::useReminders.set(settings(), true);
        todos();
        settle();
        ASSERT_EQ(todos().reminderTodos().size(), 1);
        const TodoItem after = todos().reminderTodos()[0];
        EXPECT_TRUE(after.isCompleted && after.occurrenceDone) << "the tick is still shown";
        EXPECT_EQ(after.due, c.nextDue);
        EXPECT_EQ(after.nextOccurrenceOverdue, c.nextOverdue);
        // The request list still holds the "daily" sent before the restart; a mark lost in between
        // would add a second one here.
        todos().toggleTodo(after);
        settle();
        EXPECT_EQ(reminderSource.completionRequests, QStringList{"daily"}) << "nothing more is completed";

        // The day it opens again, the kept tick goes too.
        clock.set(QDateTime(QDate(2026, 1, 20), QTime(0, 5)));
        todos().refreshReminders();
        settle();
        // Another restart after the row opened, to show that the mark left the stored defaults as
        // well as memory. The key itself is removed instead of being kept with an empty value.
        relaunch();
        todoSettings::useReminders.set(settings(), true);
        todos();
        settle();
        EXPECT_FALSE(todos().reminderTodos()[0].occurrenceDone);
        EXPECT_FALSE(defaults->contains(QString::fromLatin1(TodoManager::kDoneOccurrencesKey)));
    }
}

// A task ticked twice while its completion is on its way is completed once, whoever asks.
TEST_F(TodoManagerTest, ACompletionAskedForTwiceWhileItRunsIsSentOnce)
{
    SCOPED_TRACE("fired twice: RemindersManager::completeReminder");
    reminderSource.reminders = QList<Reminder>{reminder("r1", "R1")};
    QObject context;
    int first = 0;
    int second = 0;
    reminders().completeReminder(QStringLiteral("r1"), &context, [&] { ++first; });
    reminders().completeReminder(QStringLiteral("r1"), &context, [&] { ++second; });
    // Checked before settle(): the second caller's callback runs inside its own call and does not
    // wait for the first completion. The first callback comes once the request has finished.
    EXPECT_EQ(second, 1) << "turned away at once";
    settle();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(reminderSource.completionRequests, QStringList{"r1"});
}

TEST_F(TodoManagerTest, TheUsersTasksBecomeItems)
{
    todoSettings::useReminders.set(settings(), true);
    const QString uuid = "7C0A9E1B-2D3F-4A5B-8C6D-0E1F2A3B4C5D";
    const QDateTime same(QDate(2026, 1, 2), QTime(9, 0));
    // Seven reminders give five items. The ones with no title or an empty one are dropped, but two
    // spaces count as a title and are kept untrimmed. Equal creation times keep the source's
    // order, and the undated one comes last.
    reminderSource.reminders = QList<Reminder>{
        reminder("later", "Later", same.addDays(1)),
        reminder("b-same", "B same", same),
        reminder("no-title", std::nullopt, same),
        reminder("empty", "", same),
        reminder("spaces", "  ", same),
        reminder(uuid, "With uuid", same),
        reminder("no-date", "No date"),
    };
    todos();
    settle();
    EXPECT_EQ(titles(todos().reminderTodos()), (QStringList{"B same", "  ", "With uuid", "Later", "No date"}));
    const QList<TodoItem> first = todos().reminderTodos();
    // An identifier that is itself a UUID becomes the item's id directly.
    EXPECT_EQ(first[2].id, QUuid::fromString(uuid));
    EXPECT_EQ(first.last().createdAt, clock.now());
    for (const TodoItem& item : first)
        EXPECT_FALSE(item.isCompleted);

    // Read again a minute later with nothing new: the same items, so nothing is reported changed (an
    // identifier that is no UUID keeps its id, a task without a date the time it was first read).
    QSignalSpy changed(&todos(), &TodoManager::reminderTodosChanged);
    // The clock has to move here: an undated task stamped anew on each read would differ by 60
    // seconds and be reported as a change.
    clock.advanceSeconds(60);
    todos().refreshReminders();
    settle();
    EXPECT_EQ(todos().reminderTodos(), first);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(todos().reminderTodos()[2].id, first[2].id);
    // A new task without a date is read at its own first time and comes after the others.
    reminderSource.reminders->append(reminder("no-date-2", "Newer"));
    todos().refreshReminders();
    settle();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(todos().reminderTodos().last().title, QStringLiteral("Newer"));
    EXPECT_EQ(todos().reminderTodos().last().createdAt, clock.now());
    // The older undated task keeps its first-read time although the list around it has grown,
    // which is what holds it ahead of "Newer".
    EXPECT_EQ(todos().reminderTodos()[4].createdAt, first.last().createdAt);

    // Access refused, or a fetch that hands over no list: empty.
    reminderSource.grantAccess = false;
    todos().refreshReminders();
    settle();
    EXPECT_TRUE(todos().reminderTodos().isEmpty());
    reminderSource.grantAccess = true;
    // Leaves the optional without a value, which is a fetch that returned no list and not one that
    // returned an empty list. Access is granted again first so that the refusal is not what
    // empties the result.
    reminderSource.reminders.reset();
    todos().refreshReminders();
    settle();
    EXPECT_TRUE(todos().reminderTodos().isEmpty());
}

} // namespace
