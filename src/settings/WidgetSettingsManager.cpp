/*
 * Keeps the separator style, the separator switch and the widget spacing in memory, loaded once by
 * the constructor and written back by each setter. The setters share one order: member,
 * preference, change signal if the value differs, then the notification. Whoever is told by either
 * route therefore finds the member and the preference already updated.
 */
#include "settings/WidgetSettingsManager.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "settings/FocusGroupManager.h"
#include "settings/SettingsNotifications.h"

#include <cmath>

namespace tessarine::settings {

WidgetSettingsManager::WidgetSettingsManager(platform::UserDefaults& defaults,
                                             platform::NotificationCenter& notifications, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_notifications(notifications)
{
    const std::optional<QString> storedStyle = m_defaults.string(kSeparatorStyleKey);
    // Missing and unrecognised text both end up as line.
    m_separatorStyle = separatorStyleFromString(storedStyle.value_or(QString())).value_or(SeparatorStyle::line);
    if (m_separatorStyle == SeparatorStyle::space) {
        m_separatorStyle = SeparatorStyle::line;
        m_defaults.setString(kSeparatorStyleKey, toString(SeparatorStyle::line));
    }

    const QVariant enabled = m_defaults.object(kSeparatorsEnabledKey);
    // Only a value stored as a real bool counts; a missing one, or a number such as 1, reads as
    // off.
    m_separatorsEnabled = enabled.typeId() == QMetaType::Bool && enabled.toBool();

    const QVariant spacing = m_defaults.object(kWidgetSpacingKey);
    switch (spacing.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        m_widgetSpacing = clampedSpacing(spacing.toDouble());
        break;
    default:
        m_widgetSpacing = kDefaultWidgetSpacing;
        break;
    }
}

WidgetSettingsManager& WidgetSettingsManager::shared()
{
    FocusGroupManager::shared();
    static WidgetSettingsManager instance(platform::UserDefaults::shared(), platform::NotificationCenter::shared());
    return instance;
}

double WidgetSettingsManager::clampedSpacing(double spacing)
{
    // std::clamp hands NaN back unchanged, since its comparisons with NaN are false, so NaN needs
    // its own case.
    if (std::isnan(spacing))
        return kDefaultWidgetSpacing;
    return std::clamp(spacing, kMinWidgetSpacing, kMaxWidgetSpacing);
}

void WidgetSettingsManager::announce()
{
    m_notifications.post(tessarineWidgetSettingsDidChange);
}

void WidgetSettingsManager::setSeparatorStyle(SeparatorStyle style)
{
    const bool changed = style != m_separatorStyle;
    m_separatorStyle = style;
    m_defaults.setString(kSeparatorStyleKey, toString(style));
    if (changed)
        emit separatorStyleChanged();
    announce();
}

void WidgetSettingsManager::setSeparatorsEnabled(bool enabled)
{
    const bool changed = enabled != m_separatorsEnabled;
    m_separatorsEnabled = enabled;
    m_defaults.setBool(kSeparatorsEnabledKey, enabled);
    if (changed)
        emit separatorsEnabledChanged();
    announce();
}

void WidgetSettingsManager::setWidgetSpacing(double spacing)
{
    const bool changed = !(spacing == m_widgetSpacing);
    m_widgetSpacing = spacing;
    // Setting 30 leaves the member at 30 but stores 20, so the next load reads 20.
    m_defaults.setDouble(kWidgetSpacingKey, clampedSpacing(spacing));
    if (changed)
        emit widgetSpacingChanged();
    announce();
}

} // namespace tessarine::settings

#include "moc_WidgetSettingsManager.cpp"
