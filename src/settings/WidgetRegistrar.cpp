#include "settings/WidgetRegistrar.h"

namespace tessarine::settings {

bool WidgetRegistrar::addViews(const QString& widgetId, WidgetViewMakers makers)
{
    if (!widgetForId(widgetId))
        return false;
    m_views.insert(widgetId, std::move(makers));
    return true;
}

bool WidgetRegistrar::addSettingsPage(const QString& widgetId, WidgetPageMaker maker)
{
    if (!widgetForId(widgetId) || !maker)
        return false;
    m_settingsPages.insert(widgetId, std::move(maker));
    return true;
}

bool WidgetRegistrar::addDashboard(const QString& widgetId, WidgetPageMaker maker)
{
    if (!hasDashboard(widgetId) || !maker)
        return false;
    m_dashboards.insert(widgetId, std::move(maker));
    return true;
}

bool WidgetRegistrar::hasDashboard(const QString& widgetId)
{
    return widgetId == QLatin1String("pomodoro") || widgetId == QLatin1String("habits")
        || widgetId == QLatin1String("mood");
}

} // namespace tessarine::settings
