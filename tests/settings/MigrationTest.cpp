/*
 * Checks two migrations that run at start: copying preference keys from an earlier prefix to the
 * current one, and moving the earlier support folder to its current name. The key tests fill
 * in-memory preferences, run the migration and look at the keys that result; one of them goes on
 * to build a settings store on the same preferences. The folder tests work under a temporary home
 * and look at the disk after each call, including calls that have to leave both sides as they
 * were.
 */
#include "settings/Migration.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/paths/AppPaths.h"
#include "platform/secrets/SecretStore.h"
#include "settings/WidgetSettingsStore.h"
#include "support/TempHome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>

using namespace tessarine::settings;
using tessarine::platform::UserDefaults;

TEST(MigrateLegacyDefaults, CopiesEarlierPrefixesOnceAndExistingKeysWin)
{
    auto defaults = UserDefaults::inMemory();
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    defaults->setBool("quorin_dropzone_expanded", true);
    // Both prefixes hold this key with opposite values, so the check for false below passes only
    // if the value already under the current prefix is kept.
    defaults->setBool("quorin_habits_done", true);
    defaults->setBool("tessarine_habits_done", false);
    defaults->setDouble("quorin.menuBarScale", 1.5);
    defaults->setData("quorin_stocks_tickers", QByteArray("[\"ACME\"]"));
    defaults->setDate("quorin_timer_started", when);
    defaults->setDictionary("quorin_moods", QVariantMap{{"a", qint64(1)}});
    // The key is the prefix with nothing after it. It still counts as a match and maps to the bare
    // current prefix.
    defaults->setString("quorin.", "bare prefix");
    // Three near misses: a different letter case, the prefix not at the start, and no separator
    // after it. The match has to be case-sensitive, start at the first character and include the
    // `_` or `.`.
    defaults->setBool("Quorin.autoHide", true);
    defaults->setBool("xquorin.autoHide", true);
    defaults->setBool("quorinautoHide", true);

    migrateLegacyDefaults(*defaults);

    EXPECT_EQ(defaults->object("tessarine_dropzone_expanded"), QVariant(true));
    EXPECT_EQ(defaults->object("tessarine_habits_done"), QVariant(false));
    EXPECT_EQ(defaults->object("tessarine.menuBarScale"), QVariant(1.5));
    EXPECT_EQ(defaults->data("tessarine_stocks_tickers"), QByteArray("[\"ACME\"]"));
    EXPECT_EQ(defaults->date("tessarine_timer_started"), when);
    EXPECT_EQ(defaults->dictionary("tessarine_moods"), (QVariantMap{{"a", qint64(1)}}));
    EXPECT_EQ(*defaults->string("tessarine."), "bare prefix");
    // The names a looser match would have made out of the three near misses.
    for (const char* untouched : {"tessarine.autoHide", "xtessarine.autoHide", "tessarineautoHide"})
        EXPECT_FALSE(defaults->contains(untouched)) << untouched;
    EXPECT_EQ(defaults->object("quorin_dropzone_expanded"), QVariant(true)); // earlier keys stay
    EXPECT_EQ(defaults->object(kDidMigrateFromQuorinPrefixKey), QVariant(true));

    // Once the flag is set, later earlier-prefixed keys are never copied.
    defaults->setBool("quorin_later", true);
    migrateLegacyDefaults(*defaults);
    EXPECT_FALSE(defaults->contains("tessarine_later"));
}

TEST(MigrateLegacyDefaults, WithNothingEarlierOnlyTheFlagIsWritten)
{
    auto defaults = UserDefaults::inMemory();
    defaults->setString("tessarine.barPosition", "top");
    migrateLegacyDefaults(*defaults);
    // The two keys are the bar position that was already there and the flag; copying or defaulting
    // anything else would raise the count.
    EXPECT_EQ(defaults->allKeys().size(), 2);
    EXPECT_TRUE(defaults->boolValue(kDidMigrateFromQuorinPrefixKey));
}

// Run before the settings store exists, the earlier dock and notch choices reach this very start;
// the store, once created, writes its own values for those keys and would otherwise win.
TEST(MigrateLegacyDefaults, EarlierDockAndNotchFlagsSurviveTheFirstStart)
{
    auto defaults = UserDefaults::inMemory();
    defaults->setBool("quorin.dockMode", true);
    defaults->setBool("quorin.notchBackground", false);
    defaults->setString("quorin.barPosition", "bottom");

    migrateLegacyDefaults(*defaults);
    tessarine::platform::NotificationCenter center;
    tessarine::platform::InMemorySecretStore secrets;
    WidgetSettingsStore store(*defaults, center, secrets, [] { return std::optional<QSizeF>(QSizeF(1440, 900)); });

    EXPECT_TRUE(store.tessarineDockMode());
    // No appearance is stored as such. The test supplies only the two flags, dock mode on and
    // notch background off.
    EXPECT_EQ(store.tessarineStripAppearance(), TessarineStripAppearance::dock);
    EXPECT_EQ(store.tessarineBarPosition(), TessarineBarPosition::bottom);
    EXPECT_EQ(defaults->object("tessarine.dockMode"), QVariant(true));
}

namespace {

// Looks at the path itself and does not follow a link, so a dangling link counts as present. Only
// a definite not-found reads as absent; if the query fails in some other way, the type differs and
// the path reads as present.
bool exists(const QString& path)
{
    std::error_code error;
    return std::filesystem::symlink_status(path.toStdString(), error).type() != std::filesystem::file_type::not_found;
}

// Makes the parent folders first, because opening a file for writing does not create them.
// ASSERT_TRUE returns from this helper only, which is why it must be void; the calling test runs
// on after a failure.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened reads as empty, so a missing file and an empty one look the same
// here. Use exists() where that difference matters.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(MigrateSupportFolder, MovesTheEarlierFolderOnlyWhenTheCurrentOneIsMissing)
{
    tessarine::testing::TempHome home;
    const QString base = tessarine::platform::AppPaths::appSupportDir();
    const QString earlier = base + "/Quorin";
    const QString current = base + "/Tessarine";

    // Neither exists: nothing happens, and a missing base folder is no error.
    migrateSupportFolder();
    EXPECT_FALSE(exists(current));

    writeFile(earlier + "/VoiceMemos/memo.m4a", "memo");
    migrateSupportFolder();
    EXPECT_FALSE(exists(earlier));
    EXPECT_EQ(readFile(current + "/VoiceMemos/memo.m4a"), "memo");

    // Both exist: nothing moves.
    writeFile(earlier + "/old.txt", "old");
    // The current folder is left over from the move above and writeFile has just created the
    // earlier one again, so both are present. Their contents must not be merged either.
    migrateSupportFolder();
    EXPECT_EQ(readFile(earlier + "/old.txt"), "old");
    EXPECT_FALSE(exists(current + "/old.txt"));
}

TEST(MigrateSupportFolder, MovesAPlainFileAndNeverReplacesADanglingLink)
{
    tessarine::testing::TempHome home;
    const QString base = home.path() + "/support";
    writeFile(base + "/Quorin", "a file");
    migrateSupportFolder(base);
    EXPECT_EQ(readFile(base + "/Tessarine"), "a file");
    EXPECT_FALSE(exists(base + "/Quorin"));

    const QString other = home.path() + "/other";
    writeFile(other + "/Quorin/x", "x");
    // The target of this link is never created. A check that follows links would take the name as
    // free, and the move could then replace the link.
    ASSERT_TRUE(QFile::link(other + "/nowhere", other + "/Tessarine"));
    migrateSupportFolder(other);
    EXPECT_EQ(readFile(other + "/Quorin/x"), "x");
    EXPECT_TRUE(QFileInfo(other + "/Tessarine").isSymLink());

    // With an empty base the call only has to return; there is no result to compare.
    migrateSupportFolder(QString());
}
