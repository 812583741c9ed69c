#pragma once

#include "settings/SettingDeclaration.h"

// The drives widget's own settings.
namespace tessarine::widgets::files::drivesSettings {

// Written as given; read back into 5...50.
inline const settings::DeclaredSetting<qint64> itemCount{"drivesItemCount", "drives.itemCount", 20,
                                                         settings::SettingRange{5, 50}};

inline qint64 effectiveItemCount(const settings::WidgetSettingsStore& store)
{
    return settings::clampToRange(itemCount.get(store), settings::SettingRange{5, 50});
}

} // namespace tessarine::widgets::files::drivesSettings
