/*
 * Exercises AppLauncherManager through its public calls and checks three places where results
 * land: the bytes in the defaults store, the files in the icon folder, and the calls a fake
 * workspace recorded. The plain store tests cover order, limits, groups and damaged data. The
 * running tests add two favourites and drive launching, bringing forward and quitting, and the
 * icon tests build on those. Desktop entries and pictures are read or copied on workers, so a test
 * must settle or wait before it looks at what they produce. Dropping the manager makes the next
 * access load from the store again.
 */
#include "LauncherFixture.h"
#include "support/MadePictures.h"
#include "support/WaitUntil.h"

#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTimeZone>
#include <QtTest/QTest>

#include <sys/stat.h>

using namespace tessarine;
using namespace tessarine::widgets::launcher;
using tessarine::testing::FakeWorkspace;

namespace {

class AppLauncherStoreTest : public LauncherTest {
protected:
    QJsonObject storedGroups() const
    {
        // A missing key, bytes that are not JSON and an empty object all come out as an empty
        // object here, so a test that must tell them apart has to look at the raw bytes.
        return QJsonDocument::fromJson(defaults->data(AppLauncherManager::kKeyByGroup).value_or(QByteArray())).object();
    }
};

TEST_F(AppLauncherStoreTest, AddingWritesTheStoredFormAndReadsBack)
{
    // Stored times count seconds from 2001-01-01 00:00 UTC. One day and 1.5 seconds later gives
    // 86400 + 1.5 = 86401.5, which also shows that the half second survives.
    clock.set(QDateTime(QDate(2001, 1, 2), QTime(0, 0, 1, 500), Qt::UTC));
    const QString files = app("org.gnome.Nautilus");
    manager().addApp(files);

    const QJsonArray stored = storedArray();
    ASSERT_EQ(stored.size(), 1);
    const QJsonObject entry = stored[0].toObject();
    // QJsonObject returns its keys sorted, so this compares the exact set of members whatever
    // order they were written in.
    EXPECT_EQ(entry.keys(), QStringList({"addedAt", "id", "path"})) << "no customIconPath without an icon";
    EXPECT_EQ(entry["path"].toString(), files);
    EXPECT_DOUBLE_EQ(entry["addedAt"].toDouble(), 86401.5);
    const QString id = entry["id"].toString();
    // 32 hex digits and four hyphens make 36 characters, so the id is stored without the braces
    // QUuid adds by default.
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toUpper());
    EXPECT_EQ(id, manager().apps().first().idString());

    // Copied before the manager goes away. The comparison then covers whole records, so an id or
    // time that changed on its way through the store would show up.
    const FavouriteList before = manager().apps();
    dropManager();
    EXPECT_EQ(manager().apps(), before);
}

TEST_F(AppLauncherStoreTest, AddingKeepsEachPathOnceNewestFirstAndAtMost24)
{
    const QString first = app("first");
    manager().addApp(first);
    const FavouriteApp original = manager().apps().first();
    // Without this step both additions of the first path would carry the same time, and the later
    // check for a greater addedAt would fail.
    clock.advanceSeconds(10);
    manager().addApp(app("second"));
    // Adding a listed path again replaces its record: it moves to the front with a new id and a
    // new time, so an id held from before no longer finds it.
    manager().addApp(first);
    ASSERT_EQ(paths(manager().apps()), QStringList({"first", "second"}));
    EXPECT_NE(manager().apps().first().id, original.id);
    EXPECT_GT(manager().apps().first().addedAt, original.addedAt);

    // Two favourites plus 23 make 25, one over the limit. The path called first was added again
    // after second, so second is the oldest and the one to go, leaving extra22 to extra0 and
    // first.
    for (int i = 0; i < 23; ++i)
        manager().addApp(app(QStringLiteral("extra%1").arg(i)));
    ASSERT_EQ(manager().apps().size(), 24);
    EXPECT_EQ(paths(manager().apps()).first(), "extra22");
    EXPECT_FALSE(paths(manager().apps()).contains("second")) << "the oldest drops";

    struct Case {
        const char* name;
        QString path;
    } refused[] = {
        {"extension in capitals", file("Tool.DESKTOP", "[Desktop Entry]\n")},
        {"another kind of file", file("tool.sh", "#!/bin/sh\n")},
        {"missing file", home.file("missing.desktop")},
    };
    // The list is already full at this point, but a path wrongly accepted would go in at the front
    // and push out the oldest, so looking for its name still catches it.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        manager().addApp(c.path);
        EXPECT_FALSE(paths(manager().apps()).contains(QFileInfo(c.path).completeBaseName()));
    }
}

TEST_F(AppLauncherStoreTest, TheListShownFollowsFocusGroupsAndThePerGroupSwitch)
{
    manager().addApp(app("global"));
    manager().addApp(app("work"), QStringLiteral("fg-a"));
    // Created after both additions, so that only the switches made in the loop are counted.
    QSignalSpy current(&manager(), &AppLauncherManager::currentAppsChanged);

    // The group's list is shown only when both switches are on; with either one off the global
    // list is shown, whichever group is active.
    struct Case {
        bool useFocusGroups;
        bool perGroup;
        const char* active;
        QStringList shown;
    } cases
        [] =
            {
                {false, false, "fg-a", {"global"}}, {false, true, "fg-a", {"global"}},
                {true, false, "fg-a", {"global"}},  {true, true, "fg-a", {"work"}},
                {true, true, "fg-b", {}}, // a group without a list shows nothing, not the global list
                {true, true, "fg-gone", {}},
            };
    for (const auto& c : cases) {
        store->setUseFocusGroups(c.useFocusGroups);
        store->setAppLauncherAppsByFocusGroup(c.perGroup);
        focusGroups->setActiveFocusGroupId(QString::fromLatin1(c.active));
        EXPECT_EQ(paths(manager().currentApps()), c.shown) << c.useFocusGroups << c.perGroup << c.active;
    }
    // The settings change one at a time, so the list shown also passes through states between the
    // rows. Entering the third row turns focus groups on while the per-group switch is still on,
    // which shows work, and then global once that switch goes off. The fourth row brings work back
    // and the fifth shows nothing: four changes in all.
    EXPECT_GE(current.size(), 4) << "each switch is announced";
}

TEST_F(AppLauncherStoreTest, GroupListsAreStoredPerIdAndVanishWhenEmptied)
{
    manager().addApp(app("a"), QStringLiteral("fg-a"));
    manager().addApp(app("b"), QStringLiteral("fg-deleted")); // no check that the group exists
    EXPECT_EQ(storedGroups().keys(), QStringList({"fg-a", "fg-deleted"}));
    // An addition that names a group leaves the global list alone; the two are kept under separate
    // keys.
    EXPECT_TRUE(storedArray().isEmpty());

    // Removal needs the group's id as well as the favourite's. Taking out the last favourite by
    // hand drops the group's member altogether, unlike the loss of files on disk further down.
    manager().removeApp(manager().appsByGroupId().value("fg-a").first().id, QStringLiteral("fg-a"));
    EXPECT_EQ(storedGroups().keys(), QStringList({"fg-deleted"}));
    EXPECT_FALSE(manager().appsByGroupId().contains("fg-a"));

    // A group whose favourites all vanished from disk keeps its member, empty.
    QFile::remove(appsDir + "/b.desktop");
    dropManager();
    // An absent group would also give size 0 here, since value() falls back to an empty list. It
    // is the contains() check that proves the member is still there.
    EXPECT_EQ(manager().appsByGroupId().value("fg-deleted").size(), 0);
    EXPECT_TRUE(manager().appsByGroupId().contains("fg-deleted"));
    EXPECT_EQ(storedGroups().value("fg-deleted").toArray().size(), 0);
}

TEST_F(AppLauncherStoreTest, MovingChecksBothIndices)
{
    // Each addition goes to the front, so adding c, b, a gives the order a, b, c.
    for (const char* name : {"c", "b", "a"})
        manager().addApp(app(name));
    ASSERT_EQ(paths(manager().apps()), QStringList({"a", "b", "c"}));
    // With three favourites the valid indices are 0 to 2. A target equal to the size is refused,
    // not taken to mean the end, and a negative source is refused too.
    manager().moveApp(0, 3);
    manager().moveApp(-1, 0);
    EXPECT_EQ(paths(manager().apps()), QStringList({"a", "b", "c"}));
    // The target is the index the favourite has once the move is done: a ends at index 2, giving
    // b, c, a. Read as a place to insert before a is taken out, 2 would give b, a, c instead.
    manager().moveApp(0, 2);
    EXPECT_EQ(paths(manager().apps()), QStringList({"b", "c", "a"}));
    // Decodes the stored bytes rather than asking the manager, so a move that changed only the
    // list in memory would fail here.
    EXPECT_EQ(paths(decodeFavourites(defaults->data(AppLauncherManager::kKey).value()).value()),
              QStringList({"b", "c", "a"}));
    manager().moveApp(0, 1, QStringLiteral("fg-none")); // a group without a list: nothing
    EXPECT_FALSE(manager().appsByGroupId().contains("fg-none"));
}

TEST_F(AppLauncherStoreTest, LoadingDropsEntriesWhoseFileIsGone)
{
    manager().addApp(app("kept"));
    manager().addApp(app("gone"));
    QFile::remove(appsDir + "/gone.desktop");
    dropManager();
    EXPECT_EQ(paths(manager().apps()), QStringList({"kept"}));
    // The stored list is shorter as well: loading writes the result back when it drops an entry,
    // without waiting for the user's next change.
    EXPECT_EQ(storedArray().size(), 1);
}

// One entry without "addedAt" makes the whole list unreadable: it shows empty, nothing is written
// at start, and the first change keeps the unreadable bytes aside before overwriting them.
TEST_F(AppLauncherStoreTest, AnUnreadableListShowsEmptyAndIsKeptAsideOnce)
{
    // This file exists and its entry is well formed, so the empty list below can only come from
    // the second entry spoiling the whole, not from a file that is gone.
    const QString kept = app("kept");
    const QByteArray unreadable =
        "[{\"id\":\"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\",\"path\":\"" + kept.toUtf8()
        + "\",\"addedAt\":1},{\"id\":\"A621E1F8-C36C-495A-93FC-0C247A3E6E5F\",\"path\":\"x\"}]";
    defaults->setData(AppLauncherManager::kKey, unreadable);
    defaults->setData(AppLauncherManager::kKeyByGroup, "not json");
    EXPECT_TRUE(manager().apps().isEmpty());
    EXPECT_TRUE(manager().appsByGroupId().isEmpty());
    EXPECT_EQ(defaults->data(AppLauncherManager::kKey), unreadable);
    EXPECT_FALSE(defaults->contains(AppLauncherManager::kKey + ".unreadable"));

    manager().addApp(kept);
    EXPECT_EQ(defaults->data(AppLauncherManager::kKey + ".unreadable"), unreadable);
    EXPECT_EQ(storedArray().size(), 1);
    // By now the main key holds a readable list again. A second change must not copy that list
    // over the bytes set aside, which are the only remaining trace of what the user had.
    manager().addApp(app("other"));
    EXPECT_EQ(defaults->data(AppLauncherManager::kKey + ".unreadable"), unreadable) << "kept once, not overwritten";

    // The group lists have a key of their own for what is set aside, and it is filled by the first
    // change to a group, independently of the global list.
    manager().addApp(kept, QStringLiteral("fg-a"));
    EXPECT_EQ(defaults->data(AppLauncherManager::kKeyByGroup + ".unreadable"), QByteArray("not json"));
}

TEST_F(AppLauncherStoreTest, StoredIdsReadInEitherCaseAndOddMembersAreIgnored)
{
    const QString kept = app("kept");
    // Four tolerances in one entry: a lower-case id is turned into upper case, a null
    // customIconPath counts as none, an unknown member is skipped, and addedAt 0.25 means 250 ms
    // after the start of 2001.
    defaults->setData(AppLauncherManager::kKey, "[{\"id\":\"e621e1f8-c36c-495a-93fc-0c247a3e6e5f\",\"path\":\""
                                                    + kept.toUtf8()
                                                    + "\",\"addedAt\":0.25,\"customIconPath\":null,\"extra\":[1]}]");
    ASSERT_EQ(manager().apps().size(), 1);
    EXPECT_EQ(manager().apps().first().idString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_FALSE(manager().apps().first().customIconPath);
    EXPECT_EQ(manager().apps().first().addedAt, QDateTime(QDate(2001, 1, 1), QTime(0, 0, 0, 250), Qt::UTC));
}

// Starts each test with two global favourites whose entries have already been read. The editor is
// added last and so stands first in the list, which the icon tests rely on when they take the
// first stored entry.
class AppLauncherRunningTest : public LauncherTest {
protected:
    void SetUp() override
    {
        editor = app("org.example.Editor", "Editor");
        other = app("org.example.Other");
        manager().addApp(other);
        manager().addApp(editor);
        // Entries are read on workers; a test that began earlier could ask about a favourite whose
        // identifier is not known yet.
        settleEntries();
    }
    // Quits as the user's press does: the favourite's entry is read on a worker first.
    void quit(const QString& path)
    {
        manager().quitApp(favourite(path));
        settleEntries();
    }
    // Looks the path up afresh and returns a copy, so a test sees the record as it is now, with
    // its current icon path. Only the global list is searched, and a path that is not listed gives
    // a default-constructed record, not a failure.
    FavouriteApp favourite(const QString& path)
    {
        for (const auto& app : manager().apps()) {
            if (app.path == path)
                return app;
        }
        return {};
    }

    QString editor;
    QString other;
};

TEST_F(AppLauncherRunningTest, RunningMarksFollowTheWorkspace)
{
    QSignalSpy changed(&manager(), &AppLauncherManager::runningBundleIdsChanged);
    EXPECT_FALSE(manager().isRunning(favourite(editor)));
    workspace.setRunning({FakeWorkspace::runningFor(editor, 10, 1)});
    EXPECT_EQ(changed.size(), 1) << "a window change refreshes at once";
    EXPECT_EQ(manager().runningBundleIds(), QSet<QString>({"org.example.Editor"}));
    EXPECT_TRUE(manager().isRunning(favourite(editor)));
    EXPECT_FALSE(manager().isRunning(favourite(other)));

    workspace.setRunning({FakeWorkspace::runningFor(editor, 10, 1)});
    EXPECT_EQ(changed.size(), 1) << "an equal set is not announced";

    // The 2 s timer's tick refreshes what the window list did not announce.
    workspace.running.clear();
    // The list was cleared directly, without the announcement setRunning makes, so nothing has
    // refreshed yet. The timer is checked for its interval and for being active, and the refresh
    // is then called by hand to spare the test a two-second wait.
    EXPECT_EQ(manager().refreshTimer()->interval(), 2000);
    EXPECT_TRUE(manager().refreshTimer()->isActive());
    manager().refreshRunningApps();
    EXPECT_FALSE(manager().isRunning(favourite(editor)));

    // No window list: nothing is running.
    workspace.windowsVisible = false;
    workspace.setRunning({FakeWorkspace::runningFor(editor, 10, 1)});
    EXPECT_FALSE(manager().isRunning(favourite(editor)));
}

// An editor started from a terminal whose program a second entry (its settings) starts too: the
// favourite the user configured is the one marked, and brought forward.
TEST_F(AppLauncherRunningTest, AProgramKnownOnlyByTheEntriesSharingItsExecLineMarksTheConfiguredOne)
{
    const QString settingsEntry = app("org.example.EditorSettings");
    platform::RunningApplication unsure;
    unsure.pid = 20;
    unsure.windows = {5};
    unsure.wmClass = QStringLiteral("Unrelated");
    // Both entries fit the process equally well and the window class matches neither. Only the
    // editor is among the favourites, and that settles which one gets the mark.
    unsure.candidates = {*workspace.entryForFile(editor), *workspace.entryForFile(settingsEntry)};
    QSignalSpy changed(&manager(), &AppLauncherManager::runningBundleIdsChanged);
    workspace.setRunning({unsure});
    // The set of identifiers is empty before and after, yet the signal must fire: the marks also
    // depend on the candidates, and comparing the sets alone would leave the views out of date.
    EXPECT_EQ(changed.size(), 1) << "the marks are drawn again";
    EXPECT_TRUE(manager().runningBundleIds().isEmpty()) << "no entry is known for certain";
    EXPECT_TRUE(manager().isRunning(favourite(editor)));
    EXPECT_FALSE(manager().isRunning(favourite(other)));
    manager().activateApp(favourite(editor));
    ASSERT_EQ(workspace.activated.size(), 1);
    EXPECT_EQ(workspace.activated.first().first, QList<qint64>({20}));
    EXPECT_TRUE(workspace.launched.isEmpty());
}

TEST_F(AppLauncherRunningTest, OpeningLaunchesOrBringsForwardAndAMissingFileRemovesTheGlobalFavourite)
{
    manager().launchApp(favourite(editor));
    EXPECT_EQ(workspace.launched, QStringList({editor}));

    workspace.setRunning({FakeWorkspace::runningFor(editor, 10, 1)});
    manager().launchApp(favourite(editor));
    EXPECT_EQ(workspace.launched.size(), 1) << "a running application is brought forward instead";
    ASSERT_EQ(workspace.activated.size(), 1);
    // Each record pairs the process ids with whether every window is to be raised: false for a
    // plain open, true through activateApp.
    EXPECT_EQ(workspace.activated[0], qMakePair(QList<qint64>{10}, false));

    manager().activateApp(favourite(editor));
    EXPECT_EQ(workspace.activated.last(), qMakePair(QList<qint64>{10}, true)) << "Show All Windows raises every window";
    manager().activateApp(favourite(other));
    EXPECT_EQ(workspace.launched.last(), other) << "not running: opened like Open";

    manager().addApp(editor, QStringLiteral("fg-a"));
    // Taken as a copy while the file still exists. The same path is now listed twice, once
    // globally and once in the group, so the next steps can tell the two lists apart.
    const FavouriteApp grouped = manager().appsByGroupId().value("fg-a").first();
    QFile::remove(editor);
    manager().launchApp(grouped);
    EXPECT_EQ(manager().appsByGroupId().value("fg-a").size(), 1) << "a group's favourite stays listed";
    // Goes to the manager directly, not through the quit helper, and the result is expected at
    // once: a missing file is noticed within the call. The global favourite is removed and no
    // window is closed, although the workspace still lists process 10 as running.
    manager().quitApp(favourite(editor));
    EXPECT_FALSE(paths(manager().apps()).contains("org.example.Editor"));
    EXPECT_EQ(workspace.launched.size(), 2);
    EXPECT_TRUE(workspace.closed.isEmpty());
}

// A double click on a favourite whose application is slow to show up starts it once: the launch is
// under way until the application is seen running; once it has gone, a click starts it again.
TEST_F(AppLauncherRunningTest, AFavouriteOpenedTwiceBeforeItShowsUpIsLaunchedOnce)
{
    SCOPED_TRACE("fired twice: AppLauncherManager::launchApp");
    manager().launchApp(favourite(editor));
    EXPECT_TRUE(manager().isLaunching(favourite(editor)));
    manager().launchApp(favourite(editor));
    // Show All Windows also falls back to launching when nothing runs, so it has to respect a
    // launch under way just as a second click does.
    manager().activateApp(favourite(editor));
    EXPECT_EQ(workspace.launched, QStringList({editor}));
    manager().launchApp(favourite(other));
    EXPECT_EQ(workspace.launched, QStringList({editor, other})) << "another favourite is not held up";

    workspace.setRunning({FakeWorkspace::runningFor(editor, 10, 1)});
    EXPECT_FALSE(manager().isLaunching(favourite(editor)));
    manager().launchApp(favourite(editor));
    EXPECT_EQ(workspace.launched.size(), 2) << "running now: brought forward";
    // The launch ended when the application was seen running. With it gone again neither state
    // holds the click back, so a third start is recorded.
    workspace.setRunning({});
    manager().launchApp(favourite(editor));
    EXPECT_EQ(workspace.launched, QStringList({editor, other, editor}));

    // A launch that fails holds nothing.
    const QString third = app("org.example.Third");
    manager().addApp(third);
    workspace.launchSucceeds = false;
    manager().launchApp(favourite(third));
    EXPECT_FALSE(manager().isLaunching(favourite(third)));
}

TEST_F(AppLauncherRunningTest, QuitClosesWindowsThenAsksTheApplicationThenSignalsOnlyMatchedProcesses)
{
    // A program that merely shares the name: no entry, same window class.
    platform::RunningApplication decoy;
    decoy.pid = 99;
    decoy.windows = {9};
    decoy.wmClass = "org.example.Editor";
    workspace.setRunning({FakeWorkspace::runningFor(editor, 10, 1), decoy, FakeWorkspace::runningFor(editor, 11, 2)});

    quit(editor);
    // One request carries both of the editor's processes. Process 99 has the same window class but
    // no entry, and is left out here and in the signalling below.
    EXPECT_EQ(workspace.closed, (QList<QList<qint64>>{{10, 11}}));
    EXPECT_TRUE(workspace.quitRequests.isEmpty());

    // Each step is tried only when the one before it fails. With windows that stay open the
    // application is asked to quit, and an answer ends the matter before any signal is sent.
    workspace.windowsClose = false;
    workspace.quitAnswered = true;
    quit(editor);
    EXPECT_EQ(workspace.quitRequests, QStringList({"org.example.Editor"}));
    EXPECT_TRUE(workspace.terminated.isEmpty());

    workspace.quitAnswered = false;
    quit(editor);
    EXPECT_EQ(workspace.terminated, (QList<QList<qint64>>{{10, 11}}));

    // Not running: no windows to close, the application is still asked, nothing is signalled.
    workspace.terminated.clear();
    quit(other);
    EXPECT_EQ(workspace.quitRequests.last(), "org.example.Other");
    // The last step is still reached, but with an empty list of processes: one recorded call
    // holding nothing, which is not the same as no call.
    EXPECT_EQ(workspace.terminated, (QList<QList<qint64>>{{}}));

    // An entry that cannot be read (a FIFO under an entry's name would hold any reader), nothing
    // running: the press is answered in words, not silently dropped.
    const QString fifo = appsDir + QStringLiteral("/org.example.Fifo.desktop");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The FIFO is accepted as a favourite because it exists and its name ends in .desktop; its
    // contents matter only when the entry is read.
    manager().addApp(fifo);
    QSignalSpy problem(&manager(), &AppLauncherManager::appProblem);
    const qsizetype asked = workspace.quitRequests.size();
    quit(fifo);
    ASSERT_EQ(problem.size(), 1);
    EXPECT_EQ(problem.first().first().toString(),
              QStringLiteral("Could not quit org.example.Fifo: its desktop entry cannot be read."));
    EXPECT_EQ(workspace.quitRequests.size(), asked);
}

TEST_F(AppLauncherRunningTest, RevealAndNamesComeFromTheEntry)
{
    manager().revealInFileManager(favourite(editor));
    EXPECT_EQ(workspace.revealed, QStringList({editor}));
    EXPECT_EQ(manager().displayName(favourite(editor)), "Editor");
    EXPECT_EQ(manager().displayName(favourite(other)), "org.example.Other");
    EXPECT_EQ(manager().bundleIdentifier(favourite(editor)), "org.example.Editor");
    QFile::remove(other);
    workspace.setRunning({}); // what was read of an entry stands until the next refresh
    // The favourite is still listed after its file has gone, but nothing can be read from it: the
    // identifier is empty and the name falls back to the file name without its extension.
    EXPECT_FALSE(manager().bundleIdentifier(favourite(other)));
    EXPECT_EQ(manager().displayName(favourite(other)), "org.example.Other");
}

class AppLauncherIconTest : public AppLauncherRunningTest {
protected:
    // Hidden files are listed too, so that a temporary copy left behind under a dotted name would
    // be counted.
    QStringList iconFiles() const { return QDir(iconDir).entryList(QDir::Files | QDir::Hidden); }
    QString png(const QString& name, QColor color) const
    {
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(color);
        const QString path = home.file(name);
        // The format is given explicitly, so a name such as blue.jpg still holds PNG data. The
        // extension affects only how the copy is named.
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    // The picture copied in on a worker, as a pick from the file chooser is.
    void setIcon(const FavouriteApp& app, const QString& picture)
    {
        // The call returns before the copy is made. A failed copy ends the wait as well, so this
        // helper shows only that the work is over, not that the icon changed.
        manager().setCustomIcon(app, picture);
        EXPECT_TRUE(tessarine::testing::waitUntil([&] { return !manager().isCopyingIcon(); }, 30000))
            << "the copy never ended";
    }
};

TEST_F(AppLauncherIconTest, IconsAreCopiedUnderTheFavouritesIdWithAKeptExtension)
{
    // The extensions png, jpeg, jpg and icns are kept in lower case; another one, or none, becomes
    // png. Only the name changes: the contents are not converted, nor need they be a picture at
    // all.
    struct Case {
        const char* chosen;
        const char* stored;
    } cases[] = {{"a.PNG", "png"},   {"b.jpeg", "jpeg"}, {"c.JPG", "jpg"},
                 {"d.icns", "icns"}, {"e.gif", "png"},   {"f", "png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        const QString chosen = file(QString::fromLatin1(c.chosen), QByteArray("bytes of ") + c.chosen);
        setIcon(favourite(editor), chosen);
        const QString expected = iconDir + '/' + favourite(editor).idString() + '.' + c.stored;
        EXPECT_EQ(favourite(editor).customIconPath, expected);
        EXPECT_EQ(read(expected), QByteArray("bytes of ") + c.chosen) << "copied byte for byte";
        // The file name changes with the extension, so the new copy does not simply overwrite the
        // old one. Going from a.PNG to b.jpeg leaves an old .png under the same id, which has to
        // be deleted.
        EXPECT_EQ(iconFiles(), QStringList({QFileInfo(expected).fileName()})) << "only the new picture is left";
    }
    EXPECT_EQ(storedArray().first().toObject()["customIconPath"].toString(), *favourite(editor).customIconPath);
}

TEST_F(AppLauncherIconTest, AFailedCopyChangesNothingAndReChoosingTheCurrentIconKeepsIt)
{
    setIcon(favourite(editor), png("first.png", Qt::red));
    const FavouriteApp withIcon = favourite(editor);
    const QByteArray bytes = read(*withIcon.customIconPath);

    setIcon(withIcon, home.file("no-such-picture.png"));
    EXPECT_EQ(favourite(editor), withIcon);
    EXPECT_EQ(read(*withIcon.customIconPath), bytes);
    EXPECT_EQ(iconFiles().size(), 1) << "no temporary file is left behind";

    // The file in the icon folder chosen again: it is its own source.
    setIcon(withIcon, *withIcon.customIconPath);
    EXPECT_EQ(favourite(editor), withIcon);
    EXPECT_EQ(read(*withIcon.customIconPath), bytes);
}

// The pick is copied on a worker: the strip goes on while a camera's photo is read from a slow disk, and
// the favourite points at the copy only once it is whole. Taken back meanwhile (the icon removed, the
// favourite removed), the copy is not left in the folder.
TEST_F(AppLauncherIconTest, APickIsCopiedAwayFromTheStripAndOneTakenBackMeanwhileLeavesNothing)
{
    const FavouriteApp before = favourite(editor);
    manager().setCustomIcon(before, png("red.png", Qt::red));
    EXPECT_TRUE(manager().isCopyingIcon());
    EXPECT_EQ(favourite(editor), before) << "the favourite changed before its copy was whole";
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !manager().isCopyingIcon(); }, 30000));
    ASSERT_TRUE(favourite(editor).customIconPath);
    EXPECT_EQ(iconFiles().size(), 1);

    // The red picture is still in place while the blue one is being copied. Removing the icon must
    // delete the first and also discard the second when its copy ends, or a late worker would
    // bring the icon back.
    manager().setCustomIcon(favourite(editor), png("blue.jpg", Qt::blue));
    manager().removeCustomIcon(favourite(editor));
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !manager().isCopyingIcon(); }, 30000));
    EXPECT_FALSE(favourite(editor).customIconPath);
    EXPECT_TRUE(iconFiles().isEmpty()) << iconFiles().join(' ').toStdString();

    manager().setCustomIcon(favourite(other), png("green.png", Qt::green));
    // The favourite is gone when its copy finishes, so there is no record left to point at the
    // file and the copy has to be thrown away.
    manager().removeApp(favourite(other).id);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !manager().isCopyingIcon(); }, 30000));
    EXPECT_TRUE(iconFiles().isEmpty()) << iconFiles().join(' ').toStdString();
}

TEST_F(AppLauncherIconTest, OnlyPicturesInsideTheIconFolderAreEverDeleted)
{
    const QString outside = file("precious.png", "keep me");
    FavouriteApp tampered = favourite(editor);
    tampered.customIconPath = outside; // as a hand-edited preference might say
    // Puts the record in place without going through the icon copy, so the path arrives unchecked,
    // as it would from the stored list.
    manager().replaceApp(favourite(editor), tampered);
    setIcon(favourite(editor), png("new.png", Qt::blue));
    EXPECT_EQ(read(outside), QByteArray("keep me"));
    manager().removeCustomIcon(favourite(editor));

    tampered = favourite(editor);
    // This path begins with the icon folder's own text but leads two levels up, into share.
    // Comparing the start of the string is not enough; the path must be resolved before it is
    // judged to be inside.
    tampered.customIconPath = iconDir + "/../../precious-too.png";
    file("share/precious-too.png", "keep me too");
    manager().replaceApp(favourite(editor), tampered);
    manager().removeCustomIcon(favourite(editor));
    EXPECT_EQ(read(home.file("share/precious-too.png")), QByteArray("keep me too"));
    // The record lets go of the path even though the file it named is left alone.
    EXPECT_FALSE(favourite(editor).customIconPath);
}

TEST_F(AppLauncherIconTest, RemovingDeletesThePictureAndTheIconFallsBackToTheApplications)
{
    manager().removeCustomIcon(favourite(other)); // none set: nothing deleted, record unchanged
    EXPECT_FALSE(favourite(other).customIconPath);

    // A picture is decoded once, away from the strip; the application's own icon stands in meanwhile.
    const auto shows = [&](const QColor& colour, int side) {
        return tessarine::testing::waitUntil([&] {
            return manager().icon(favourite(editor)).pixmap(side, side).toImage().pixelColor(side / 2, side / 2)
                   == colour;
        });
    };
    QSignalSpy arrived(&manager(), &AppLauncherManager::iconsChanged);
    setIcon(favourite(editor), png("red.png", Qt::red));
    EXPECT_EQ(manager().icon(favourite(editor)).pixmap(8, 8).toImage().pixelColor(4, 4), workspace.iconColor);
    EXPECT_TRUE(shows(Qt::red, 8));
    // The polling asked for the icon many times, yet one picture gives one announcement: repeated
    // requests do not start further decoding.
    EXPECT_EQ(arrived.size(), 1) << "the views are told to draw again";

    // An ICNS picture reads through the image-format plugins.
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::green);
    const QString icns = home.file("green.icns");
    ASSERT_TRUE(QImageWriter(icns, "icns").write(image)) << "the icns image plugin is installed";
    setIcon(favourite(editor), icns);
    EXPECT_TRUE(shows(Qt::green, 32));

    // The path is copied first because the record no longer has it after the removal.
    const QString path = *favourite(editor).customIconPath;
    manager().removeCustomIcon(favourite(editor));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(favourite(editor).customIconPath);
    EXPECT_EQ(manager().icon(favourite(editor)).pixmap(8, 8).toImage().pixelColor(4, 4), workspace.iconColor);

    // Removing a favourite leaves its picture in the folder.
    setIcon(favourite(editor), png("red.png", Qt::red));
    // A finished picture stays when its favourite goes, unlike with removeCustomIcon, and unlike a
    // copy still under way, which is discarded.
    manager().removeApp(favourite(editor).id);
    EXPECT_EQ(iconFiles().size(), 1);
}

// A desktop entry naming a picture file for its icon: it shows once decoded away from the strip at
// the size drawn, a 19000 x 19000 one (1.4 GB of pixels) too. One that does not decode (the same
// picture cut short) leaves the generic application icon in its place, never an empty gap.
TEST_F(AppLauncherIconTest, AnEntrysPictureIconIsDecodedAwayFromTheStripAndABrokenOneLeavesTheGenericIcon)
{
    // 19000 x 19000 pixels at 4 bytes each are 1,444,000,000 bytes once decoded, although the file
    // itself is far smaller because one colour compresses well.
    const QString huge = tessarine::testing::hugeOneColourPng(19000, 19000);
    ASSERT_FALSE(huge.isEmpty());
    // Keeps the first 614,400 bytes, so the header is intact and still announces the full size
    // while the pixel data breaks off. The full file must be longer than that, or left() would
    // return it whole and the case would test nothing.
    const QString cut = file("cut-short.png", read(huge).left(600 * 1024));
    struct Case {
        const char* what;
        QString picture;
        std::optional<QColor> shown; // none: the generic icon
    };
    const Case cases[] = {
        {"a small picture", png("entry-icon.png", Qt::red), QColor(Qt::red)},
        {"a huge picture", huge, QColor(42, 127, 98)},
        {"a huge picture cut short", cut, std::nullopt},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has an entry name of its own, so nothing remembered for one picture can answer
        // for the next.
        const QString entry = app(QStringLiteral("org.example.Pictured%1").arg(++number));
        QFile file(entry);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("Icon=" + QFile::encodeName(c.picture) + "\n");
        // Closed before the manager sees the path, so that the Icon line is on disk and not still
        // in QFile's buffer when the worker reads the entry.
        file.close();
        manager().addApp(entry);
        EXPECT_FALSE(manager().icon(favourite(entry)).pixmap(16, 16).isNull()) << "an icon stands in meanwhile";
        // The entry, then the picture it names, are read on workers.
        settleEntries();
        // Set up after the entries have settled, so announcements from reading the entry are not
        // mistaken for the picture's. The request on the next line comes before the wait because
        // it asks for the picture at the size drawn.
        QSignalSpy arrived(&manager(), &AppLauncherManager::iconsChanged);
        EXPECT_FALSE(manager().icon(favourite(entry)).pixmap(16, 16).isNull()) << "an icon stands in meanwhile";
        // The broken picture must be announced too; views waiting on it would otherwise not learn
        // that decoding has ended.
        ASSERT_TRUE(arrived.wait(tessarine::testing::kEventBoundMs));
        const QIcon icon = manager().icon(favourite(entry));
        ASSERT_FALSE(icon.pixmap(16, 16).isNull()) << "no gap where the icon should be";
        if (c.shown) {
            EXPECT_EQ(icon.pixmap(8, 8).toImage().pixelColor(4, 4), *c.shown);
        }
    }
}

} // namespace
