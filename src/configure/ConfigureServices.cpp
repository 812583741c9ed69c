#include "configure/ConfigureServices.h"

#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/notifications/NotificationCenter.h"
#include "settings/FocusGroupManager.h"
#include "settings/WidgetSettingsManager.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/AppStatusManager.h"
#include "strip/ServiceAddresses.h"
#include "widgets/media/VideoBrowserController.h"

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

ConfigureServices& ConfigureServices::shared()
{
    static ConfigureServices* instance = [] {
        auto* services = new ConfigureServices{
            platform::UserDefaults::shared(),
            platform::NotificationCenter::shared(),
            platform::Clock::system(),
            platform::HttpClient::shared(),
            settings::WidgetSettingsStore::shared(),
            settings::WidgetSettingsManager::shared(),
            settings::FocusGroupManager::shared(),
            &strip::AppStatusManager::shared(),
            {},
            primaryScreenSize,
            [] {
                // Self-hosters and tests point the form elsewhere; otherwise the build's web host.
                if (const auto url = platform::HttpClient::urlFromEnvironment("TESSARINE_FEEDBACK_URL"))
                    return url->toString();
                return strip::makerWebBaseURL();
            },
        };
        services->hooks.videoIsPlaying = [] { return widgets::media::VideoBrowserController::shared().isPlaying(); };
        services->hooks.videoHasPageTitle = [] {
            return widgets::media::VideoBrowserController::shared().pageTitle().has_value();
        };
        return services;
    }();
    return *instance;
}

std::optional<QSize> ConfigureServices::screenSize() const
{
    return mainScreenSize ? mainScreenSize() : primaryScreenSize();
}

} // namespace tessarine::configure
