/*
 * Declares the clipboard's stored settings as shared constants and maps category names to their
 * history counts. The nine category counts load through loadCategoryCount, which lets an older
 * single count stand in where a category has no value of its own. A caller that has a category
 * only by name goes through countFor, which walks the table from categoryCounts and reads the
 * matching setting from the store; code that knows the category uses the constant directly.
 */
#pragma once

#include "settings/SettingDeclaration.h"

#include "platform/defaults/UserDefaults.h"

#include <QString>

#include <array>
#include <utility>

// The clipboard's own settings.
namespace tessarine::widgets::desk::clipboardSettings {

inline const settings::DeclaredSetting<bool> collapsed{"clipboardCollapsed", "clipboard.collapsed", false};
inline const settings::DeclaredSetting<bool> magnifyOnHover{"clipboardMagnifyOnHover", "clipboard.magnifyOnHover",
                                                            false};
// Caps the images shown one by one, apart from countImages, which caps the image history.
// ClipboardWidgetView applies the smaller of the two.
inline const settings::DeclaredSetting<qint64> widgetImageCount{"clipboardWidgetImageCount",
                                                                "clipboard.widgetImageCount", 5};
inline const settings::DeclaredSetting<qint64> widgetColorCount{"clipboardWidgetColorCount",
                                                                "clipboard.widgetColorCount", 5};

// A category's history length. One count for every category was kept under an older key; a category
// never set on its own still takes that count.
inline QVariant loadCategoryCount(const platform::UserDefaults& defaults,
                                  const settings::SettingDeclaration& declaration)
{
    // Tests whether a number is stored, not whether it is nonzero, so a category set to 0 stays at
    // 0 and does not fall through to the older count.
    if (const std::optional<qint64> own = settings::storedInteger(defaults.object(declaration.key)))
        return QVariant(*own);
    // With no count of its own and 12 under the older key, a category loads 12; with neither
    // stored it loads 5. This 5 repeats the default in the declarations below and the fallback in
    // countFor, so change them together.
    return QVariant(settings::storedInteger(defaults.object(QStringLiteral("clipboard.quickCopyCount"))).value_or(5));
}

inline const settings::DeclaredSetting<qint64> countImages{"clipboardCountImages", "clipboard.count.images", 5, {}, {},
                                                           loadCategoryCount};
inline const settings::DeclaredSetting<qint64> countFiles{"clipboardCountFiles", "clipboard.count.files", 5, {}, {},
                                                          loadCategoryCount};
inline const settings::DeclaredSetting<qint64> countLinks{"clipboardCountLinks", "clipboard.count.links", 5, {}, {},
                                                          loadCategoryCount};
inline const settings::DeclaredSetting<qint64> countCode{"clipboardCountCode", "clipboard.count.code", 5, {}, {},
                                                         loadCategoryCount};
inline const settings::DeclaredSetting<qint64> countColors{"clipboardCountColors", "clipboard.count.colors", 5, {}, {},
                                                           loadCategoryCount};
inline const settings::DeclaredSetting<qint64> countEmails{"clipboardCountEmails", "clipboard.count.emails", 5, {}, {},
                                                           loadCategoryCount};
inline const settings::DeclaredSetting<qint64> countAddresses{
    "clipboardCountAddresses", "clipboard.count.addresses", 5, {}, {}, loadCategoryCount};
inline const settings::DeclaredSetting<qint64> countTables{"clipboardCountTables", "clipboard.count.tables", 5, {}, {},
                                                           loadCategoryCount};
inline const settings::DeclaredSetting<qint64> countTexts{"clipboardCountTexts", "clipboard.count.texts", 5, {}, {},
                                                          loadCategoryCount};

// Each category's name as the views ask for it, with its count.
inline const std::array<std::pair<QLatin1StringView, const settings::DeclaredSetting<qint64>*>, 9>& categoryCounts()
{
    // The pointers stay good for the whole run because the settings are inline variables, one
    // object each across the program. Keep the 9 equal to the number of rows: one row too many
    // does not compile, while one too few leaves a pair with a null setting pointer for countFor
    // to meet.
    static const std::array<std::pair<QLatin1StringView, const settings::DeclaredSetting<qint64>*>, 9> counts{{
        {QLatin1StringView("images"), &countImages},
        {QLatin1StringView("files"), &countFiles},
        {QLatin1StringView("links"), &countLinks},
        {QLatin1StringView("code"), &countCode},
        {QLatin1StringView("colors"), &countColors},
        {QLatin1StringView("emails"), &countEmails},
        {QLatin1StringView("addresses"), &countAddresses},
        {QLatin1StringView("tables"), &countTables},
        {QLatin1StringView("texts"), &countTexts},
    }};
    return counts;
}

// The item count of a category ("images", "files", ... "texts"); 5 for any other name.
inline qint64 countFor(const settings::WidgetSettingsStore& store, const QString& category)
{
    // Names are compared exactly, case included, so "Images" matches nothing here and gets the
    // fallback.
    for (const auto& [name, setting] : categoryCounts()) {
        if (category == name)
            return setting->get(store);
    }
    return 5;
}

} // namespace tessarine::widgets::desk::clipboardSettings
