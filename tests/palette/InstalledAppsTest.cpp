/*
 * Checks how desktop entry files become the palette's list of applications, how a query ranks
 * them, and how launches are counted and stored. Entry files written to a temporary folder go
 * through the scan and the conversion to apps, while the store tests feed ready-made entries
 * through a scan function that counts its calls. Launch counts kept in in-memory defaults flow
 * back into the search order, so history and store share one history object. A store must finish
 * indexing before its apps or searches are read, which is why the tests start it and then wait.
 * The last test follows the full path from a file on disk to a launched program.
 */
#include "palette/AppLaunchHistoryStore.h"
#include "palette/InstalledAppCommands.h"
#include "palette/InstalledAppsIndexStore.h"

#include "support/FakeWindowSystem.h"
#include "support/QtPrinters.h"
#include "support/WaitUntil.h"

#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/workspace/DesktopWorkspace.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

using namespace tessarine;
using namespace tessarine::palette;

namespace {

// Puts the group header and the Type line ahead of the body, so a caller passes the remaining keys
// alone. The file is closed when the function returns, so a scan that follows reads the complete
// entry. A failed open ends this helper but not the test that called it.
void writeEntry(const QString& path, const QByteArray& body, const QByteArray& type = "Application")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=" + type + "\n" + body);
}

QStringList idsOf(const QList<InstalledApp>& apps)
{
    QStringList ids;
    for (const InstalledApp& app : apps)
        ids.append(app.id);
    return ids;
}

QStringList namesOf(const QList<InstalledApp>& apps)
{
    QStringList names;
    for (const InstalledApp& app : apps)
        names.append(app.name);
    return names;
}

// Each entry tests one rule for leaving out or keeping an application. The user folder is passed
// first, so its Editor replaces the system one of the same id, and its Hidden entry also takes
// away the system's "removed". NoDisplay, a TryExec program that does not exist, a desktop
// mismatch and a Type other than Application each drop an entry.
TEST(InstalledAppsIndex, ReadsTheEntriesAMenuWouldShow)
{
    QTemporaryDir root;
    const QString user = root.filePath(QStringLiteral("user/applications"));
    const QString system = root.filePath(QStringLiteral("system/applications"));
    writeEntry(user + "/org.example.Editor.desktop", "Name=My Editor\nExec=true\n");
    writeEntry(system + "/org.example.Editor.desktop", "Name=Editor\nExec=true\n");
    writeEntry(user + "/removed.desktop", "Name=Removed\nHidden=true\nExec=true\n");
    writeEntry(system + "/removed.desktop", "Name=Removed\nExec=true\n");
    writeEntry(system + "/helper.desktop", "Name=Helper\nNoDisplay=true\nExec=true\n");
    writeEntry(system + "/missing.desktop", "Name=Missing\nTryExec=/nonexistent/program\nExec=true\n");
    writeEntry(system + "/kdeonly.desktop", "Name=KDE Only\nOnlyShowIn=KDE;\nExec=true\n");
    writeEntry(system + "/notgnome.desktop", "Name=Not GNOME\nNotShowIn=GNOME;\nExec=true\n");
    writeEntry(system + "/gnome.desktop", "Name=GNOME Thing\nOnlyShowIn=X-Foo;GNOME;\nExec=true\n");
    writeEntry(system + "/kde/viewer.desktop", "Name=Viewer\nExec=true\n");
    writeEntry(system + "/a/b/deep.desktop", "Name=Deep\nExec=true\n");
    writeEntry(system + "/link.desktop", "Name=Link\nURL=https://example.org\n", "Link");

    // The desktop name decides the three conditional entries: "GNOME Thing" stays because one
    // match in its OnlyShowIn list is enough, while "KDE Only" and "Not GNOME" go.
    const auto entries = InstalledAppsIndexStore::scanDesktopEntries({user, system}, {QStringLiteral("GNOME")});
    const auto apps = InstalledAppsIndexStore::appsFromEntries(entries);
    EXPECT_EQ(namesOf(apps), (QStringList{"GNOME Thing", "My Editor", "Viewer"}));
    // An entry in a subfolder takes the folder into its id, joined by a hyphen: kde/viewer.desktop
    // becomes "kde-viewer". The entry two folders down, a/b/deep.desktop, is expected to be
    // absent. The order is that of the names, not of the ids.
    EXPECT_EQ(idsOf(apps), (QStringList{"gnome", "org.example.Editor", "kde-viewer"}));
    EXPECT_EQ(apps[1].bundleIdentifier, QStringLiteral("org.example.Editor"));
    EXPECT_EQ(apps[1].url.toLocalFile(), user + "/org.example.Editor.desktop");
}

// A lower score is a better match: 0 for the start of the name, 1 for the start of a later word, 2
// for a place inside the name, 3 for the id, and 9 for no match.
TEST(InstalledAppsIndex, ScoresNamesWordsAndIds)
{
    const InstalledApp code{"com.visualstudio.code", {}, "Visual Studio Code", "com.visualstudio.code", {}};
    const InstalledApp foo{"foo", {}, "Foo-Bar2", std::nullopt, {}};
    const struct {
        const InstalledApp& app;
        const char* query;
        // The length of the query matters away from a word's start: "ual" scores 2 inside "Visual"
        // but "al" scores 9, and "com." finds the id while "com" does not. Spaces in the name do
        // not count, so "visualstudio" still matches from the start, but a hyphen does, as "foo-b"
        // and "o-b" show.
        int score;
    } cases[] = {
        {code, "visual", 0}, {code, "visualstudio", 0}, {code, "stu", 1},  {code, "code", 1},
        {code, "ual", 2},    {code, "al", 9},           {code, "com.", 3}, {code, "com", 9},
        {foo, "bar", 1},     {foo, "bar2", 1},          {foo, "o-b", 2},   {foo, "foo-b", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            InstalledAppsIndexStore::score(c.app, InstalledAppsIndexStore::normalized(QString::fromUtf8(c.query))),
            c.score)
            << c.app.name.toStdString() << " / " << c.query;
    }
    // The hyphen separates words, while a digit stays with the letters before it and the case is
    // kept. This is what lets "bar2" score 1 as a word start.
    EXPECT_EQ(InstalledAppsIndexStore::nameWords(QStringLiteral("Foo-Bar2")), (QStringList{"Foo", "Bar2"}));
}

// Gives each test a store with its own history, clock and entries. The members are declared in the
// order they depend on each other: history refers to the defaults, and the store to history and
// clock, so the store is built last and destroyed first.
class AppsStoreTest : public ::testing::Test {
protected:
    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    platform::FakeClock clock;
    AppLaunchHistoryStore history{*defaults};
    QList<platform::DesktopEntry> entries;
    int scans = 0;
    // The scan function reads the entries when it runs, not when the store is built, so a test can
    // fill the list in its body as long as it does so before indexing. The counter shows how many
    // scans really took place.
    InstalledAppsIndexStore store{[this] {
                                      ++scans;
                                      return entries;
                                  },
                                  history, clock};

    static platform::DesktopEntry entry(const QString& id, const QString& name)
    {
        platform::DesktopEntry e;
        e.id = id;
        e.name = name;
        e.type = QStringLiteral("Application");
        e.filePath = QStringLiteral("/apps/") + id + QStringLiteral(".desktop");
        return e;
    }

    // Starting returns before the apps are there, so this waits until the store reports that
    // indexing has ended. Entries changed afterwards are not seen until another scan.
    void index()
    {
        store.startIndexing();
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !store.isIndexing(); }));
    }
};

TEST_F(AppsStoreTest, RanksByLaunchesThenScoreThenName)
{
    entries = {entry("app10", "App 10"), entry("app2", "App 2"), entry("happy", "Happy"), entry("snapper", "Snapper")};
    index();
    // Numbers in names compare by value: "App 2" comes before "App 10", although "1" sorts before
    // "2" as text.
    EXPECT_EQ(namesOf(store.apps()), (QStringList{"App 2", "App 10", "Happy", "Snapper"}));
    EXPECT_EQ(namesOf(store.search(QStringLiteral("app"), 16)), (QStringList{"App 2", "App 10", "Happy", "Snapper"}));
    history.record(QStringLiteral("snapper"));
    history.record(QStringLiteral("app10"));
    history.record(QStringLiteral("app10"));
    // The query is reduced to "app" first. Launches then outweigh the score: App 10 has two, and
    // Snapper with one passes App 2, which matches better but was never launched. Happy also has
    // none and a weaker match, so the limit of 3 cuts it off.
    EXPECT_EQ(namesOf(store.search(QStringLiteral(" A P P "), 3)), (QStringList{"App 10", "Snapper", "App 2"}));
    // A single letter finds nothing, even though two names start with it.
    EXPECT_TRUE(store.search(QStringLiteral("a"), 16).isEmpty());
    EXPECT_TRUE(store.search(QStringLiteral("app"), 0).isEmpty());
}

// What the index finds must be what scoring every application finds: the search passes over
// applications that lack a query character, and a character that only the words or the id hold
// (an accent composed in the name, an id unlike the name) must still let its application through.
TEST_F(AppsStoreTest, SearchFindsWhatScoringEveryApplicationFinds)
{
    // The names mix accents, other scripts and a character outside the basic plane with ids that
    // share nothing with the name, such as "Files" under org.gnome.Nautilus. These are the cases
    // where a quick test on characters could disagree with the full score.
    entries = {entry("org.gnome.Nautilus", "Files"),
               entry("cafe", QString::fromUtf8("Cafe\xCC\x81 Noir")), // a decomposed é
               entry("omega", QString::fromUtf8("\xCE\xA9mega Tool")),
               entry("com.visualstudio.code", "Visual Studio Code"),
               entry("foo", "Foo-Bar2"),
               entry("app10", "App 10"),
               entry("app2", "App 2"),
               entry("aerger", QString::fromUtf8("\xC3\x84rger Spiel")),
               entry("jp.editor", QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E Editor")),
               entry("zoom", "Zoom"),
               entry("org.kde.dolphin", "Dolphin"),
               entry("emoji", QString::fromUtf8("Emoji \xF0\x9F\x98\x80 Picker"))};
    index();
    history.record(QStringLiteral("zoom"));
    const char* queries[] = {"naut",       "gnome", "files",  "caf",        "caf\xC3\xA9", "noir",
                             "\xCF\x89me", "tool",  "studio", "ual",        "com.",        "bar2",
                             "o-b",        "10",    "app",    "\xC3\xA4rg", "arg",         "\xE6\x97\xA5\xE6\x9C\xAC",
                             "edit",       "oo",    "zz",     "dolph",      "kde.d",       "\xF0\x9F\x98\x80",
                             "pi",         "e m"};
    for (const char* raw : queries) {
        const QString query = QString::fromUtf8(raw);
        const QString normalizedQuery = InstalledAppsIndexStore::normalized(query);
        struct Ranked {
            qint64 launches;
            int score;
            qsizetype place;
        };
        // Builds the expected result the slow way, by scoring every application, so no list has to
        // be kept by hand and a query that matches nothing is simply expected to return an empty
        // list.
        std::vector<Ranked> ranked;
        const QList<InstalledApp> apps = store.apps();
        for (qsizetype i = 0; i < apps.size(); ++i) {
            const int score = InstalledAppsIndexStore::score(apps[i], normalizedQuery);
            if (score < 9)
                ranked.push_back({history.count(apps[i].id), score, i});
        }
        // More launches come first, hence the negated count, then the lower score. The place in
        // the store's name-ordered list settles ties, which makes the order complete and the
        // comparison exact.
        std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
            return std::tuple(-a.launches, a.score, a.place) < std::tuple(-b.launches, b.score, b.place);
        });
        QStringList expected;
        for (const Ranked& r : ranked)
            expected.append(apps[r.place].name);
        // The limit of 100 is well above the twelve entries, so it cannot hide a difference.
        EXPECT_EQ(namesOf(store.search(query, 100)), expected) << raw;
    }
    // Found through what only the id or the words hold.
    EXPECT_EQ(namesOf(store.search(QStringLiteral("naut"), 16)), QStringList{"Files"});
    // The name "Dolphin" holds no k, no e and no dot, so a check against the name's characters
    // alone would lose it.
    EXPECT_EQ(namesOf(store.search(QStringLiteral("kde.d"), 16)), QStringList{"Dolphin"});
}

// Age is measured on the fake clock, which moves when the test advances it. With no index yet the
// first call scans, and even an empty result sets the time. At 86399 seconds the index is still
// fresh; one second later its age equals the limit, and that already counts as old.
TEST_F(AppsStoreTest, RescansOnlyWhenOld)
{
    store.ensureIndexed(86400);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !store.isIndexing(); }));
    EXPECT_EQ(scans, 1);
    ASSERT_TRUE(store.lastIndexedAt().has_value());
    clock.advanceSeconds(86399);
    store.ensureIndexed(86400);
    EXPECT_FALSE(store.isIndexing());
    clock.advanceSeconds(1);
    store.ensureIndexed(86400);
    EXPECT_TRUE(store.isIndexing());
    store.startIndexing(); // already running: no second scan
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !store.isIndexing(); }));
    EXPECT_EQ(scans, 2);
}

// Blanks around an id are trimmed, so the first two records add up to 2. The id in another case is
// a key of its own, and a blank id is not recorded, which leaves two keys.
TEST(AppLaunchHistory, CountsLaunchesAndKeepsThem)
{
    // The defaults outlive the inner block, so what is read below comes from the stored data and
    // not from the first history's memory.
    auto defaults = platform::UserDefaults::inMemory();
    {
        AppLaunchHistoryStore history(*defaults);
        history.record(QStringLiteral(" org.example.Editor\n"));
        history.record(QStringLiteral("org.example.Editor"));
        history.record(QStringLiteral("Org.Example.Editor"));
        history.record(QStringLiteral("  "));
    }
    const QJsonObject stored = QJsonDocument::fromJson(*defaults->data(AppLaunchHistoryStore::kKey)).object();
    EXPECT_EQ(stored.size(), 2);
    EXPECT_EQ(stored.value(QStringLiteral("org.example.Editor")).toInteger(), 2);
    AppLaunchHistoryStore reloaded(*defaults);
    EXPECT_EQ(reloaded.count(QStringLiteral("Org.Example.Editor")), 1);
    EXPECT_EQ(reloaded.count(QStringLiteral("unknown")), 0);
}

TEST(AppLaunchHistory, UnreadableHistoryIsKeptAsideBeforeTheFirstWrite)
{
    // Four ways to be unreadable: broken JSON, an array instead of an object, a count that is
    // text, and a count that is not whole. One bad value is enough to set the whole history aside.
    for (const QByteArray& bad :
         {QByteArray("{not json"), QByteArray("[1,2]"), QByteArray(R"({"a": "many"})"), QByteArray(R"({"a": 1.5})")}) {
        auto defaults = platform::UserDefaults::inMemory();
        defaults->setData(AppLaunchHistoryStore::kKey, bad);
        AppLaunchHistoryStore history(*defaults);
        EXPECT_TRUE(history.counts().isEmpty()) << bad.constData();
        EXPECT_EQ(defaults->data(AppLaunchHistoryStore::kKey), bad); // untouched at start
        // The first write is the moment the old data would be lost, so it is copied under the
        // second key before the new counts replace it.
        history.record(QStringLiteral("b"));
        EXPECT_EQ(defaults->data(AppLaunchHistoryStore::kKey + QStringLiteral(".unreadable")), bad);
        EXPECT_EQ(history.count(QStringLiteral("b")), 1);
    }
}

TEST(InstalledAppCommands, OpenAppRowLaunchesTheEntryAndCountsIt)
{
    QTemporaryDir root;
    const QString apps = root.filePath(QStringLiteral("applications"));
    const QString marker = root.filePath(QStringLiteral("launched marker"));
    // The marker's path contains a space on purpose. Without the quotes in Exec, touch would
    // receive two arguments and the expected file would not appear.
    writeEntry(apps + "/org.example.Marker.desktop",
               "Name=Marker Writer\nExec=/usr/bin/touch \"" + marker.toUtf8() + "\"\n");

    auto defaults = platform::UserDefaults::inMemory();
    platform::FakeClock clock;
    AppLaunchHistoryStore history(*defaults);
    InstalledAppsIndexStore store([apps] { return InstalledAppsIndexStore::scanDesktopEntries({apps}, {}); }, history,
                                  clock);
    store.startIndexing();
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !store.isIndexing(); }));

    tessarine::testing::FakeWindowSystem windows;
    platform::DesktopWorkspace workspace(windows);
    const auto rows = installedAppCommands(store, history, &workspace, QStringLiteral("writer"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].id, QStringLiteral("openapp-org.example.Marker"));
    EXPECT_EQ(rows[0].title, QStringLiteral("Open Marker Writer"));
    EXPECT_EQ(rows[0].keywords, (QStringList{"open", "launch", "app", "marker writer", "org.example.Marker"}));
    // The launch is counted by the time the action returns, but the program runs as a process of
    // its own, so its file has to be waited for.
    rows[0].action();
    EXPECT_EQ(history.count(QStringLiteral("org.example.Marker")), 1);
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return QFile::exists(marker); }));
}

} // namespace
