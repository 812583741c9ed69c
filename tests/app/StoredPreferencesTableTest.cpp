// Every stored preference keeps its key, kind, default and ranges wherever its setting is declared:
// in the shared store or in the widget folder that owns it.

#include "support/SettingsFixtureTable.h"

#include "platform/defaults/FilePreferencesStorage.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "settings/SettingDeclaration.h"
#include "settings/WidgetSettingsStore.h"
#include "settings/WidgetSettingsTable.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPluginLoader>
#include <QSet>

#include <algorithm>

namespace tessarine::testing {
namespace {

using namespace settingsfixture;

// A module declares its settings as it is loaded.
void loadEveryModule()
{
    // The directory comes from the build. A directory with no matching library passes here without
    // a failure; it shows up later, when the keys those modules declare are not found.
    const QDir modules(QStringLiteral(TESSARINE_TEST_MODULE_DIR));
    for (const QString& file : modules.entryList({QStringLiteral("libtessarine_widgets_*.so")}, QDir::Files)) {
        // The loader goes out of scope on each pass, but QPluginLoader's destructor does not
        // unload the library, so what a module declared stays registered for the lookups that
        // follow.
        QPluginLoader loader(modules.absoluteFilePath(file));
        // A failed ASSERT returns from this helper only; the calling test runs on with the modules
        // loaded so far.
        ASSERT_TRUE(loader.load()) << loader.errorString().toStdString();
    }
}

// A file that cannot be opened gives the same empty array as an empty file, so a caller comparing
// two results must first check that one is not empty.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(StoredPreferences, EveryFixtureRowIsDeclaredOnceWithItsKindDefaultAndRanges)
{
    // Has to come before the first lookup, since a folder's settings cannot be found until its
    // module is loaded.
    loadEveryModule();
    const std::vector<ExpectedRow> rows = readExpectedRows();
    // An empty table would let the loop below pass with nothing compared.
    ASSERT_FALSE(rows.empty());
    QSet<QString> keys;
    for (const ExpectedRow& row : rows) {
        SCOPED_TRACE(QStringLiteral("table.tsv line %1: %2").arg(row.line).arg(row.key).toStdString());
        EXPECT_FALSE(keys.contains(row.key)) << "listed twice";
        keys.insert(row.key);
        const auto& specs = settings::settingSpecs();
        const auto central =
            std::find_if(specs.begin(), specs.end(), [&](const settings::SettingSpec& s) { return s.key == row.key; });
        // Both places are searched for each key, because exactly one of them may hold it: found in
        // both is a failure, and so is found in neither.
        const settings::SettingDeclaration* declared = settings::findDeclaredSetting(row.key);
        if (central != specs.end()) {
            EXPECT_EQ(declared, nullptr) << "kept by the shared store and declared by a folder";
            continue; // the shared store's own test compares its rows
        }
        // The row is left here because the checks below dereference the declaration; the remaining
        // rows are still compared.
        if (!declared) {
            ADD_FAILURE() << "no setting has this key";
            continue;
        }
        EXPECT_EQ(kindName(declared->kind).toStdString(), row.kind.toStdString());
        EXPECT_TRUE(sameDefault(declared->kind, declared->defaultValue, row.defaultValue))
            << "default " << declared->defaultValue.toString().toStdString();
        // Ranges are compared as the table's text. The last argument differs between the two
        // calls, "-" for loading and "as-is" for writing, so the two columns must not be mixed up.
        EXPECT_EQ(rangeName(declared->loadRange, ScreenBound::None, "-").toStdString(), row.loadRange.toStdString());
        EXPECT_EQ(rangeName(declared->writeRange, ScreenBound::None, "as-is").toStdString(),
                  row.writeRange.toStdString());
    }
}

// A preferences file as the program wrote it before the widget folders declared their own settings, old
// keys included, reads back as it was, and reading every setting writes nothing: the file stays the same
// byte for byte.
TEST(StoredPreferences, AnEarlierFileLoadsUnchangedAndIsNotRewritten)
{
    loadEveryModule();
    TempHome home;
    const QString path = home.path() + QStringLiteral("/preferences.json");
    const QVariantMap written = {{"pomodoro.showIcon", false},
                                 {"pomodoro.workMinutes", qint64(50)},
                                 {"pomodoro.tintAlpha", 0.3},
                                 {"timer.defaultMinutes", qint64(12)},
                                 {"music.showTitle", true},
                                 {"video.musicDuckPoints", qint64(75)},
                                 {"video.seekSeconds", qint64(30)},
                                 {"clipboard.quickCopyCount", qint64(8)},
                                 {"clipboard.count.links", qint64(3)},
                                 {"quicknote.maxCount", qint64(9)},
                                 {"websearch.browser", "chrome"},
                                 {"todos.count", qint64(0)},
                                 {"habits.widgetCount", qint64(40)},
                                 {"emoji.galleryRecentCount", qint64(99)},
                                 {"emoji.hiddenFromWidget", QByteArray("[\"a\",\"b\"]")},
                                 {"applauncher.maxVisible", qint64(40)},
                                 {"quickfiles.showDesktop", false},
                                 {"drives.itemCount", qint64(3)},
                                 {"git.showBranch", false},
                                 {"git.selectedRepoPath", "/home/someone/src/project"},
                                 {"slack.teamId", "T1"},
                                 {"googleWorkspace.maxMail", qint64(7)},
                                 {"jira.jql", "project = X"},
                                 {"calendar.eventCount", qint64(-4)},
                                 {"tessarine.barPosition", "bottom"},
                                 {"tessarine.dockMode", false},
                                 {"tessarine.notchBackground", false},
                                 {"tessarine.stripAppearance", "minimal"},
                                 {"useFocusGroups", true}};
    {
        // This instance lives only in the inner block, so the file is complete and its writer gone
        // before a second instance opens the same path.
        platform::UserDefaults earlier(std::make_unique<platform::FilePreferencesStorage>(path));
        for (auto it = written.cbegin(); it != written.cend(); ++it)
            earlier.setObject(it.key(), it.value());
        ASSERT_TRUE(earlier.flush());
    }
    const QByteArray before = contentsOf(path);
    // Without this, a file missing both before and after would compare equal at the end.
    ASSERT_FALSE(before.isEmpty());

    platform::UserDefaults defaults(std::make_unique<platform::FilePreferencesStorage>(path));
    platform::NotificationCenter center;
    platform::InMemorySecretStore secrets;
    // The screen size is fixed, so no value that depends on it can vary with the machine running
    // the test.
    settings::WidgetSettingsStore store(defaults, center, secrets, [] { return QSizeF(1512, 982); });
    int read = 0;
    for (const ExpectedRow& row : readExpectedRows()) {
        if (const settings::SettingDeclaration* declared = settings::findDeclaredSetting(row.key)) {
            // The result is dropped on purpose: the read itself is under test, as one that stored
            // a converted or corrected value would change the file.
            store.value(*declared);
            ++read;
        }
    }
    for (const settings::SettingSpec& spec : settings::settingSpecs()) {
        store.value(spec.id);
        ++read;
    }
    // Guards against loops that found hardly anything to read, which would leave the file
    // unchanged for the wrong reason.
    EXPECT_GT(read, 140);
    EXPECT_EQ(store.value(QStringLiteral("pomodoro.showIcon")), QVariant(false));
    // The file holds only video.musicDuckPoints, 75; the new key reads as 25, which is 100 - 75.
    EXPECT_EQ(store.value(QStringLiteral("video.musicDuckingVolume")), QVariant(qint64(25))) << "from the old key";
    // This key is not in the file, so it takes the 8 of clipboard.quickCopyCount.
    EXPECT_EQ(store.value(QStringLiteral("clipboard.count.images")), QVariant(qint64(8))) << "from the old key";
    EXPECT_EQ(store.value(QStringLiteral("applauncher.maxVisible")), QVariant(qint64(40)));
    EXPECT_EQ(store.value(QStringLiteral("git.selectedRepoPath")).toString(), "/home/someone/src/project");
    EXPECT_EQ(store.tessarineBarPosition(), settings::TessarineBarPosition::bottom);

    // Lets work queued by the reads run, so that a write put off to the event loop would happen
    // before the comparison.
    QCoreApplication::processEvents();
    // Pushes out any pending change, so a stray write reaches the disk where the next line can see
    // it.
    ASSERT_TRUE(defaults.flush());
    EXPECT_EQ(contentsOf(path), before) << "the file is written back byte for byte";
    // Checks the values in memory too: calendar.eventCount must still be stored as -4, and keys
    // answered from old ones, such as video.musicDuckingVolume, must not have been added.
    EXPECT_EQ(defaults.dictionaryRepresentation(), written);
}

} // namespace
} // namespace tessarine::testing
