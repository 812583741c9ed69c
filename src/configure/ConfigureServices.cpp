/*
 * Gathers the program's shared instances into the one set of services the configure window works
 * on. shared() builds that set on first use and hands out the same object afterwards, while
 * pageServices() passes a narrower selection of it to the widget pages. Screen size and feedback
 * address are stored as functions, so each is looked up when asked for, not when the set is built.
 */
#include "configure/ConfigureServices.h"

#include "feed/AppStatusManager.h"
#include "feed/ServiceAddresses.h"
#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/x11/AppActivator.h"
#include "settings/FocusGroupManager.h"
#include "settings/WidgetSettingsManager.h"
#include "settings/WidgetSettingsStore.h"

#include <QGuiApplication>
#include <QScreen>

namespace tessarine::configure {

namespace {

std::optional<QSize> primaryScreenSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return screen->geometry().size();
}

} // namespace

QString configuredFeedbackBaseURL()
{
    // Self-hosters and tests point the form elsewhere; otherwise the build's web host.
    if (const auto url = platform::HttpClient::urlFromEnvironment("TESSARINE_FEEDBACK_URL"))
        return url->toString();
    return feed::makerWebBaseURL();
}

ConfigureServices& ConfigureServices::shared()
{
    static ConfigureServices* instance = [] {
        // Filled by position, so the entries must follow the order of the struct's fields. The
        // empty braces are the hooks, which start out blank. The object is never deleted, so its
        // address stays valid until the process ends.
        auto* services = new ConfigureServices{
            platform::UserDefaults::shared(),
            platform::NotificationCenter::shared(),
            platform::Clock::system(),
            platform::HttpClient::shared(),
            settings::WidgetSettingsStore::shared(),
            settings::WidgetSettingsManager::shared(),
            settings::FocusGroupManager::shared(),
            &feed::AppStatusManager::shared(),
            {},
            primaryScreenSize,
            configuredFeedbackBaseURL,
            &platform::AppActivator::shared(),
        };
        return services;
    }();
    return *instance;
}

std::optional<QSize> ConfigureServices::screenSize() const
{
    // Only an unset function falls back to the real screen; one that is set and returns none is
    // taken at its word.
    return mainScreenSize ? mainScreenSize() : primaryScreenSize();
}

settings::WidgetPageServices ConfigureServices::pageServices() const
{
    return {defaults, notifications, clock, http, store, widgetSettings, focusGroups};
}

} // namespace tessarine::configure
