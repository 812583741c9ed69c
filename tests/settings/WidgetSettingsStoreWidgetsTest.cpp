// Widget settings with behaviour of their own: legacy keys read at start, clamped count reads, JSON
// lists and the git folder and repository settings.

#include "StoreFixture.h"

#include "platform/bookmarks/Bookmarks.h"

#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace tessarine::settings::testing {
namespace {

using WidgetStoreTest = StoreTest;

TEST_F(WidgetStoreTest, LegacyKeysAreHonouredAndLeftInPlace)
{
    struct Row {
        const char* name;
        QVariantMap stored;
        Setting setting;
        QVariant expected;
    };
    const std::vector<Row> rows = {
        {"old autohide flag", {{"video.hideWhenNothingPlaying", true}}, Setting::videoAutohide, true},
        {"current autohide key of the wrong kind still wins",
         {{"video.autohide", "true"}, {"video.hideWhenNothingPlaying", true}}, Setting::videoAutohide, false},
        {"current autohide key", {{"video.autohide", true}, {"video.hideWhenNothingPlaying", false}},
         Setting::videoAutohide, true},
        {"duck points 75", {{"video.musicDuckPoints", 75}}, Setting::videoMusicDuckingVolume, qint64(25)},
        {"duck points below 5", {{"video.musicDuckPoints", 2}}, Setting::videoMusicDuckingVolume, qint64(95)},
        {"duck points above 90", {{"video.musicDuckPoints", 95}}, Setting::videoMusicDuckingVolume, qint64(10)},
        {"volume wins over points", {{"video.musicDuckingVolume", 40}, {"video.musicDuckPoints", 75}},
         Setting::videoMusicDuckingVolume, qint64(40)},
        {"volume clamped", {{"video.musicDuckingVolume", 130}}, Setting::videoMusicDuckingVolume, qint64(100)},
        {"points of the wrong kind", {{"video.musicDuckPoints", "75"}}, Setting::videoMusicDuckingVolume, qint64(25)},
        {"category count wins", {{"clipboard.quickCopyCount", 8}, {"clipboard.count.links", 3}},
         Setting::clipboardCountLinks, qint64(3)},
        {"old quick-copy count, unclamped", {{"clipboard.quickCopyCount", 80}}, Setting::clipboardCountImages,
         qint64(80)},
        {"old quick-copy count of the wrong kind", {{"clipboard.quickCopyCount", "8"}}, Setting::clipboardCountTexts,
         qint64(5)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        defaults = platform::UserDefaults::inMemory();
        for (auto it = row.stored.cbegin(); it != row.stored.cend(); ++it)
            defaults->setObject(it.key(), it.value());
        const QVariantMap before = defaults->dictionaryRepresentation();
        auto store = makeStore();
        EXPECT_EQ(store->value(row.setting), row.expected);
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            EXPECT_EQ(defaults->object(it.key()), it.value()) << it.key().toStdString();
    }
}

TEST_F(WidgetStoreTest, ClipboardCountLooksUpExactCategoryKeys)
{
    defaults->setInteger("clipboard.quickCopyCount", 8);
    defaults->setInteger("clipboard.count.links", 3);
    auto store = makeStore();
    EXPECT_EQ(store->clipboardCount("links"), 3);
    EXPECT_EQ(store->clipboardCount("images"), 8);
    EXPECT_EQ(store->clipboardCount("Links"), 5);
    EXPECT_EQ(store->clipboardCount(""), 5);
}

TEST_F(WidgetStoreTest, BrowsersLoadChromeOnlyFromItsExactRawValue)
{
    defaults->setString("websearch.browser", "chrome");
    defaults->setString("maps.browser", "Chrome");
    auto store = makeStore();
    EXPECT_EQ(store->webSearchBrowser(), WebSearchBrowser::chrome);
    EXPECT_EQ(store->mapsBrowser(), WebSearchBrowser::safari);
}

TEST_F(WidgetStoreTest, EffectiveCountsClampWhatThePropertiesKeep)
{
    defaults->setInteger("todos.count", 0);
    defaults->setInteger("drives.itemCount", 3);
    defaults->setInteger("emoji.galleryRecentCount", 99);
    defaults->setInteger("calendar.eventCount", -4);
    auto store = makeStore();

    EXPECT_EQ(store->todosCount(), 0);
    EXPECT_EQ(store->effectiveTodosCount(), 1);
    EXPECT_EQ(store->drivesItemCount(), 5);
    EXPECT_EQ(store->emojiGalleryRecentCount(), 50);
    EXPECT_EQ(store->calendarEventCount(), 1);

    store->setTodosCount(99);
    EXPECT_EQ(store->effectiveTodosCount(), 20);
    store->setHabitsWidgetCount(0);
    EXPECT_EQ(defaults->integer("habits.widgetCount"), 1);
    EXPECT_EQ(store->habitsWidgetCount(), 0);
    EXPECT_EQ(store->effectiveHabitsWidgetCount(), 1);
    store->setDrivesItemCount(80);
    EXPECT_EQ(defaults->integer("drives.itemCount"), 80);
    EXPECT_EQ(store->effectiveDrivesItemCount(), 50);
    store->setEmojiWidgetCount(13);
    EXPECT_EQ(store->effectiveEmojiWidgetCount(), 12);

    auto next = makeStore();
    EXPECT_EQ(next->drivesItemCount(), 50);
}

TEST_F(WidgetStoreTest, UnreadableListLoadsEmptyAndIsKeptAsideBeforeTheFirstWrite)
{
    const QByteArray notStrings = R"(["😀", 2])";
    struct Row {
        const char* name;
        QVariant stored;
    };
    for (const Row& row : {Row{"a string instead of data", QStringLiteral("[\"😀\"]")},
                           Row{"data that is not an array of strings", notStrings},
                           Row{"data that is not JSON", QByteArray("\x01\x02", 2)}}) {
        SCOPED_TRACE(row.name);
        defaults = platform::UserDefaults::inMemory();
        defaults->setObject("emoji.hiddenFromWidget", row.stored);
        auto store = makeStore();
        EXPECT_TRUE(store->emojiHiddenFromWidget().isEmpty());
        // Loading leaves the unreadable value alone.
        EXPECT_EQ(defaults->object("emoji.hiddenFromWidget"), row.stored);
        EXPECT_FALSE(defaults->contains("emoji.hiddenFromWidget.unreadable"));

        store->setEmojiHiddenFromWidget({QStringLiteral("🙂"), QStringLiteral("👍")});
        EXPECT_EQ(defaults->object("emoji.hiddenFromWidget.unreadable"), row.stored);
        const QJsonDocument written = QJsonDocument::fromJson(*defaults->data("emoji.hiddenFromWidget"));
        EXPECT_EQ(written.toVariant(), QVariant(QVariantList{"🙂", "👍"}));

        // Once kept aside, later writes do not overwrite the copy.
        store->setEmojiHiddenFromWidget({});
        EXPECT_EQ(defaults->object("emoji.hiddenFromWidget.unreadable"), row.stored);
    }

    // The folder list holds Base64 elements; one that does not decode makes the list unreadable.
    const QByteArray badElement = R"(["AAEC", "not base64!"])";
    defaults = platform::UserDefaults::inMemory();
    defaults->setData("git.watchedFolderBookmarks", badElement);
    auto store = makeStore();
    EXPECT_TRUE(store->gitWatchedFolderBookmarks().isEmpty());
    EXPECT_FALSE(defaults->contains("git.watchedFolderBookmarks.unreadable"));
    store->setGitWatchedFolderBookmarks({QByteArray("\x01\x02", 2)});
    EXPECT_EQ(defaults->data("git.watchedFolderBookmarks.unreadable"), badElement);
}

TEST_F(WidgetStoreTest, GitFolderListCleansUpTheLegacyKeyOnlyWhenNothingDecodes)
{
    struct Row {
        const char* name;
        std::optional<QVariant> stored;
        bool legacyRemoved;
    };
    const std::vector<Row> rows = {
        {"absent", std::nullopt, true},
        {"not data", QVariant(QStringLiteral("[]")), true},
        {"not base64", QVariant(QByteArray(R"(["not base64!"])")), true},
        {"unpadded base64", QVariant(QByteArray(R"(["YWI"])")), true},
        {"empty array", QVariant(QByteArray("[]")), false},
        {"one folder", QVariant(QByteArray(R"(["YWI="])")), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        defaults = platform::UserDefaults::inMemory();
        defaults->setStringArray("git.watchedFolders", {"/old"});
        if (row.stored)
            defaults->setObject("git.watchedFolderBookmarks", *row.stored);
        auto store = makeStore();
        EXPECT_EQ(defaults->contains("git.watchedFolders"), !row.legacyRemoved);
        if (!row.legacyRemoved && row.stored->toByteArray() != "[]") {
            EXPECT_EQ(store->gitWatchedFolderBookmarks(), QByteArrayList{"ab"});
        }
    }
}

TEST_F(WidgetStoreTest, WatchedFolderPathsResolveEachBookmarkInOrder)
{
    const QByteArray gone("\x00gone", 5);
    const QByteArray present("\xffpresent", 8);
    bookmarkPaths.insert(present, QStringLiteral("/home/me/src/tessarine"));
    auto store = makeStore();
    EXPECT_TRUE(store->gitWatchedFolderPaths().isEmpty());

    QSignalSpy pathsChanged(store.get(), &WidgetSettingsStore::gitWatchedFolderBookmarksChanged);
    store->setGitWatchedFolderBookmarks({gone, present});
    EXPECT_EQ(pathsChanged.count(), 1);
    EXPECT_EQ(store->gitWatchedFolderPaths(), (QStringList{"Unknown", "/home/me/src/tessarine"}));

    auto reloaded = makeStore();
    EXPECT_EQ(reloaded->gitWatchedFolderBookmarks(), (QByteArrayList{gone, present}));
}

TEST_F(WidgetStoreTest, ClearingTheRepositoryPathClearsItsBookmark)
{
    defaults->setString("git.repoPath", "/legacy/repo");
    auto store = makeStore();
    EXPECT_FALSE(defaults->contains("git.repoPath"));
    EXPECT_FALSE(store->gitSelectedRepoPath());

    store->setGitSelectedRepoBookmark(QByteArray("bookmark"));
    store->setGitSelectedRepoPath(QStringLiteral("/home/me/repo"));
    EXPECT_EQ(store->gitSelectedRepoBookmark(), QByteArray("bookmark"));

    QSignalSpy bookmarkChanged(store.get(), &WidgetSettingsStore::gitSelectedRepoBookmarkChanged);
    store->setGitSelectedRepoPath(std::nullopt);
    EXPECT_FALSE(defaults->contains("git.selectedRepoPath"));
    EXPECT_FALSE(defaults->contains("git.selectedRepoBookmark"));
    EXPECT_FALSE(store->gitSelectedRepoBookmark());
    EXPECT_EQ(bookmarkChanged.count(), 1);

    // An empty legacy value is not a path and stays.
    defaults->setString("git.repoPath", "");
    auto next = makeStore();
    EXPECT_TRUE(defaults->contains("git.repoPath"));
}

TEST_F(WidgetStoreTest, GitToolPathIsTrimmedOnLoadAndWrittenAsAssigned)
{
    struct Row {
        QString stored;
        std::optional<QString> loaded;
    };
    for (const Row& row : {Row{" \t/usr/bin/gitg\n", QStringLiteral("/usr/bin/gitg")}, Row{"   \n", std::nullopt}}) {
        defaults->setString("git.toolAppPath", row.stored);
        auto store = makeStore();
        EXPECT_EQ(store->gitToolAppPath(), row.loaded);
    }

    auto store = makeStore();
    store->setGitToolAppPath(QStringLiteral("  "));
    EXPECT_EQ(defaults->string("git.toolAppPath"), QStringLiteral("  "));
    store->setGitToolAppPath(QString());
    EXPECT_FALSE(defaults->contains("git.toolAppPath"));
}

TEST_F(WidgetStoreTest, OptionalTextRemovesItsKeyOnNoneAndRewritesQuietly)
{
    auto store = makeStore();
    store->setPomodoroWorkFocusGroupId(QStringLiteral("fg-work"));
    QSignalSpy changed(store.get(), &WidgetSettingsStore::pomodoroWorkFocusGroupIdChanged);

    defaults->remove("pomodoro.workFocusGroupId");
    store->setPomodoroWorkFocusGroupId(QStringLiteral("fg-work"));
    EXPECT_EQ(defaults->string("pomodoro.workFocusGroupId"), QStringLiteral("fg-work"));
    EXPECT_EQ(changed.count(), 0);

    store->setPomodoroWorkFocusGroupId(std::nullopt);
    EXPECT_FALSE(defaults->contains("pomodoro.workFocusGroupId"));
    EXPECT_EQ(changed.count(), 1);

    // An empty text is a value, not none.
    store->setEmojiPreferredSkinTone(QString());
    EXPECT_EQ(defaults->string("emoji.preferredSkinTone"), QString());
}

TEST_F(WidgetStoreTest, WidgetSettersPostNoNotification)
{
    auto store = makeStore();
    posted.clear();
    for (const SettingSpec& spec : settingSpecs()) {
        if (spec.key.startsWith(QStringLiteral("tessarine.")) || spec.id == Setting::useFocusGroups)
            continue;
        store->setValue(spec.id, store->value(spec.id));
    }
    EXPECT_TRUE(posted.isEmpty()) << posted.join(", ").toStdString();
}

} // namespace
} // namespace tessarine::settings::testing

namespace tessarine::settings::testing {
namespace {

TEST_F(WidgetStoreTest, WatchedFoldersUseTheBookmarkCodecByDefault)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath("kept") && QDir(root.path()).mkpath("removed"));
    const QString kept = root.filePath("kept");
    const auto keptBookmark = platform::Bookmarks::createFromPath(kept);
    const auto removedBookmark = platform::Bookmarks::createFromPath(root.filePath("removed"));
    ASSERT_TRUE(keptBookmark && removedBookmark);
    ASSERT_TRUE(QDir(root.filePath("removed")).removeRecursively());

    WidgetSettingsStore store(*defaults, center, secrets, [this] { return screen; });
    store.setGitWatchedFolderBookmarks({*removedBookmark, *keptBookmark});
    EXPECT_EQ(store.gitWatchedFolderPaths(), (QStringList{"Unknown", kept}));
}

} // namespace
} // namespace tessarine::settings::testing
