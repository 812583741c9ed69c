// The git widget's settings with behaviour of their own: the watched-folder list and its legacy key,
// the repository selection with its bookmark, and the Git app's path.

#include "widgets/git/GitSettings.h"

#include "platform/bookmarks/Bookmarks.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "settings/WidgetSettingsStore.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace tessarine::widgets::git;
using tessarine::platform::UserDefaults;
using tessarine::settings::WidgetSettingsStore;

namespace {

// Checks the git settings against the values actually stored. A test puts raw values into
// in-memory defaults, builds a store over them with makeStore(), and compares what the settings
// load with what the defaults hold afterwards. Defaults, notification centre and secrets belong to
// the fixture and are shared by every store a test makes, so a second store acts like a restart.
// Raw values must be in place before the store is made, and a store must not be used once its
// defaults are replaced.
class GitSettingsTest : public ::testing::Test {
protected:
    std::unique_ptr<WidgetSettingsStore> makeStore()
    {
        return std::make_unique<WidgetSettingsStore>(*defaults, center, secrets,
                                                     [] { return std::optional<QSizeF>(QSizeF(1512, 982)); });
    }

    // Held by pointer so that a test can swap in empty defaults between table rows.
    std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    tessarine::platform::NotificationCenter center;
    tessarine::platform::InMemorySecretStore secrets;
};

// "AAEC" is valid Base64, but the blank and "!" in the second element are not. One bad element
// makes the whole list load as empty instead of being dropped from it.
TEST_F(GitSettingsTest, FolderListWithABadElementLoadsEmptyAndIsKeptAsideBeforeTheFirstWrite)
{
    // The folder list holds Base64 elements; one that does not decode makes the list unreadable.
    const QByteArray badElement = R"(["AAEC", "not base64!"])";
    defaults->setData("git.watchedFolderBookmarks", badElement);
    auto store = makeStore();
    EXPECT_TRUE(gitSettings::watchedFolderBookmarks.get(*store).isEmpty());
    // Loading and reading write nothing; the copy is only made once the old value is about to be
    // overwritten.
    EXPECT_FALSE(defaults->contains("git.watchedFolderBookmarks.unreadable"));
    gitSettings::watchedFolderBookmarks.set(*store, {QByteArray("\x01\x02", 2)});
    // The copy holds the original bytes, so the folders that did decode are not lost either.
    EXPECT_EQ(defaults->data("git.watchedFolderBookmarks.unreadable"), badElement);
}

// What counts is whether the new list decodes, not whether it holds a folder: "[]" decodes and
// keeps the old key, while a missing or broken list lets it go.
TEST_F(GitSettingsTest, TheLegacyFolderKeyGoesOnlyWhenNoFolderListDecodes)
{
    struct Row {
        const char* name;
        // Unset means the key is absent, which is not the same as an empty value.
        std::optional<QVariant> stored;
        bool legacyRemoved;
    };
    // "YWI=" is Base64 for "ab". Without its padding the text has three characters instead of four
    // and is refused, so decoding is strict.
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
        defaults = UserDefaults::inMemory();
        defaults->setStringArray("git.watchedFolders", {"/old"});
        if (row.stored)
            defaults->setObject("git.watchedFolderBookmarks", *row.stored);
        // Works on the defaults directly, before a store exists.
        gitSettings::removeLegacyKeys(*defaults);
        EXPECT_EQ(defaults->contains("git.watchedFolders"), !row.legacyRemoved);
        if (row.stored) {
            EXPECT_EQ(defaults->object("git.watchedFolderBookmarks"), *row.stored) << "the list itself stays";
        }
        auto store = makeStore();
        // Reading row.stored without a check relies on the table: each row that keeps the old key
        // has a value. A new row with no value and false here would break this line.
        if (!row.legacyRemoved && row.stored->toByteArray() != "[]") {
            EXPECT_EQ(gitSettings::watchedFolderBookmarks.get(*store), QByteArrayList{"ab"});
        }
    }

    // Nothing else is touched, and with nothing to clean up nothing is written.
    defaults = UserDefaults::inMemory();
    defaults->setData("git.watchedFolderBookmarks", "[]");
    defaults->setString("git.repoPath", "");
    // Comparing the whole dictionary also catches keys that were added, not just changes to the
    // two set above.
    const QVariantMap before = defaults->dictionaryRepresentation();
    gitSettings::removeLegacyKeys(*defaults);
    EXPECT_EQ(defaults->dictionaryRepresentation(), before) << "an empty legacy path is not a path and stays";
}

TEST_F(GitSettingsTest, WatchedFolderPathsResolveEachBookmarkInOrder)
{
    // The lengths are given because a bookmark is raw data: without one, the leading zero byte
    // would end the first array at once. Each length counts the escaped byte, so 1 + 4 and 1 + 7.
    const QByteArray gone("\x00gone", 5);
    const QByteArray present("\xffpresent", 8);
    // Takes the place of the real bookmark lookup, so no folder has to exist on disk.
    const auto resolve = [&](const QByteArray& bookmark) -> std::optional<QString> {
        if (bookmark == present)
            return QStringLiteral("/home/me/src/tessarine");
        return std::nullopt;
    };
    auto store = makeStore();
    EXPECT_TRUE(gitSettings::watchedFolderPaths(*store, resolve).isEmpty());

    int changes = 0;
    gitSettings::watchedFolderBookmarks.onChange(*store, store.get(), [&] { ++changes; });
    gitSettings::watchedFolderBookmarks.set(*store, {gone, present});
    // Setting two entries at once announces one change, not one for each entry.
    EXPECT_EQ(changes, 1);
    // An unresolved bookmark keeps its place as "Unknown". Dropping it would shift the later paths
    // away from the positions of their bookmarks.
    EXPECT_EQ(gitSettings::watchedFolderPaths(*store, resolve), (QStringList{"Unknown", "/home/me/src/tessarine"}));

    // A second store over the same defaults shows that the bytes, including zero and 0xff, survive
    // being written and read.
    auto reloaded = makeStore();
    EXPECT_EQ(gitSettings::watchedFolderBookmarks.get(*reloaded), (QByteArrayList{gone, present}));
}

// No resolver is passed here, so real folders are needed: both are bookmarked while they exist,
// then one is deleted.
TEST_F(GitSettingsTest, WatchedFoldersUseTheBookmarkCodecByDefault)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath("kept") && QDir(root.path()).mkpath("removed"));
    const QString kept = root.filePath("kept");
    const auto keptBookmark = tessarine::platform::Bookmarks::createFromPath(kept);
    const auto removedBookmark = tessarine::platform::Bookmarks::createFromPath(root.filePath("removed"));
    ASSERT_TRUE(keptBookmark && removedBookmark);
    ASSERT_TRUE(QDir(root.filePath("removed")).removeRecursively());

    auto store = makeStore();
    // The deleted folder goes first, to show that it does not stop the next one from resolving.
    gitSettings::watchedFolderBookmarks.set(*store, {*removedBookmark, *keptBookmark});
    EXPECT_EQ(gitSettings::watchedFolderPaths(*store), (QStringList{"Unknown", kept}));
}

TEST_F(GitSettingsTest, ClearingTheRepositoryPathClearsItsBookmark)
{
    defaults->setString("git.repoPath", "/legacy/repo");
    gitSettings::removeLegacyKeys(*defaults);
    EXPECT_FALSE(defaults->contains("git.repoPath"));
    auto store = makeStore();
    // The old path is dropped, not carried over into the new selection.
    EXPECT_FALSE(gitSettings::selectedRepoPath.get(*store));

    // Set before the path, to show that assigning a path leaves an existing bookmark alone; only
    // clearing removes it.
    gitSettings::selectedRepoBookmark.set(*store, QByteArray("bookmark"));
    gitSettings::setSelectedRepoPath(*store, QStringLiteral("/home/me/repo"));
    EXPECT_EQ(defaults->string("git.selectedRepoPath"), QStringLiteral("/home/me/repo"));
    EXPECT_EQ(gitSettings::selectedRepoBookmark.get(*store), QByteArray("bookmark"));

    QStringList announced;
    // Connected after the first writes, so the list holds only what clearing announces: the path
    // first, then the bookmark.
    QObject::connect(store.get(), &WidgetSettingsStore::settingChanged, store.get(),
                     [&](const QString& key) { announced.append(key); });
    gitSettings::setSelectedRepoPath(*store, std::nullopt);
    EXPECT_FALSE(defaults->contains("git.selectedRepoPath"));
    EXPECT_FALSE(defaults->contains("git.selectedRepoBookmark"));
    EXPECT_FALSE(gitSettings::selectedRepoBookmark.get(*store));
    EXPECT_EQ(announced, (QStringList{"git.selectedRepoPath", "git.selectedRepoBookmark"}));
}

TEST_F(GitSettingsTest, GitToolPathIsTrimmedOnLoadAndWrittenAsAssigned)
{
    struct Row {
        QString stored;
        std::optional<QString> loaded;
    };
    // Blanks, tabs and line ends around the path are cut on loading; a value made only of them
    // loads as no path.
    for (const Row& row : {Row{" \t/usr/bin/gitg\n", QStringLiteral("/usr/bin/gitg")}, Row{"   \n", std::nullopt}}) {
        defaults->setString("git.toolAppPath", row.stored);
        auto store = makeStore();
        EXPECT_EQ(gitSettings::toolAppPath.get(*store), row.loaded);
        EXPECT_EQ(defaults->string("git.toolAppPath"), row.stored) << "loading writes nothing";
    }

    auto store = makeStore();
    gitSettings::setToolAppPath(*store, QStringLiteral("  "));
    // Assigning stores the text as it is, even when it is only blanks. Trimming belongs to
    // loading, so the raw value and the loaded one can differ.
    EXPECT_EQ(defaults->string("git.toolAppPath"), QStringLiteral("  "));
    gitSettings::setToolAppPath(*store, QString());
    // An empty path removes the key instead of storing an empty text.
    EXPECT_FALSE(defaults->contains("git.toolAppPath"));
    EXPECT_FALSE(gitSettings::toolAppPath.get(*store));
}

} // namespace
