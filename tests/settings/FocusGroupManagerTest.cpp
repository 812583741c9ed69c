/*
 * Checks how FocusGroupManager loads, edits and stores its list of focus groups, and how it works
 * out which widgets are visible. A test usually puts raw values into a preferences store, builds a
 * manager over it, then compares what the manager answers with what the store holds. Building a
 * second manager over the same store stands for a restart, so anything that only lived in the
 * first manager's memory shows up as a difference. Loading is expected to leave the store as it
 * was, while changes write to it and post a notification that the fixture counts.
 */
#include "settings/FocusGroupManager.h"

#include "platform/defaults/FilePreferencesStorage.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "settings/SettingsNotifications.h"
#include "support/TempHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace tessarine::settings;
using tessarine::platform::NotificationCenter;
using tessarine::platform::ObserverToken;
using tessarine::platform::UserDefaults;

namespace {

// Compared as a list, so the order counts too: the first id is the group that is active after
// seeding.
const QStringList kDefaultIds = {"fg-work", "fg-focus", "fg-dev", "fg-personal", "fg-play"};

QStringList groupIds(const QList<FocusGroup>& groups)
{
    QStringList ids;
    for (const FocusGroup& g : groups)
        ids.append(g.id);
    return ids;
}

// Compact output lets tests compare stored bytes directly with a freshly encoded value. Anything
// that is not an array is encoded as an object, so a bare string or number would come out as an
// empty object.
QByteArray json(const QJsonValue& value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// Writes all three members a stored group must have; a record lacking one makes the whole list
// unusable, as the tests with fg-x show.
QJsonObject group(const QString& id, const QString& name, const QStringList& widgetIds)
{
    return QJsonObject{{"id", id}, {"name", name}, {"widgetIds", QJsonArray::fromStringList(widgetIds)}};
}

// Managers work on the store behind m_defaults, so one made earlier must not be used once a test
// replaces that store. The loops below keep their manager local to one pass for this reason.
class FocusGroupManagerTest : public ::testing::Test {
protected:
    FocusGroupManagerTest()
    {
        m_token = m_center.addObserver(tessarineWidgetSettingsDidChange, [this](const auto&) { ++m_posts; });
    }

    std::unique_ptr<FocusGroupManager> make() { return std::make_unique<FocusGroupManager>(*m_defaults, m_center); }

    // A manager over stored groups, with the first of them active unless given.
    std::unique_ptr<FocusGroupManager> makeWith(const QJsonArray& groups, const QString& activeId = {})
    {
        m_defaults->setData("focusGroups", json(groups));
        if (!activeId.isEmpty())
            m_defaults->setString("focusGroup.activeId", activeId);
        auto manager = make();
        // Posts made while the manager was being built are dropped, so a test counts only what its
        // own calls cause.
        m_posts = 0;
        return manager;
    }

    std::unique_ptr<UserDefaults> m_defaults = UserDefaults::inMemory();
    NotificationCenter m_center;
    // Declared after m_center, so it is destroyed before the center it was obtained from.
    ObserverToken m_token;
    int m_posts = 0;
};

TEST_F(FocusGroupManagerTest, FirstStartSeedsFiveGroupsAndWritesNothing)
{
    const auto manager = make();
    const QList<FocusGroup> groups = manager->focusGroups();
    EXPECT_EQ(groupIds(groups), kDefaultIds);
    QStringList names;
    for (const FocusGroup& g : groups) {
        names.append(g.name);
        EXPECT_TRUE(g.widgetIds.isEmpty());
    }
    EXPECT_EQ(names, (QStringList{"Work", "Focus", "Dev", "Personal", "Play"}));
    EXPECT_EQ(manager->activeFocusGroupId(), "fg-work");
    // The seeded groups exist only in the manager; the store stays empty until something is
    // changed.
    EXPECT_TRUE(m_defaults->allKeys().isEmpty());
    EXPECT_EQ(m_posts, 0);
}

// Stored values that give no usable list fall back to seeding from the legacy keys.
TEST_F(FocusGroupManagerTest, SeedsWorkFromLegacyKeysWhenNoGroupListIsUsable)
{
    // Expected to give calendar and quickfiles: the separator is passed over, documents and
    // downloads both turn into quickfiles, which is listed once, and the widget without an id adds
    // nothing.
    const QByteArray barItems = json(QJsonArray{
        QJsonObject{{"type", "widget"}, {"id", "calendar"}},
        QJsonObject{{"type", "separator"}, {"id", "sep-1"}},
        QJsonObject{{"type", "widget"}, {"id", "documents"}},
        QJsonObject{{"type", "widget"}, {"id", "downloads"}},
        QJsonObject{{"type", "widget"}},
    });
    // The numeric member makes the whole bar list unusable, so seeding goes on to the enabled ids
    // instead of taking timer from here.
    const QByteArray barItemsWithNumber =
        json(QJsonArray{QJsonObject{{"type", "widget"}, {"id", "timer"}, {"order", 1}}});
    // Readable but without widgets, which differs from unusable: Work is then seeded empty and the
    // enabled ids are not looked at.
    const QByteArray barItemsWithoutWidgets = json(QJsonArray{QJsonObject{{"type", "separator"}}});
    const QByteArray groupMissingMember = json(QJsonArray{QJsonObject{{"id", "fg-x"}, {"name", "X"}}});

    // An empty optional leaves its key out of the store, which is not the same as storing an empty
    // value.
    struct Case {
        const char* name;
        std::optional<QByteArray> focusGroups;
        std::optional<QByteArray> barItems;
        std::optional<QStringList> enabledIds;
        QStringList expectedWork;
    };
    // Bar items take precedence over enabled ids. In the deduplication row, downloads becomes
    // quickfiles in first place, git follows, documents and the second git are repeats, and
    // feednotices is dropped, leaving quickfiles and git.
    const Case cases[] = {
        {"bar items map retired file widgets",
         std::nullopt,
         barItems,
         QStringList{"weather"},
         {"calendar", "quickfiles"}},
        {"bar items without widgets win", std::nullopt, barItemsWithoutWidgets, QStringList{"weather"}, {}},
        {"bar items with a number fail",
         std::nullopt,
         barItemsWithNumber,
         QStringList{"weather", "git"},
         {"weather", "git"}},
        {"enabled ids deduplicated",
         std::nullopt,
         std::nullopt,
         QStringList{"downloads", "git", "documents", "git", "feednotices"},
         {"quickfiles", "git"}},
        {"empty group list", QByteArray("[]"), std::nullopt, QStringList{"timer"}, {"timer"}},
        {"group lacking a member", groupMissingMember, std::nullopt, QStringList{"timer"}, {"timer"}},
        {"not json", QByteArray("{nope"), std::nullopt, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each row, so that a key set by one row cannot decide the result of the
        // next.
        m_defaults = UserDefaults::inMemory();
        if (c.focusGroups)
            m_defaults->setData("focusGroups", *c.focusGroups);
        if (c.barItems)
            m_defaults->setData("barItems", *c.barItems);
        if (c.enabledIds)
            m_defaults->setStringArray("enabledWidgetIds", *c.enabledIds);
        // This id does exist among the seeded groups, so ending up on fg-work shows that it was
        // ignored rather than found to be unknown.
        m_defaults->setString("focusGroup.activeId", "fg-dev");
        // Taken after the last setup write and before the manager exists, so any write made by
        // loading shows up as a difference.
        const QVariantMap before = m_defaults->dictionaryRepresentation();

        const auto manager = make();
        EXPECT_EQ(groupIds(manager->focusGroups()), kDefaultIds);
        EXPECT_EQ(manager->focusGroups().first().widgetIds, c.expectedWork);
        EXPECT_EQ(manager->activeFocusGroupId(), "fg-work"); // the stored id is not consulted when seeding
        EXPECT_EQ(m_defaults->dictionaryRepresentation(), before);
    }
}

TEST_F(FocusGroupManagerTest, UnreadableGroupsAreKeptAsideBeforeTheFirstChange)
{
    const QByteArray groupMissingMember = json(QJsonArray{QJsonObject{{"id", "fg-x"}, {"name", "X"}}});
    struct Row {
        const char* name;
        // A QVariant keeps the stored type, which is what makes the third row unreadable: the same
        // two characters stored as bytes would be a valid empty list.
        QVariant stored;
    };
    for (const Row& row : {Row{"not json", QByteArray("{nope")}, Row{"a group lacking a member", groupMissingMember},
                           Row{"a string instead of data", QStringLiteral("[]")}}) {
        SCOPED_TRACE(row.name);
        m_defaults = UserDefaults::inMemory();
        m_defaults->setObject("focusGroups", row.stored);
        const auto manager = make();
        EXPECT_EQ(groupIds(manager->focusGroups()), kDefaultIds);
        EXPECT_FALSE(m_defaults->contains("focusGroups.unreadable")) << "loading alone writes nothing";

        // The first change replaces the stored value with the new list, so the old value has to be
        // copied under the other key by then or it is lost.
        manager->addGroup("Reading");
        EXPECT_EQ(m_defaults->object("focusGroups.unreadable"), row.stored);
        EXPECT_TRUE(decodeFocusGroups(*m_defaults->data("focusGroups")).has_value());
        // By now the stored list is readable. Copying again would overwrite the user's original
        // value with the manager's own output.
        manager->addGroup("Later");
        EXPECT_EQ(m_defaults->object("focusGroups.unreadable"), row.stored) << "the copy is taken once";
    }

    // A readable list, even an empty one, is not copied aside.
    m_defaults = UserDefaults::inMemory();
    m_defaults->setData("focusGroups", "[]");
    // The empty list still leads to seeding, but since it could be read there is nothing to
    // preserve.
    make()->addGroup("Reading");
    EXPECT_FALSE(m_defaults->contains("focusGroups.unreadable"));
}

TEST_F(FocusGroupManagerTest, LoadingNormalisesStoredGroupsWithoutWriting)
{
    // In fg-a both retired file ids give way to one quickfiles, which comes after quicknote rather
    // than in the place documents had. In fg-b the quickfiles already listed is enough. In fg-c
    // feednotices is dropped, but the repeated git stays: loading does not remove duplicates in
    // general, unlike seeding from the enabled ids.
    const QJsonArray stored{
        group("fg-a", "A", {"documents", "quicknote", "downloads"}),
        group("fg-b", "B", {"quickfiles", "documents"}),
        group("fg-c", "C", {"feednotices", "git", "git"}),
    };
    const auto manager = makeWith(stored, "fg-c");
    EXPECT_EQ(manager->widgetIdsForGroup("fg-a"), (QStringList{"quicknote", "quickfiles"}));
    EXPECT_EQ(manager->widgetIdsForGroup("fg-b"), (QStringList{"quickfiles"}));
    EXPECT_EQ(manager->widgetIdsForGroup("fg-c"), (QStringList{"git", "git"}));
    EXPECT_EQ(manager->activeFocusGroupId(), "fg-c");
    // The stored list keeps the automatic id until the first change writes it.
    EXPECT_EQ(m_defaults->data("focusGroups"), json(stored));

    // An active id that names no group falls back to the first group in memory only; the stored id
    // is left as it is.
    m_defaults->setString("focusGroup.activeId", "fg-gone");
    EXPECT_EQ(make()->activeFocusGroupId(), "fg-a");
    EXPECT_EQ(*m_defaults->string("focusGroup.activeId"), "fg-gone");
}

TEST_F(FocusGroupManagerTest, EditsPersistAcrossAReload)
{
    auto manager = make();
    // Names need not be unique, so groups are told apart by id alone.
    const FocusGroup reading = manager->addGroup("Reading");
    const FocusGroup again = manager->addGroup("Reading");
    EXPECT_NE(reading.id, again.id);
    EXPECT_TRUE(QRegularExpression("^fg-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(reading.id)
                    .hasMatch())
        << reading.id.toStdString();
    // Adding a group does not make it active.
    EXPECT_EQ(manager->activeFocusGroupId(), "fg-work");

    // The surrounding spaces are deliberate input: the name is kept exactly as given, as the check
    // after the reload shows.
    manager->renameGroup(reading.id, "  Deep reading ");
    manager->addWidget("calendar", reading.id);
    manager->addWidget("git", reading.id);
    manager->addWidget("quicknote", reading.id);
    manager->setWidgetIds({"quicknote", "calendar", "git"}, reading.id); // a drag reorder
    manager->deleteGroup(again.id);
    // Must come before the next two calls, which name no group and so act on the active one. The
    // list goes from quicknote, calendar, git to the same with timer at the end, and then loses
    // calendar.
    manager->activate(reading.id);
    manager->addWidget("timer"); // the active group
    manager->removeWidget("calendar");

    const QList<FocusGroup> before = manager->focusGroups();
    // The new manager is built before the assignment destroys the old one, so it can only see what
    // the edits themselves have already written.
    manager = make();
    EXPECT_EQ(manager->focusGroups(), before);
    EXPECT_EQ(manager->activeFocusGroupId(), reading.id);
    const FocusGroup reloaded = manager->focusGroups().last();
    EXPECT_EQ(reloaded.name, "  Deep reading ");
    EXPECT_EQ(reloaded.widgetIds, (QStringList{"quicknote", "git", "timer"}));
    EXPECT_EQ(groupIds(manager->focusGroups()).mid(0, 5), kDefaultIds);
    // Five seeded groups plus the one added and kept; the second Reading group was deleted.
    EXPECT_EQ(manager->focusGroups().size(), 6);

    // Reordering the groups themselves goes through the list property.
    QList<FocusGroup> reordered = manager->focusGroups();
    // Index 5 is the added group, last of the six, and it moves to the front.
    reordered.move(5, 0);
    manager->setFocusGroups(reordered);
    EXPECT_EQ(make()->focusGroups().first().id, reading.id);
}

// The same through the preferences file, as between two runs of the program.
TEST(FocusGroupManagerFile, GroupsAndActiveIdSurviveARestart)
{
    tessarine::testing::TempHome home;
    const QString file = home.file("prefs/preferences.json");
    NotificationCenter center;
    QString addedId;
    {
        // The block ends the first manager, its defaults and its storage before the second set
        // opens the same file, so nothing can be carried over in memory.
        UserDefaults defaults(std::make_unique<tessarine::platform::FilePreferencesStorage>(file));
        FocusGroupManager manager(defaults, center);
        addedId = manager.addGroup(QString::fromUtf8("Écriture ✍")).id;
        manager.setWidgetIds({"git", "calendar"}, addedId);
        manager.activate(addedId);
        // Asserted rather than expected, because the checks after the block mean nothing if the
        // file was not written.
        ASSERT_TRUE(defaults.flush());
    }
    UserDefaults defaults(std::make_unique<tessarine::platform::FilePreferencesStorage>(file));
    FocusGroupManager manager(defaults, center);
    EXPECT_EQ(manager.activeFocusGroupId(), addedId);
    EXPECT_EQ(manager.focusGroups().last().name, QString::fromUtf8("Écriture ✍"));
    EXPECT_EQ(manager.widgetIdsForGroup(addedId), (QStringList{"git", "calendar"}));
    EXPECT_EQ(manager.focusGroups().size(), 6);
}

TEST_F(FocusGroupManagerTest, EveryWriteIsAnnouncedAndNoOpsStaySilent)
{
    auto manager = makeWith(QJsonArray{group("fg-a", "A", {"calendar"}), group("fg-b", "B", {})});
    QSignalSpy listSpy(manager.get(), &FocusGroupManager::focusGroupsChanged);
    QSignalSpy activeSpy(manager.get(), &FocusGroupManager::activeFocusGroupIdChanged);

    // The counts are those of one step alone, but the steps share one manager and depend on their
    // order: fg-a can be deleted while fg-b remains, after which fg-b is the last group and its
    // deletion is refused.
    struct Step {
        const char* what;
        std::function<void()> run;
        int posts;
        int listSignals;
        int activeSignals;
    };
    // Posts follow writes, not differences. Removing an id that is not listed, activating the
    // active group or assigning an equal list each post once although the content stays the same.
    // Deleting the active group posts twice, once for the list and once for the active id that
    // moves to fg-b.
    const Step steps[] = {
        {"add an automatic id", [&] { manager->addWidget("feednotices"); }, 0, 0, 0},
        {"add an id already listed", [&] { manager->addWidget("calendar"); }, 0, 0, 0},
        {"add to an unknown group", [&] { manager->addWidget("git", QString("fg-zzz")); }, 0, 0, 0},
        {"remove an id not listed", [&] { manager->removeWidget("git"); }, 1, 1, 0},
        {"rename an unknown group", [&] { manager->renameGroup("fg-zzz", "Z"); }, 0, 0, 0},
        {"activate an unknown group", [&] { manager->activate("fg-zzz"); }, 0, 0, 0},
        {"activate the active group", [&] { manager->activate("fg-a"); }, 1, 0, 0},
        {"assign an equal list", [&] { manager->setFocusGroups(manager->focusGroups()); }, 1, 0, 0},
        {"delete an unknown id", [&] { manager->deleteGroup("fg-zzz"); }, 1, 1, 0},
        {"delete the active group", [&] { manager->deleteGroup("fg-a"); }, 2, 1, 1},
        {"delete the last group", [&] { manager->deleteGroup("fg-b"); }, 0, 0, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        m_posts = 0;
        listSpy.clear();
        activeSpy.clear();
        step.run();
        EXPECT_EQ(m_posts, step.posts);
        EXPECT_EQ(listSpy.size(), step.listSignals);
        EXPECT_EQ(activeSpy.size(), step.activeSignals);
    }
    EXPECT_EQ(groupIds(manager->focusGroups()), QStringList{"fg-b"});
    EXPECT_EQ(manager->activeFocusGroupId(), "fg-b");
    EXPECT_EQ(*m_defaults->string("focusGroup.activeId"), "fg-b");
}

// A hand-edited list may repeat an id; removing it must not leave the strip with no group at all.
TEST_F(FocusGroupManagerTest, DeletingAnIdEveryGroupBearsDoesNothing)
{
    const QJsonArray stored{group("fg-same", "One", {"git"}), group("fg-same", "Two", {"timer"})};
    auto manager = makeWith(stored);
    // Deletion goes by id, so it would take both groups and leave an empty list; the manager
    // refuses, and neither posts nor writes.
    manager->deleteGroup("fg-same");
    EXPECT_EQ(manager->focusGroups().size(), 2);
    EXPECT_EQ(manager->activeFocusGroupId(), "fg-same");
    EXPECT_EQ(m_posts, 0);
    EXPECT_EQ(m_defaults->data("focusGroups"), json(stored));
    // Look-ups take the first group bearing the id.
    EXPECT_EQ(manager->widgetIdsForGroup("fg-same"), QStringList{"git"});
    // The second group does list timer, but it is hidden behind the first one with the same id.
    EXPECT_FALSE(manager->isWidgetEnabled("timer", QString("fg-same")));
}

TEST_F(FocusGroupManagerTest, WritesTheSpecifiedJsonRecord)
{
    auto manager = makeWith(QJsonArray{group("fg-a", "A", {})});
    manager->addWidget("git");
    const QJsonDocument written = QJsonDocument::fromJson(*m_defaults->data("focusGroups"));
    ASSERT_TRUE(written.isArray());
    const QJsonObject record = written.array().first().toObject();
    // QJsonObject returns its keys sorted, so this checks which members are written, not the order
    // they were set in.
    EXPECT_EQ(record.keys(), (QStringList{"id", "name", "widgetIds"}));
    EXPECT_EQ(record.value("widgetIds").toArray(), QJsonArray{"git"});
    EXPECT_TRUE(manager->isWidgetEnabled("git"));
    // An unknown group id is answered with false or an empty list, not treated as an error.
    EXPECT_FALSE(manager->isWidgetEnabled("git", QString("fg-zzz")));
    EXPECT_TRUE(manager->widgetIdsForGroup("fg-zzz").isEmpty());
}

// Overrides are kept by group id, and a group without an entry gets an empty list or set, so a
// default-made object overrides nothing.
struct FakeOverrides final : FocusGroupTempOverrides {
    QHash<QString, QStringList> added;
    QHash<QString, QSet<QString>> removed;
    QStringList tempAddedIds(const QString& groupId) const override { return added.value(groupId); }
    QSet<QString> tempRemovedIds(const QString& groupId) const override { return removed.value(groupId); }
};

// Shaped like the palette's store, to check the adapter the strip uses.
struct PaletteShapedStore {
    // Returns the entries of all groups at once, unlike FakeOverrides, so the adapter has to pick
    // out those of the group in question.
    QHash<QString, QStringList> tempAddedByGroup() const { return {{"fg-work", {"stocks"}}}; }
    QHash<QString, QSet<QString>> tempRemovedByGroup() const { return {}; }
};
struct SettingsShapedStore {
    bool on = true;
    bool useFocusGroups() const { return on; }
};

TEST_F(FocusGroupManagerTest, VisibleIdsWithAndWithoutFocusGroups)
{
    auto manager = makeWith(
        QJsonArray{
            group("fg-work", "Work", {"calendar", "quicknote"}),
            group("fg-dev", "Dev", {"quickactions", "git"}),
            group("fg-play", "Play", {"calendar", "quickactions", "quicknote"}),
        },
        "fg-dev");

    struct Case {
        const char* what;
        bool useFocusGroups;
        QString active;
        FakeOverrides overrides;
        QStringList expected;
    };
    FakeOverrides none;
    FakeOverrides removeQuickActions;
    removeQuickActions.removed = {{"fg-work", {"quickactions"}}};
    FakeOverrides addAndRemove;
    // Already listed in fg-work, calendar must not appear twice. Starting from calendar and
    // quicknote, the removal leaves calendar, then timer and weather are appended.
    addAndRemove.added = {{"fg-work", {"timer", "calendar", "weather"}}};
    addAndRemove.removed = {{"fg-work", {"quicknote"}}};
    FakeOverrides forOtherGroup;
    forOtherGroup.added = {{"fg-dev", {"timer"}}};

    // With focus groups off, the first group, fg-work, decides whatever group is active, and its
    // overrides still apply. With them on, the active group decides and quickactions is put in
    // front unless it is listed already or removed by an override. An unknown active group has no
    // widgets of its own, so quickactions is all that remains.
    const Case cases[] = {
        {"off: the first group decides", false, "fg-dev", none, {"calendar", "quicknote"}},
        {"off: no quick actions rule", false, "fg-work", none, {"calendar", "quicknote"}},
        {"off: overrides of the first group", false, "fg-dev", addAndRemove, {"calendar", "timer", "weather"}},
        {"off: overrides of another group ignored", false, "fg-dev", forOtherGroup, {"calendar", "quicknote"}},
        {"on: quick actions put first", true, "fg-work", none, {"quickactions", "calendar", "quicknote"}},
        {"on: palette removed quick actions", true, "fg-work", removeQuickActions, {"calendar", "quicknote"}},
        {"on: listed quick actions keep their place", true, "fg-play", none, {"calendar", "quickactions", "quicknote"}},
        {"on: added ids follow, no second copy",
         true,
         "fg-work",
         addAndRemove,
         {"quickactions", "calendar", "timer", "weather"}},
        {"on: unknown active group", true, "fg-gone", none, {"quickactions"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Unlike activate, this accepts an id that no group bears, which the fg-gone row relies
        // on.
        manager->setActiveFocusGroupId(c.active);
        EXPECT_EQ(manager->effectiveEnabledWidgetIds(c.useFocusGroups, &c.overrides), c.expected);
    }

    manager->setActiveFocusGroupId("fg-work");
    // Passes the stores themselves instead of a flag and an overrides pointer. The palette's
    // stocks comes last, after the group's own widgets; the call below leaves the palette out, so
    // there are no overrides to apply.
    EXPECT_EQ(manager->effectiveEnabledWidgetIds(SettingsShapedStore{true}, PaletteShapedStore{}),
              (QStringList{"quickactions", "calendar", "quicknote", "stocks"}));
    EXPECT_EQ(manager->effectiveEnabledWidgetIds(SettingsShapedStore{false}), (QStringList{"calendar", "quicknote"}));
}

} // namespace
