/*
 * Exercises the habit list and its tick marks, together with the free functions that filter, order
 * and size what the views show. Where a test needs stored values it writes them to the preferences
 * first and builds the manager afterwards, because the manager reads both keys as it starts. The
 * checks then compare the state in memory with the bytes written back. Today is 5 March 2026 on
 * the fixture's clock, and the fake queue moves time on for the two-second strip deadlines, so
 * nothing here waits in real time.
 */
#include "TrackersFixture.h"

#include "platform/defaults/FilePreferencesStorage.h"
#include "support/FakeTimerQueue.h"
#include "support/TempHome.h"
#include "widgets/trackers/HabitManager.h"
#include "widgets/trackers/TrackerTime.h"
#include "widgets/trackers/TrackersSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

using namespace std::chrono_literals;

namespace tessarine::widgets::trackers::testing {
namespace {

// Fixed ids let the tests write stored JSON by hand. They compare by value, so an id stored in
// lower case still equals its constant.
const QUuid kA = QUuid::fromString(QStringLiteral("11111111-AAAA-4AAA-8AAA-AAAAAAAAAAAA"));
const QUuid kB = QUuid::fromString(QStringLiteral("22222222-BBBB-4BBB-8BBB-BBBBBBBBBBBB"));
const QUuid kC = QUuid::fromString(QStringLiteral("33333333-CCCC-4CCC-8CCC-CCCCCCCCCCCC"));

// The queue is built on the clock of the base fixture, which exists before this class's members
// do. Managers are locals of the tests, so they are gone before the queue they schedule on.
class HabitManagerTest : public TrackersTest {
protected:
    // Anything the manager should find at its start has to be in the preferences before this call.
    std::unique_ptr<HabitManager> make()
    {
        return std::make_unique<HabitManager>(*defaults, store, clock, queue.scheduler());
    }
    // Three habits A, B, C stored before the manager starts.
    std::unique_ptr<HabitManager> makeWithABC()
    {
        // Only the habits key is written, so a test may store completions first and still start
        // from A, B and C.
        defaults->setData(HabitManager::habitsKey, encodeHabits({{kA, QStringLiteral("A"), QStringLiteral("drop.fill")},
                                                                 {kB, QStringLiteral("B"), QStringLiteral("circle")},
                                                                 {kC, QStringLiteral("C"), QStringLiteral("circle")}}));
        return make();
    }
    static QStringList names(const QList<Habit>& habits)
    {
        QStringList list;
        for (const Habit& habit : habits)
            list.append(habit.name);
        return list;
    }
    QJsonObject storedCompletions() const
    {
        // A missing key reads as an empty object. A check that an id is absent therefore also
        // passes when nothing is stored at all.
        return QJsonDocument::fromJson(defaults->data(HabitManager::completionsKey).value_or(QByteArray())).object();
    }

    tessarine::testing::FakeTimerQueue queue{clock};
};

TEST_F(HabitManagerTest, FirstStartStoresTheDefaultsButNotTheCompletions)
{
    auto manager = make();
    EXPECT_EQ(names(manager->habits()), (QStringList{"Drink water", "Stand", "Stretch"}));
    // The defaults are written at the first start itself, without any edit, so their ids stay the
    // same from then on.
    const QJsonArray stored = QJsonDocument::fromJson(*defaults->data(HabitManager::habitsKey)).array();
    ASSERT_EQ(stored.size(), 3);
    const QJsonObject first = stored.at(0).toObject();
    // A QJsonObject gives its keys in sorted order, so this compares the set of members, not the
    // order they were written in.
    EXPECT_EQ(first.keys(), (QStringList{"icon", "id", "name"}));
    EXPECT_EQ(first.value("id").toString(), first.value("id").toString().toUpper());
    // 32 hex digits and 4 hyphens make 36; the braces QUuid writes by default would make it 38.
    EXPECT_EQ(first.value("id").toString().size(), 36);
    EXPECT_FALSE(defaults->contains(HabitManager::completionsKey));

    // Deleting every habit stores the empty list; the next start brings new defaults.
    for (const Habit& habit : manager->habits())
        manager->deleteHabit(habit.id);
    // An empty list is stored as a value, not as a missing key, yet the next start treats both
    // alike and makes defaults with fresh ids.
    EXPECT_EQ(defaults->data(HabitManager::habitsKey), QByteArray("[]"));
    const QUuid firstId = QUuid::fromString(first.value("id").toString());
    auto again = make();
    ASSERT_EQ(again->habits().size(), 3);
    EXPECT_NE(again->habits().first().id, firstId);
}

TEST_F(HabitManagerTest, StoredValuesRoundTripThroughAPreferencesFileAcrossARestart)
{
    tessarine::testing::TempHome home;
    const QString file = home.file(QStringLiteral("prefs/preferences.json"));
    // Slashes escaped as another coder writes them, and a lower-case id.
    const QByteArray habits =
        R"([{"id":"11111111-aaaa-4aaa-8aaa-aaaaaaaaaaaa","name":"Read \/ write","icon":"book.fill","extra":1}])";
    {
        // The inner scope ends the first manager and its preferences before the file is opened
        // again, as a restart would.
        platform::UserDefaults first(std::make_unique<platform::FilePreferencesStorage>(file));
        first.setData(HabitManager::habitsKey, habits);
        first.setData(HabitManager::completionsKey, R"({"11111111-aaaa-4aaa-8aaa-aaaaaaaaaaaa":["2026-03-04"]})");
        HabitManager manager(first, store, clock, queue.scheduler());
        ASSERT_EQ(manager.habits().size(), 1);
        EXPECT_EQ(manager.habits().first().name, QStringLiteral("Read / write"));
        manager.toggleHabitToday(manager.habits().first());
        // The flush puts the values in the file; the second preferences object has no other way to
        // see them.
        ASSERT_TRUE(first.flush());
    }
    platform::UserDefaults second(std::make_unique<platform::FilePreferencesStorage>(file));
    HabitManager manager(second, store, clock, queue.scheduler());
    ASSERT_EQ(manager.habits().size(), 1);
    EXPECT_EQ(manager.habits().first().id, kA);
    EXPECT_EQ(manager.completions().value(kA), (QStringList{"2026-03-04", "2026-03-05"}));
    // No habit was edited, yet the list is now in the manager's own form: members sorted, the id
    // in upper case, the slash unescaped and the unknown "extra" member dropped.
    EXPECT_EQ(
        *second.data(HabitManager::habitsKey),
        QByteArray(R"([{"icon":"book.fill","id":"11111111-AAAA-4AAA-8AAA-AAAAAAAAAAAA","name":"Read / write"}])"));
    EXPECT_EQ(*second.data(HabitManager::completionsKey),
              QByteArray(R"({"11111111-AAAA-4AAA-8AAA-AAAAAAAAAAAA":["2026-03-04","2026-03-05"]})"));
}

TEST_F(HabitManagerTest, CompletionKeysAreParsedAndMerged)
{
    // Two spellings of A's id and one key that is no id. The JSON object hands out the upper-case
    // key first, which gives 2 and 3 March; the lower-case one then adds only 1 March, as 2 March
    // is already there.
    defaults->setData(HabitManager::completionsKey,
                      R"({"11111111-aaaa-4aaa-8aaa-aaaaaaaaaaaa":["2026-03-01","2026-03-02"],
                          "11111111-AAAA-4AAA-8AAA-AAAAAAAAAAAA":["2026-03-02","2026-03-03"],
                          "not-a-uuid":["2026-03-01"]})");
    auto manager = makeWithABC();
    EXPECT_EQ(manager->completions().size(), 1);
    EXPECT_EQ(manager->completions().value(kA), (QStringList{"2026-03-02", "2026-03-03", "2026-03-01"}));
    // The merged form is already written back by the start, with one upper-case key and the
    // unreadable key gone.
    EXPECT_EQ(storedCompletions().keys(), QStringList{"11111111-AAAA-4AAA-8AAA-AAAAAAAAAAAA"});
}

TEST_F(HabitManagerTest, UnreadableValuesAreKeptAsideAndNeverOverwrittenAtStart)
{
    // The values are variants because the last case stores things that are not bytes at all.
    struct Case {
        const char* name;
        QVariant habits;
        QVariant completions;
    };
    // Each case damages both keys: text that is no JSON, valid JSON of the wrong shape (a habit
    // without an icon, a number where a day belongs), and a value of the wrong type.
    const Case cases[] = {
        {"broken JSON", QByteArray("[{\"id\":"), QByteArray("{\"x\":")},
        {"a missing member", QByteArray(R"([{"id":"11111111-AAAA-4AAA-8AAA-AAAAAAAAAAAA","name":"A"}])"),
         QByteArray(R"({"11111111-AAAA-4AAA-8AAA-AAAAAAAAAAAA":[1]})")},
        {"not data", QStringLiteral("text"), qint64(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store keeps reading these preferences: the case starts from them emptied, not replaced.
        for (const QString& key : {HabitManager::habitsKey, HabitManager::completionsKey})
            for (const QString& stored : {key, key + ".unreadable"})
                defaults->remove(stored);
        defaults->setObject(HabitManager::habitsKey, c.habits);
        defaults->setObject(HabitManager::completionsKey, c.completions);
        HabitManager manager(*defaults, store, clock, queue.scheduler());
        EXPECT_EQ(names(manager.habits()), (QStringList{"Drink water", "Stand", "Stretch"}));
        // The defaults exist in memory only. Until the user changes something, the stored values
        // stay as found and no copy is made.
        EXPECT_EQ(defaults->object(HabitManager::habitsKey), c.habits);
        EXPECT_EQ(defaults->object(HabitManager::completionsKey), c.completions);
        EXPECT_FALSE(defaults->contains(HabitManager::habitsKey + ".unreadable"));

        // The first write to each key is what moves the old value aside: the tick for the
        // completions, the added habit for the list.
        manager.toggleHabitToday(manager.habits().first());
        manager.addHabit(QStringLiteral("Walk"), QStringLiteral("figure.walk"));
        // By the second addition the stored list is readable, and it must not replace the copy of
        // the unreadable one.
        manager.addHabit(QStringLiteral("Run"), QStringLiteral("figure.run"));
        EXPECT_EQ(defaults->object(HabitManager::habitsKey + ".unreadable"), c.habits);
        EXPECT_EQ(defaults->object(HabitManager::completionsKey + ".unreadable"), c.completions);
        // Three defaults and the two added habits.
        EXPECT_EQ(decodeHabits(*defaults->data(HabitManager::habitsKey))->size(), 5);
    }
}

TEST_F(HabitManagerTest, TogglingAddsAndRemovesOnlyTodaysKey)
{
    defaults->setData(HabitManager::completionsKey, R"({"22222222-BBBB-4BBB-8BBB-BBBBBBBBBBBB":["2026-03-01"]})");
    auto manager = makeWithABC();
    const Habit a = manager->habits().at(0);
    const Habit b = manager->habits().at(1);

    manager->toggleHabitToday(a);
    EXPECT_TRUE(manager->isCompletedToday(a));
    manager->toggleHabitToday(a);
    EXPECT_FALSE(manager->isCompletedToday(a));
    // With its only day removed the habit's key goes too, so no empty list is left in the store.
    EXPECT_FALSE(storedCompletions().contains("11111111-AAAA-4AAA-8AAA-AAAAAAAAAAAA"));

    manager->toggleHabitToday(b);
    // Today is appended after the earlier day, and the second toggle takes away today alone.
    EXPECT_EQ(manager->completions().value(kB), (QStringList{"2026-03-01", "2026-03-05"}));
    manager->toggleHabitToday(b);
    EXPECT_EQ(manager->completions().value(kB), QStringList{"2026-03-01"});
}

TEST_F(HabitManagerTest, AddUpdateAndDelete)
{
    auto manager = makeWithABC();
    // A name of blanks adds nothing, which is why the count after the next call is 4 and not 5.
    manager->addHabit(QStringLiteral("   "), QStringLiteral("circle"));
    manager->addHabit(QStringLiteral(" \tWalk  "), QStringLiteral("figure.walk"));
    ASSERT_EQ(manager->habits().size(), 4);
    EXPECT_EQ(manager->habits().last().name, QStringLiteral("Walk"));
    // Line breaks are not trimmed.
    manager->addHabit(QStringLiteral("\nNap"), QStringLiteral("bed.double.fill"));
    EXPECT_EQ(manager->habits().last().name, QStringLiteral("\nNap"));

    // An update finds its habit by id, so a changed copy of the habit is enough and its place in
    // the list stays.
    Habit renamed = manager->habits().at(1);
    renamed.name = QStringLiteral("Bee");
    renamed.icon = QStringLiteral("leaf.fill");
    manager->updateHabit(renamed);
    EXPECT_EQ(manager->habits().at(1), renamed);
    // The spy starts after the rename, so it counts only what the unknown id causes, which is
    // nothing.
    QSignalSpy changed(manager.get(), &HabitManager::habitsChanged);
    manager->updateHabit(Habit{QUuid::createUuid(), QStringLiteral("ghost"), QString()});
    EXPECT_EQ(changed.count(), 0);

    manager->toggleHabitToday(manager->habits().at(0));
    manager->deleteHabit(kA);
    EXPECT_EQ(names(manager->habits()), (QStringList{"Bee", "C", "Walk", "\nNap"}));
    EXPECT_FALSE(manager->completions().contains(kA));
}

TEST_F(HabitManagerTest, StripDeadlineExpiresOnlyWhenUnchanged)
{
    trackerSettings::habitsHideOnComplete.set(store, true);
    auto manager = makeWithABC();
    const Habit a = manager->habits().at(0);

    manager->toggleHabitToday(a);
    // Ticked at 0 ms, so A may stay on the strip until 2000 ms. At 1999 it still shows; at 2000 it
    // is dropped.
    EXPECT_EQ(manager->habitStripVisibleUntil().value(kA), 2000);
    EXPECT_EQ(filteredHabits(*manager, true).size(), 3);
    queue.advance(1999ms);
    EXPECT_TRUE(manager->isStripVisible(kA));
    queue.advance(1ms);
    EXPECT_FALSE(manager->habitStripVisibleUntil().contains(kA));
    EXPECT_EQ(names(filteredHabits(*manager, true)), (QStringList{"B", "C"}));

    // Undo within the window removes the entry at once; the pending expiry then changes nothing.
    manager->toggleHabitToday(a);
    // A was still done, so the toggle before this one unticked it. This one ticks it at 2000 ms,
    // with a deadline of 4000.
    manager->toggleHabitToday(a);
    queue.advance(500ms);
    manager->toggleHabitToday(a);
    EXPECT_FALSE(manager->habitStripVisibleUntil().contains(kA));
    // Tick, untick, tick: the second deadline stays past the first one's expiry.
    manager->toggleHabitToday(a);
    // Ticked at 2500 ms the deadline is 4500. The untick and tick at 3500 move it to 5500, so the
    // expiries due at 4000 and 4500 find a later deadline and leave it alone.
    queue.advance(1000ms);
    manager->toggleHabitToday(a);
    manager->toggleHabitToday(a);
    queue.advance(1000ms);
    EXPECT_EQ(manager->habitStripVisibleUntil().value(kA), 5500);
    queue.advance(1000ms);
    EXPECT_FALSE(manager->habitStripVisibleUntil().contains(kA));

    // With hiding switched off a tick sets no deadline, as nothing has to leave the strip.
    trackerSettings::habitsHideOnComplete.set(store, false);
    manager->toggleHabitToday(manager->habits().at(1));
    EXPECT_TRUE(manager->habitStripVisibleUntil().isEmpty());
}

TEST_F(HabitManagerTest, WhatTheStripAndTheViewsList)
{
    auto manager = makeWithABC();
    manager->addHabit(QStringLiteral("D"), QStringLiteral("circle"));
    manager->addHabit(QStringLiteral("E"), QStringLiteral("circle"));
    const QList<Habit> all = manager->habits();
    manager->toggleHabitToday(all.at(1));

    EXPECT_EQ(names(habitsNotDoneFirst(*manager)), (QStringList{"A", "C", "D", "E", "B"}));
    EXPECT_EQ(names(filteredHabits(*manager, false, 3)), (QStringList{"A", "B", "C"}));
    // Done habits are taken out before the limit of three is applied, so D moves up into B's
    // place.
    EXPECT_EQ(names(filteredHabits(*manager, true, 3)), (QStringList{"A", "C", "D"}));
    EXPECT_EQ(names(filteredHabits(*manager, true)), (QStringList{"A", "C", "D", "E"}));
    for (const Habit& habit : all) {
        // B is already done, and another toggle would untick it.
        if (!manager->isCompletedToday(habit))
            manager->toggleHabitToday(habit);
    }
    // Every habit done and out of its window: all of them show again.
    EXPECT_EQ(names(filteredHabits(*manager, true, 3)), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(manager->completedTodayCount(), 5);
}

TEST_F(HabitManagerTest, PopoverSizes)
{
    // From one habit to six the height is 60 plus 40 for each, so 5 gives 260 and 6 gives 300.
    // Seven would need 340, so the height stays at 300 and the list scrolls. The empty popover has
    // a height of its own.
    const std::pair<int, std::pair<int, bool>> cases[] = {{0, {108, false}}, {1, {100, false}}, {5, {260, false}},
                                                          {6, {300, false}}, {7, {300, true}},  {40, {300, true}}};
    for (const auto& [count, expected] : cases) {
        EXPECT_EQ(habitsPopoverHeight(count), expected.first) << count;
        EXPECT_EQ(habitsPopoverScrolls(count), expected.second) << count;
    }
}

TEST_F(HabitManagerTest, StreakCountsBackFromToday)
{
    auto manager = makeWithABC();
    // Adds the given days to what is already there. Setting completions replaces the whole map, so
    // it has to start from a copy of the current one.
    auto doneOn = [&](std::initializer_list<int> daysAgo, const QList<QUuid>& ids) {
        HabitCompletions completions = manager->completions();
        for (const QUuid& id : ids) {
            for (int n : daysAgo)
                completions[id].append(dayKey(clock.now().addDays(-n).date()));
        }
        manager->setCompletions(completions);
    };
    EXPECT_EQ(manager->currentStreak(), 0);
    doneOn({1, 2}, {kA, kB, kC});
    EXPECT_EQ(manager->currentStreak(), 0); // today not complete
    doneOn({0}, {kA, kB});
    EXPECT_EQ(manager->currentStreak(), 0);
    doneOn({0}, {kC});
    // Today and the two days before it are now complete for all three habits.
    EXPECT_EQ(manager->currentStreak(), 3);
    QList<int> many;
    // Days 3 to 399 complete a run of 400 days, but the count stops at 365.
    for (int n = 3; n < 400; ++n)
        many.append(n);
    HabitCompletions completions = manager->completions();
    for (const QUuid& id : {kA, kB, kC}) {
        for (int n : many)
            completions[id].append(dayKey(clock.now().addDays(-n).date()));
    }
    manager->setCompletions(completions);
    EXPECT_EQ(manager->currentStreak(), 365);
    // A new habit has no completions, so today is no longer complete and the streak falls to 0.
    manager->addHabit(QStringLiteral("New"), QStringLiteral("circle"));
    EXPECT_EQ(manager->currentStreak(), 0);
    // Without habits no day counts as complete, though none is left undone either.
    manager->setHabits({});
    EXPECT_EQ(manager->currentStreak(), 0);
}

} // namespace
} // namespace tessarine::widgets::trackers::testing
