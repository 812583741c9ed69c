/*
 * Holds the constant table that describes each setting of the strip and the widgets, and the small
 * functions that bring a value into the form such a setting needs. A value read from the
 * preferences is checked by its stored type and comes out empty when the type does not fit, while
 * a value handed in by a caller is converted to the setting's kind. The clamps then hold numbers
 * inside a range. None of these functions looks at the table: the caller takes the kind and the
 * ranges from a row and passes them in. The table is the only state, and it does not change once
 * built.
 */
#include "settings/WidgetSettingsTable.h"

#include "settings/SettingsEnums.h"

#include <QByteArrayList>
#include <QStringList>

#include <cmath>

namespace tessarine::settings {

namespace {

// The table below keeps one setting a line, so it reads down its columns; the helper that builds a
// row keeps its fields in the same order.
// clang-format off
SettingSpec spec(Setting id, const char* property, const char* key, SettingKind kind, QVariant defaultValue,
                 std::optional<SettingRange> loadRange, std::optional<SettingRange> writeRange,
                 ScreenBound screenBound, bool secret)
{
    // The braces fill the struct by position, so the order here must match the member order of
    // SettingSpec. The two ranges share one type, as do property and key, so the compiler would
    // not notice if either pair were swapped. The property pointer is stored as it is and must
    // outlive the table, which the string literals in the rows do.
    return SettingSpec{id, property, QString::fromLatin1(key), kind, std::move(defaultValue),
                       loadRange, writeRange, screenBound, secret};
}

} // namespace

// Returns the same table on each call, built during the first one. settingSpec() finds a row by
// the enumerator's number and does not compare ids, so the rows must stand in exactly the order of
// Setting: pomodoroTintAlpha has the number 1 and must be the second row. A new enumerator needs
// its row at the same place.
const std::array<SettingSpec, kSettingCount>& settingSpecs()
{
    // A row too many does not compile, but a row too few does: the last element would then be an
    // empty spec with a null property. Defaults are written in the type of their kind, 1.0 rather
    // than 1 for a Double, because QVariant keeps the type it is given and an int would not be the
    // in-memory form.
    static const std::array<SettingSpec, kSettingCount> specs{{
        // Widget settings read outside their folder: the focus timer's desktop tint (the desktop layer), music
        // and video (the strip hides them, the configure preview draws video's buttons)
        spec(Setting::pomodoroDesktopTint, "pomodoroDesktopTint", "pomodoro.desktopTint", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::pomodoroTintAlpha, "pomodoroTintAlpha", "pomodoro.tintAlpha", SettingKind::Double, QVariant(0.12), SettingRange{0, 1}, std::nullopt, ScreenBound::None, false),
        spec(Setting::pomodoroWorkTintRed, "pomodoroWorkTintRed", "pomodoro.workTintRed", SettingKind::Double, QVariant(1.0), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::pomodoroWorkTintGreen, "pomodoroWorkTintGreen", "pomodoro.workTintGreen", SettingKind::Double, QVariant(0.55), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::pomodoroWorkTintBlue, "pomodoroWorkTintBlue", "pomodoro.workTintBlue", SettingKind::Double, QVariant(0.2), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::pomodoroBreakTintRed, "pomodoroBreakTintRed", "pomodoro.breakTintRed", SettingKind::Double, QVariant(0.2), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::pomodoroBreakTintGreen, "pomodoroBreakTintGreen", "pomodoro.breakTintGreen", SettingKind::Double, QVariant(0.75), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::pomodoroBreakTintBlue, "pomodoroBreakTintBlue", "pomodoro.breakTintBlue", SettingKind::Double, QVariant(0.75), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::pomodoroLongBreakTintRed, "pomodoroLongBreakTintRed", "pomodoro.longBreakTintRed", SettingKind::Double, QVariant(0.5), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::pomodoroLongBreakTintGreen, "pomodoroLongBreakTintGreen", "pomodoro.longBreakTintGreen", SettingKind::Double, QVariant(0.4), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::pomodoroLongBreakTintBlue, "pomodoroLongBreakTintBlue", "pomodoro.longBreakTintBlue", SettingKind::Double, QVariant(0.9), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::musicAutohide, "musicAutohide", "music.autohide", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::videoShowThumbnail, "videoShowThumbnail", "video.showThumbnail", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::videoAutohide, "videoAutohide", "video.autohide", SettingKind::Bool, QVariant(false), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::videoHideSeekStepButtons, "videoHideSeekStepButtons", "video.hideSeekStepButtons", SettingKind::Bool, QVariant(false), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::videoHidePlayButton, "videoHidePlayButton", "video.hidePlayButton", SettingKind::Bool, QVariant(false), std::nullopt, std::nullopt, ScreenBound::None, false),
        // The launcher's (the tray menu, the git tool) and the credentials (in the secret store)
        spec(Setting::appLauncherAppsByFocusGroup, "appLauncherAppsByFocusGroup", "applauncher.appsByFocusGroup", SettingKind::Bool, QVariant(false), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::appLauncherMagnifyOnHover, "appLauncherMagnifyOnHover", "applauncher.magnifyOnHover", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::gitToken, "gitToken", "git.token", SettingKind::Text, QVariant(QString()), std::nullopt, std::nullopt, ScreenBound::None, true),
        spec(Setting::slackUserToken, "slackUserToken", "slack.userToken", SettingKind::Text, QVariant(QString()), std::nullopt, std::nullopt, ScreenBound::None, true),
        spec(Setting::googleWorkspaceOAuthClientSecret, "googleWorkspaceOAuthClientSecret", "googleWorkspace.oauthClientSecret", SettingKind::Text, QVariant(QString()), std::nullopt, std::nullopt, ScreenBound::None, true),
        spec(Setting::jiraApiToken, "jiraApiToken", "jira.apiToken", SettingKind::Text, QVariant(QString()), std::nullopt, std::nullopt, ScreenBound::None, true),
        // Strip
        spec(Setting::tessarineShowBackground, "tessarineShowBackground", "tessarine.showBackground", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::tessarineBackgroundPerWidget, "tessarineBackgroundPerWidget", "tessarine.backgroundPerWidget", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::tessarineBackgroundUseSystem, "tessarineBackgroundUseSystem", "tessarine.backgroundUseSystem", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::tessarineBackgroundRed, "tessarineBackgroundRed", "tessarine.backgroundRed", SettingKind::Double, QVariant(0.0), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::tessarineBackgroundGreen, "tessarineBackgroundGreen", "tessarine.backgroundGreen", SettingKind::Double, QVariant(0.0), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::tessarineBackgroundBlue, "tessarineBackgroundBlue", "tessarine.backgroundBlue", SettingKind::Double, QVariant(0.0), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::tessarineBackgroundAlpha, "tessarineBackgroundAlpha", "tessarine.backgroundAlpha", SettingKind::Double, QVariant(0.5), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::tessarineBackgroundCornerRadius, "tessarineBackgroundCornerRadius", "tessarine.backgroundCornerRadius", SettingKind::Double, QVariant(20.0), SettingRange{0, 20}, SettingRange{0, 20}, ScreenBound::None, false),
        spec(Setting::tessarineNotchBackground, "tessarineNotchBackground", "tessarine.notchBackground", SettingKind::Bool, QVariant(false), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::tessarineStripAppearance, "tessarineStripAppearance", "tessarine.stripAppearance", SettingKind::StripAppearance, QVariant(QStringLiteral("minimal")), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::tessarineAutoHide, "tessarineAutoHide", "tessarine.autoHide", SettingKind::Bool, QVariant(false), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::tessarineBarPosition, "tessarineBarPosition", "tessarine.barPosition", SettingKind::BarPosition, QVariant(QStringLiteral("top")), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::tessarineDockMode, "tessarineDockMode", "tessarine.dockMode", SettingKind::Bool, QVariant(false), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::tessarineDockPadding, "tessarineDockPadding", "tessarine.dockPadding", SettingKind::Double, QVariant(3.0), SettingRange{0, 24}, SettingRange{0, 24}, ScreenBound::None, false),
        spec(Setting::tessarineOffsetX, "tessarineOffsetX", "tessarine.offsetX", SettingKind::Double, QVariant(0.0), std::nullopt, std::nullopt, ScreenBound::Width, false),
        spec(Setting::tessarineOffsetY, "tessarineOffsetY", "tessarine.offsetY", SettingKind::Double, QVariant(0.0), std::nullopt, std::nullopt, ScreenBound::Height, false),
        spec(Setting::tessarineWidgetMagnifyOnHover, "tessarineWidgetMagnifyOnHover", "tessarine.widgetMagnifyOnHover", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::tessarineMenuBarScale, "tessarineMenuBarScale", "tessarine.menuBarScale", SettingKind::Double, QVariant(1.0), SettingRange{1, 3}, SettingRange{1, 3}, ScreenBound::None, false),
        spec(Setting::useFocusGroups, "useFocusGroups", "focusGroups.useFocusGroups", SettingKind::Bool, QVariant(false), std::nullopt, std::nullopt, ScreenBound::None, false),
    }};
    // clang-format on
    return specs;
}

// Decides by the type the variant holds, not by whether it could be converted: QVariant would turn
// the text "12" into 12 and true into 1, and both give none here. A double gives none too, even
// 3.0, and so does an invalid variant.
std::optional<qint64> storedInteger(const QVariant& stored)
{
    switch (stored.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return stored.toLongLong();
    default:
        return std::nullopt;
    }
}

// Takes floating types as they are and widens integers, so a stored 5 gives 5.0, while true and
// the text "0.5" give none. Integers beyond 2^53 may lose their last digits in a double. NaN and
// infinities pass through and are left to clampToRange.
std::optional<double> storedNumber(const QVariant& stored)
{
    if (stored.typeId() == QMetaType::Double || stored.typeId() == QMetaType::Float)
        return stored.toDouble();
    // Reusing storedInteger keeps one list of what counts as an integer, so both functions leave
    // out booleans and texts alike.
    if (const std::optional<qint64> integer = storedInteger(stored))
        return static_cast<double>(*integer);
    return std::nullopt;
}

// With the range 0 to 24, -1 gives 0, 30 gives 24 and 7.5 stays. Infinities end on the nearer
// bound. The lower bound must not exceed the upper one.
double clampToRange(double value, SettingRange range)
{
    // NaN compares false with everything, so without its own test it would pass both comparisons
    // and be returned unchanged.
    if (std::isnan(value) || value < range.lower)
        return range.lower;
    return value > range.upper ? range.upper : value;
}

// Compares as integers, so large values stay exact. A plain int argument is ambiguous between the
// two overloads and has to be cast to qint64 or double first.
qint64 clampToRange(qint64 value, SettingRange range)
{
    // The cast drops the fraction, so a lower bound of 0.5 would become 0: ranges for integers
    // should have whole bounds, and these must fit into 64 bits. With 1 to 3, 0 gives 1 and 7
    // gives 3.
    const auto lower = static_cast<qint64>(range.lower);
    const auto upper = static_cast<qint64>(range.upper);
    if (value < lower)
        return lower;
    return value > upper ? upper : value;
}

// Converts freely, unlike storedInteger and storedNumber: for Integer, the text "12" becomes 12
// and "abc" becomes 0. Enumeration and optional kinds may return an invalid variant, so the caller
// has to check for that. Ranges are not applied here.
QVariant normalizedSettingValue(SettingKind kind, const QVariant& value)
{
    switch (kind) {
    case SettingKind::Bool:
        // QVariant reads a text as false only when it is empty, "0" or "false" in any case; "no"
        // would become true.
        return QVariant(value.toBool());
    case SettingKind::Integer:
        return QVariant(value.toLongLong());
    case SettingKind::Double:
        return QVariant(value.toDouble());
    case SettingKind::Text:
        // An absent value becomes an empty text here, whereas OptionalText keeps it absent.
        return QVariant(value.toString());
    // A text that is no raw value of the enumeration is no value at all.
    case SettingKind::Browser:
        // The parsed enumeration only decides whether the text is accepted; what is kept is the
        // text itself, the same form the table's defaults have.
        return webSearchBrowserFromString(value.toString()) ? QVariant(value.toString()) : QVariant();
    case SettingKind::BarPosition:
        return tessarineBarPositionFromString(value.toString()) ? QVariant(value.toString()) : QVariant();
    case SettingKind::StripAppearance:
        return tessarineStripAppearanceFromString(value.toString()) ? QVariant(value.toString()) : QVariant();
    case SettingKind::OptionalText:
        // Validity is tested first because toString() on an invalid variant gives an empty string,
        // which would turn "no value" into a value that is present but empty.
        return value.isValid() ? QVariant(value.toString()) : QVariant();
    case SettingKind::OptionalData:
        return value.isValid() ? QVariant(value.toByteArray()) : QVariant();
    case SettingKind::TextList:
        return QVariant(value.toStringList());
    case SettingKind::DataList:
        // QVariant has no constructor for a QByteArrayList, hence fromValue. A value that cannot
        // be converted becomes an empty list.
        return QVariant::fromValue(value.value<QByteArrayList>());
    }
    // Reached only by a number outside the enumerators, as each kind returns above. Without a
    // default case the compiler can warn when a new kind is not handled.
    return value;
}

} // namespace tessarine::settings
