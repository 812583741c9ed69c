#pragma once

#include "settings/SettingDeclaration.h"

namespace tessarine::widgets::agenda::calendarSettings {

inline const settings::DeclaredSetting<bool> showEventCount{"calendarShowEventCount", "calendar.showEventCount", true};
inline const settings::DeclaredSetting<bool> showUpcomingEvent{"calendarShowUpcomingEvent",
                                                               "calendar.showUpcomingEvent", true};
inline const settings::DeclaredSetting<qint64> eventCount{"calendarEventCount", "calendar.eventCount", 1,
                                                          settings::SettingRange{1, 10}, settings::SettingRange{1, 10}};
inline const settings::DeclaredSetting<bool> showStartTime{"calendarShowStartTime", "calendar.showStartTime", true};
inline const settings::DeclaredSetting<bool> showEndTimes{"calendarShowEndTimes", "calendar.showEndTimes", false};

// The stored count is already clamped on load and on write; this keeps a read in range whatever it holds.
inline qint64 effectiveEventCount(const settings::WidgetSettingsStore& store)
{
    return settings::clampToRange(eventCount.get(store), settings::SettingRange{1, 10});
}

} // namespace tessarine::widgets::agenda::calendarSettings
