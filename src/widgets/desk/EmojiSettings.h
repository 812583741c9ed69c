/*
 * Declares the emoji widget's stored settings, which callers read, write and observe through a
 * WidgetSettingsStore. Two helper functions read the counts and clamp them to their ranges.
 */
#pragma once

#include "settings/SettingDeclaration.h"

#include <QStringList>

#include <optional>

// The emoji widget's own settings.
namespace tessarine::widgets::desk::emojiSettings {

// The limits 1 and 12 are repeated in effectiveWidgetCount() and in the settings page's stepper,
// so change them together.
inline const settings::DeclaredSetting<qint64> widgetCount{
    "emojiWidgetCount", "emoji.widgetCount", 6, settings::SettingRange{1, 12}, settings::SettingRange{1, 12}};
inline const settings::DeclaredSetting<qint64> galleryRecentCount{"emojiGalleryRecentCount", "emoji.galleryRecentCount",
                                                                  20, settings::SettingRange{5, 50},
                                                                  settings::SettingRange{5, 50}};
// Entries are matched as whole strings, so a skin tone variant must be listed separately from its
// base emoji.
inline const settings::DeclaredSetting<QStringList> hiddenFromWidget{"emojiHiddenFromWidget",
                                                                     "emoji.hiddenFromWidget",
                                                                     {}};
// None: every emoji shows its own default tone.
inline const settings::DeclaredSetting<std::optional<QString>> preferredSkinTone{
    "emojiPreferredSkinTone", "emoji.preferredSkinTone", std::nullopt};

inline qint64 effectiveWidgetCount(const settings::WidgetSettingsStore& store)
{
    return settings::clampToRange(widgetCount.get(store), settings::SettingRange{1, 12});
}

// Clamps on reading, so a stored 80 counts as 50 and a stored 2 as 5.
inline qint64 effectiveGalleryRecentCount(const settings::WidgetSettingsStore& store)
{
    return settings::clampToRange(galleryRecentCount.get(store), settings::SettingRange{5, 50});
}

} // namespace tessarine::widgets::desk::emojiSettings
