// Every stored preference keeps its key, kind, default and ranges wherever its setting is declared:
// in the shared store or in the widget folder that owns it.

#include "support/SettingsFixtureTable.h"

#include "settings/SettingDeclaration.h"
#include "settings/WidgetSettingsTable.h"

#include <QDir>
#include <QPluginLoader>
#include <QSet>

#include <algorithm>

namespace tessarine::testing {
namespace {

using namespace settingsfixture;

TEST(StoredPreferences, EveryFixtureRowIsDeclaredOnceWithItsKindDefaultAndRanges)
{
    // A module declares its settings as it is loaded.
    const QDir modules(QStringLiteral(TESSARINE_TEST_MODULE_DIR));
    for (const QString& file : modules.entryList({QStringLiteral("libtessarine_widgets_*.so")}, QDir::Files)) {
        QPluginLoader loader(modules.absoluteFilePath(file));
        ASSERT_TRUE(loader.load()) << loader.errorString().toStdString();
    }
    const std::vector<ExpectedRow> rows = readExpectedRows();
    ASSERT_FALSE(rows.empty());
    QSet<QString> keys;
    for (const ExpectedRow& row : rows) {
        SCOPED_TRACE(QStringLiteral("table.tsv line %1: %2").arg(row.line).arg(row.key).toStdString());
        EXPECT_FALSE(keys.contains(row.key)) << "listed twice";
        keys.insert(row.key);
        const auto& specs = settings::settingSpecs();
        const auto central =
            std::find_if(specs.begin(), specs.end(), [&](const settings::SettingSpec& s) { return s.key == row.key; });
        const settings::SettingDeclaration* declared = settings::findDeclaredSetting(row.key);
        if (central != specs.end()) {
            EXPECT_EQ(declared, nullptr) << "kept by the shared store and declared by a folder";
            continue; // the shared store's own test compares its rows
        }
        if (!declared) {
            ADD_FAILURE() << "no setting has this key";
            continue;
        }
        EXPECT_EQ(kindName(declared->kind).toStdString(), row.kind.toStdString());
        EXPECT_TRUE(sameDefault(declared->kind, declared->defaultValue, row.defaultValue))
            << "default " << declared->defaultValue.toString().toStdString();
        EXPECT_EQ(rangeName(declared->loadRange, ScreenBound::None, "-").toStdString(), row.loadRange.toStdString());
        EXPECT_EQ(rangeName(declared->writeRange, ScreenBound::None, "as-is").toStdString(),
                  row.writeRange.toStdString());
    }
}

} // namespace
} // namespace tessarine::testing
