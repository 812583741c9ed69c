#pragma once

#include "settings/SettingDeclaration.h"

namespace tessarine::widgets::agenda::todoSettings {

// Stored as the user typed it; the lists show between 1 and 20 items.
inline const settings::DeclaredSetting<qint64> count{"todosCount", "todos.count", 5};
// Tasks of the desktop's task calendars join the widget's own list.
inline const settings::DeclaredSetting<bool> useReminders{"todosUseReminders", "todos.useReminders", false};

inline qint64 effectiveCount(const settings::WidgetSettingsStore& store)
{
    return settings::clampToRange(count.get(store), settings::SettingRange{1, 20});
}

} // namespace tessarine::widgets::agenda::todoSettings
