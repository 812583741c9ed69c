#include "settings/WidgetSettingsStore.h"

#include "settings/SettingsColor.h"

#include "platform/defaults/UserDefaults.h"

#include <algorithm>

// The video autohide flag's older key, the browser choice a declared setting keeps, and the focus
// timer's tint colours built from their components.

namespace tessarine::settings {

QVariant WidgetSettingsStore::loadVideoAutohide() const
{
    // Any value under the current key wins, even one of the wrong kind (which reads as false).
    const QVariant stored = m_defaults.object(QStringLiteral("video.autohide"));
    if (stored.isValid())
        return QVariant(stored.typeId() == QMetaType::Bool && stored.toBool());
    const QVariant legacy = m_defaults.object(QStringLiteral("video.hideWhenNothingPlaying"));
    return QVariant(legacy.typeId() == QMetaType::Bool && legacy.toBool());
}

QVariant WidgetSettingsStore::loadBrowser(const SettingSpec& spec) const
{
    const WebSearchBrowser browser =
        m_defaults.string(spec.key) == QStringLiteral("chrome") ? WebSearchBrowser::chrome : WebSearchBrowser::safari;
    return QVariant(toString(browser));
}

QColor WidgetSettingsStore::pomodoroWorkTintColor() const
{
    return colorFromComponents(pomodoroWorkTintRed(), pomodoroWorkTintGreen(), pomodoroWorkTintBlue());
}

void WidgetSettingsStore::setPomodoroWorkTintColor(const QColor& color)
{
    assignColor(color, Setting::pomodoroWorkTintRed, Setting::pomodoroWorkTintGreen, Setting::pomodoroWorkTintBlue,
                std::nullopt);
}

QColor WidgetSettingsStore::pomodoroBreakTintColor() const
{
    return colorFromComponents(pomodoroBreakTintRed(), pomodoroBreakTintGreen(), pomodoroBreakTintBlue());
}

void WidgetSettingsStore::setPomodoroBreakTintColor(const QColor& color)
{
    assignColor(color, Setting::pomodoroBreakTintRed, Setting::pomodoroBreakTintGreen, Setting::pomodoroBreakTintBlue,
                std::nullopt);
}

QColor WidgetSettingsStore::pomodoroLongBreakTintColor() const
{
    return colorFromComponents(pomodoroLongBreakTintRed(), pomodoroLongBreakTintGreen(), pomodoroLongBreakTintBlue());
}

void WidgetSettingsStore::setPomodoroLongBreakTintColor(const QColor& color)
{
    assignColor(color, Setting::pomodoroLongBreakTintRed, Setting::pomodoroLongBreakTintGreen,
                Setting::pomodoroLongBreakTintBlue, std::nullopt);
}

} // namespace tessarine::settings
