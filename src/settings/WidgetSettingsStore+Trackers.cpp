#include "settings/WidgetSettingsStore.h"

#include "settings/SettingsColor.h"

#include "platform/defaults/UserDefaults.h"

#include <algorithm>

// Focus timer, countdown, music, video, clipboard, notes and browsers: the legacy fallbacks read at
// start, the clipboard category look-up and the derived tint and visualiser colours.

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

QVariant WidgetSettingsStore::loadClipboardCount(const SettingSpec& spec, qint64 legacyCount) const
{
    return QVariant(storedInteger(m_defaults.object(spec.key)).value_or(legacyCount));
}

QVariant WidgetSettingsStore::loadBrowser(const SettingSpec& spec) const
{
    const WebSearchBrowser browser = m_defaults.string(spec.key) == QStringLiteral("chrome")
        ? WebSearchBrowser::chrome
        : WebSearchBrowser::safari;
    return QVariant(toString(browser));
}

qint64 WidgetSettingsStore::clipboardCount(const QString& category) const
{
    static const std::array<std::pair<QLatin1StringView, Setting>, 9> categories{{
        {QLatin1StringView("images"), Setting::clipboardCountImages},
        {QLatin1StringView("files"), Setting::clipboardCountFiles},
        {QLatin1StringView("links"), Setting::clipboardCountLinks},
        {QLatin1StringView("code"), Setting::clipboardCountCode},
        {QLatin1StringView("colors"), Setting::clipboardCountColors},
        {QLatin1StringView("emails"), Setting::clipboardCountEmails},
        {QLatin1StringView("addresses"), Setting::clipboardCountAddresses},
        {QLatin1StringView("tables"), Setting::clipboardCountTables},
        {QLatin1StringView("texts"), Setting::clipboardCountTexts},
    }};
    for (const auto& [key, setting] : categories) {
        if (category == key)
            return integerAt(setting);
    }
    return 5;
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
    assignColor(color, Setting::pomodoroBreakTintRed, Setting::pomodoroBreakTintGreen,
                Setting::pomodoroBreakTintBlue, std::nullopt);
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
