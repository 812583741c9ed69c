#pragma once

#include <QString>
#include <QVariant>

#include <array>
#include <cstddef>
#include <optional>

namespace tessarine::settings {

// Every persisted setting of the strip and the widgets, in loading order.
enum class Setting : int {
    // Widget settings read outside their folder: the focus timer's desktop tint (the desktop layer), music
    // and video (the strip hides them, the configure preview draws video's buttons)
    pomodoroDesktopTint,
    pomodoroTintAlpha,
    pomodoroWorkTintRed,
    pomodoroWorkTintGreen,
    pomodoroWorkTintBlue,
    pomodoroBreakTintRed,
    pomodoroBreakTintGreen,
    pomodoroBreakTintBlue,
    pomodoroLongBreakTintRed,
    pomodoroLongBreakTintGreen,
    pomodoroLongBreakTintBlue,
    musicAutohide,
    videoShowThumbnail,
    videoAutohide,
    videoHideSeekStepButtons,
    videoHidePlayButton,
    // The launcher's (the tray menu, the git tool) and the credentials (in the secret store)
    appLauncherAppsByFocusGroup,
    appLauncherMagnifyOnHover,
    gitToken,
    slackUserToken,
    googleWorkspaceOAuthClientSecret,
    jiraApiToken,
    // Strip
    tessarineShowBackground,
    tessarineBackgroundPerWidget,
    tessarineBackgroundUseSystem,
    tessarineBackgroundRed,
    tessarineBackgroundGreen,
    tessarineBackgroundBlue,
    tessarineBackgroundAlpha,
    tessarineBackgroundCornerRadius,
    tessarineNotchBackground,
    tessarineStripAppearance,
    tessarineAutoHide,
    tessarineBarPosition,
    tessarineDockMode,
    tessarineDockPadding,
    tessarineOffsetX,
    tessarineOffsetY,
    tessarineWidgetMagnifyOnHover,
    tessarineMenuBarScale,
    useFocusGroups,
    // Not a setting: the number of them.
    settingCount
};

inline constexpr std::size_t kSettingCount = static_cast<std::size_t>(Setting::settingCount);

inline constexpr std::size_t indexOf(Setting setting)
{
    return static_cast<std::size_t>(setting);
}

// How a setting is kept in memory and in the preferences.
enum class SettingKind {
    Bool,            // a boolean preference
    Integer,         // a signed 64-bit integer preference
    Double,          // a double preference
    Text,            // a string preference
    OptionalText,    // a string preference; none removes the key
    OptionalData,    // a data preference; none removes the key
    TextList,        // JSON array of strings, stored as data
    DataList,        // JSON array of padded standard Base64 strings, stored as data
    Browser,         // WebSearchBrowser raw value
    BarPosition,     // TessarineBarPosition raw value
    StripAppearance, // TessarineStripAppearance raw value
};

// A closed interval; values are raised to the lower bound first, so NaN ends on the lower bound.
struct SettingRange {
    double lower;
    double upper;
};

// The strip offsets are bounded by the main screen's size at the moment of reading or writing.
enum class ScreenBound { None, Width, Height };

struct SettingSpec {
    Setting id;
    const char* property; // the Q_PROPERTY name; its NOTIFY signal is property + "Changed"
    QString key;
    SettingKind kind;
    // In the in-memory form: bool, qint64, double, QString (also the raw value of an enumeration),
    // QStringList, QByteArrayList; an invalid QVariant for an absent optional value.
    QVariant defaultValue;
    std::optional<SettingRange> loadRange;  // applied to a stored value, never to the default
    std::optional<SettingRange> writeRange; // applied to the value written; the property keeps its own
    ScreenBound screenBound;
    bool secret; // kept in the secret store, never in the preferences
};

const std::array<SettingSpec, kSettingCount>& settingSpecs();
inline const SettingSpec& settingSpec(Setting setting)
{
    return settingSpecs()[indexOf(setting)];
}

// A stored preference value taken as the kind a setting asks for, without conversion between kinds:
// an integer setting takes only integers, a double setting any number; a boolean is neither.
std::optional<qint64> storedInteger(const QVariant& stored);
std::optional<double> storedNumber(const QVariant& stored);

double clampToRange(double value, SettingRange range);
qint64 clampToRange(qint64 value, SettingRange range);

// Brings a value into the in-memory form of its kind, so a caller may pass an int for an integer setting
// or an enumeration's raw value; a text that is no raw value of the enumeration is no value at all.
QVariant normalizedSettingValue(SettingKind kind, const QVariant& value);

} // namespace tessarine::settings
