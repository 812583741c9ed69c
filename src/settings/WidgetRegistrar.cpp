/*
 * Collects what widget folders register, keyed by widget id; a refused registration returns false
 * and stores nothing. Views, settings pages and palette rows are checked against the catalogue,
 * dashboards against a fixed list of ids. Registering an id again replaces its earlier entry, as
 * QHash::insert overwrites. The program's shared instances are bundled here too, and hook sets
 * from several folders are merged into one.
 */
#include "settings/WidgetRegistrar.h"

#include "settings/FocusGroupManager.h"
#include "settings/WidgetSettingsManager.h"
#include "settings/WidgetSettingsStore.h"

#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/notifications/NotificationCenter.h"

namespace tessarine::settings {

WidgetServices WidgetServices::program()
{
    // The members are references bound by position, so this order must follow the struct's
    // declaration.
    return {platform::UserDefaults::shared(), platform::NotificationCenter::shared(), platform::Clock::system(),
            platform::HttpClient::shared(),   WidgetSettingsStore::shared(),          WidgetSettingsManager::shared(),
            FocusGroupManager::shared()};
}

bool WidgetRegistrar::addViews(const QString& widgetId, WidgetViewMakers makers)
{
    // Only the id is checked; the makers are stored as given.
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

bool WidgetRegistrar::addPaletteRows(const QString& widgetId, CommandProvider provider, CommandRowsWatch watch)
{
    if (!widgetForId(widgetId) || !provider)
        return false;
    m_paletteRows.insert(widgetId, PaletteRowsEntry{std::move(provider), std::move(watch)});
    return true;
}

ProgramActions& programActions()
{
    static ProgramActions actions;
    return actions;
}

void WidgetHooks::mergeFrom(const WidgetHooks& other)
{
    // An empty std::function tests false, so a hook `other` lacks leaves ours alone; where both
    // set one, `other` wins.
    const auto take = [](auto& mine, const auto& theirs) {
        if (theirs)
            mine = theirs;
    };
    // Each hook needs its own line here: one left out would be lost in the merge without any
    // error.
    take(videoHasPageTitle, other.videoHasPageTitle);
    take(toggleDarkMode, other.toggleDarkMode);
    take(togglePreventSleep, other.togglePreventSleep);
    take(toggleMicrophoneMute, other.toggleMicrophoneMute);
    take(quickFolderRoots, other.quickFolderRoots);
    take(bookmarkedQuickFolder, other.bookmarkedQuickFolder);
    take(addToAppLauncher, other.addToAppLauncher);
    take(createGitManager, other.createGitManager);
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
