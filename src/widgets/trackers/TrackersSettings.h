/*
 * Declares the trackers' settings as constants: two names, a default and, for some numbers,
 * limits. They hold no user values; a reader passes the store to get, as
 * effectiveHabitsWidgetCount does below. Being inline, each is one object however many sources
 * include the header. Numbers declared without a range need care where they are used, since
 * nothing here bounds them.
 */
#pragma once

#include "settings/SettingDeclaration.h"

#include <optional>

// The trackers' own settings. The focus timer's desktop tint is read by the desktop layer, so it stays
// in the shared store.
namespace tessarine::widgets::trackers::trackerSettings {

using settings::DeclaredSetting;
using settings::SettingRange;

// Focus timer: what its strip item and full view show.
inline const DeclaredSetting<bool> pomodoroShowIcon{"pomodoroShowIcon", "pomodoro.showIcon", true};
// With the defaults only the icon and the time are on; the play button, the fill bar and both
// cycle displays start off.
inline const DeclaredSetting<bool> pomodoroShowPlayButton{"pomodoroShowPlayButton", "pomodoro.showPlayButton", false};
inline const DeclaredSetting<bool> pomodoroShowFillBar{"pomodoroShowFillBar", "pomodoro.showFillBar", false};
inline const DeclaredSetting<bool> pomodoroShowTime{"pomodoroShowTime", "pomodoro.showTime", true};
inline const DeclaredSetting<bool> pomodoroShowCompletedCycles{"pomodoroShowCompletedCycles",
                                                               "pomodoro.showCompletedCycles", false};
inline const DeclaredSetting<bool> pomodoroShowRemainingCycles{"pomodoroShowRemainingCycles",
                                                               "pomodoro.showRemainingCycles", false};
// Both ranges hold the same limits, here and in the other ranged settings below, so change the two
// together.
inline const DeclaredSetting<qint64> pomodoroCycleSpacing{"pomodoroCycleSpacing", "pomodoro.cycleSpacing", 5,
                                                          SettingRange{0, 20}, SettingRange{0, 20}};
// Declared without a range: code that loops over this count has to cope with zero, negative and
// very large values itself.
inline const DeclaredSetting<qint64> pomodoroDailyCycleCount{"pomodoroDailyCycleCount", "pomodoro.dailyCycleCount", 8};
// Focus timer: its phase lengths (minutes; any stored integer, made safe where they become seconds),
// its cycle and what a phase's end offers.
inline const DeclaredSetting<qint64> pomodoroWorkMinutes{"pomodoroWorkMinutes", "pomodoro.workMinutes", 25};
// saturatingMinutesToSeconds in TrackerTime.h makes such a count into seconds without overflow: 5
// gives 300, and a count above the 64-bit maximum divided by 60 gives that maximum.
inline const DeclaredSetting<qint64> pomodoroBreakMinutes{"pomodoroBreakMinutes", "pomodoro.breakMinutes", 5};
inline const DeclaredSetting<qint64> pomodoroLongBreakMinutes{"pomodoroLongBreakMinutes", "pomodoro.longBreakMinutes",
                                                              30};
// Also without a range, so a reader that divides by it must rule out zero first.
inline const DeclaredSetting<qint64> pomodoroLongBreakAfterCycles{"pomodoroLongBreakAfterCycles",
                                                                  "pomodoro.longBreakAfterCycles", 4};
inline const DeclaredSetting<qint64> pomodoroAddMinutes{"pomodoroAddMinutes", "pomodoro.addMinutes", 5};

// Focus timer: the automatic switch of focus groups. An absent group id means "None".
inline const DeclaredSetting<std::optional<QString>> pomodoroWorkFocusGroupId{
    "pomodoroWorkFocusGroupId", "pomodoro.workFocusGroupId", std::nullopt};
// The optional keeps "None" apart from any text an id might hold, so test it before reading the
// id.
inline const DeclaredSetting<std::optional<QString>> pomodoroBreakFocusGroupId{
    "pomodoroBreakFocusGroupId", "pomodoro.breakFocusGroupId", std::nullopt};
// Off by default, while the three flags for the single phases below start on.
inline const DeclaredSetting<bool> pomodoroAutoSwitchFocusGroups{"pomodoroAutoSwitchFocusGroups",
                                                                 "pomodoro.autoSwitchFocusGroups", false};
inline const DeclaredSetting<bool> pomodoroAutoSwitchToWork{"pomodoroAutoSwitchToWork", "pomodoro.autoSwitchToWork",
                                                            true};
inline const DeclaredSetting<bool> pomodoroAutoSwitchToBreak{"pomodoroAutoSwitchToBreak", "pomodoro.autoSwitchToBreak",
                                                             true};
inline const DeclaredSetting<bool> pomodoroAutoSwitchToLongBreak{"pomodoroAutoSwitchToLongBreak",
                                                                 "pomodoro.autoSwitchToLongBreak", true};
// Zero lies outside the limits, so this setting is no way to ask for an immediate switch; the
// shortest countdown in range is 1 second.
inline const DeclaredSetting<qint64> pomodoroAutoSwitchCountdownSeconds{"pomodoroAutoSwitchCountdownSeconds",
                                                                        "pomodoro.autoSwitchCountdownSeconds", 3,
                                                                        SettingRange{1, 60}, SettingRange{1, 60}};

// Countdown timer.
inline const DeclaredSetting<qint64> timerDefaultMinutes{"timerDefaultMinutes", "timer.defaultMinutes", 5,
                                                         SettingRange{1, 120}, SettingRange{1, 120}};
inline const DeclaredSetting<bool> timerSoundEnabled{"timerSoundEnabled", "timer.soundEnabled", true};

// Habits.
inline const DeclaredSetting<bool> habitsCollapsed{"habitsCollapsed", "habits.collapsed", false};
// Stored as the user set it; the strip shows between 1 and 10 habits.
inline const DeclaredSetting<qint64> habitsWidgetCount{"habitsWidgetCount", "habits.widgetCount", 3,
                                                       SettingRange{1, 10}, SettingRange{1, 10}};
inline const DeclaredSetting<bool> habitsHideOnComplete{"habitsHideOnComplete", "habits.hideOnComplete", false};

// The count to use when showing habits, in place of the stored one: 25 becomes 10, 0 becomes 1 and
// the default 3 stays. The store is only read, so the user's own number is kept.
inline qint64 effectiveHabitsWidgetCount(const settings::WidgetSettingsStore& store)
{
    // These limits repeat those of the declaration above; change them together.
    return settings::clampToRange(habitsWidgetCount.get(store), SettingRange{1, 10});
}

} // namespace tessarine::widgets::trackers::trackerSettings
