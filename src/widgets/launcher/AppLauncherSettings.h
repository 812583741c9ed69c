#pragma once

#include "settings/SettingDeclaration.h"

// The launcher's own settings. Whether apps follow the focus group and the hover magnification are
// read outside this folder too (the tray menu, the git tool's icon), so they stay in the shared store.
namespace tessarine::widgets::launcher::launcherSettings {

// Shown as "Collapsed" (inverted) on the page: false keeps the strip item to its first icon.
inline const settings::DeclaredSetting<bool> expanded{"appLauncherExpanded", "applauncher.expanded", true};
// Stored as the user typed it; the strip shows between 1 and 12 icons.
inline const settings::DeclaredSetting<qint64> maxVisible{"appLauncherMaxVisible", "applauncher.maxVisible", 6};

inline qint64 effectiveMaxVisible(const settings::WidgetSettingsStore& store)
{
    return settings::clampToRange(maxVisible.get(store), settings::SettingRange{1, 12});
}

} // namespace tessarine::widgets::launcher::launcherSettings
