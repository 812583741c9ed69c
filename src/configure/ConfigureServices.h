#pragma once

#include <QSize>
#include <QString>

#include <functional>
#include <optional>

namespace tessarine::platform {
class Clock;
class HttpClient;
class NotificationCenter;
class UserDefaults;
} // namespace tessarine::platform

namespace tessarine::settings {
class FocusGroupManager;
class WidgetSettingsManager;
class WidgetSettingsStore;
} // namespace tessarine::settings

namespace tessarine::strip {
class AppStatusManager;
}

namespace tessarine::configure {

// Calls into widget subsystems that the configure pages make. Each is optional: a subsystem that is
// not built yet leaves its hook empty and the page only edits the store.
struct WidgetHooks {
    // The countdown timer takes a new default length (minutes) while it is idle.
    std::function<void(qint64 minutes)> timerApplyDefaultDuration;
    // The video remote: is a browser video playing, duck or restore music, probe the tab once.
    std::function<bool()> videoIsPlaying;
    std::function<void(bool isPlaying)> videoUpdateMusicDucking;
    std::function<void()> videoRefresh;
    // Whether the video remote knows a page title (the preview pads the video item by it).
    std::function<bool()> videoHasPageTitle;
};

// Everything the configure window reads and writes, so tests build the window on isolated instances.
struct ConfigureServices {
    platform::UserDefaults& defaults;
    platform::NotificationCenter& notifications;
    platform::Clock& clock;
    platform::HttpClient& http;
    settings::WidgetSettingsStore& store;
    settings::WidgetSettingsManager& widgetSettings;
    settings::FocusGroupManager& focusGroups;
    // The status feed; none in tests that do not exercise it.
    strip::AppStatusManager* appStatus = nullptr;
    WidgetHooks hooks;
    // The main screen's size in points; none without a screen.
    std::function<std::optional<QSize>()> mainScreenSize;
    // The feedback service's base address (absolute URL text); empty when no web host is configured.
    std::function<QString()> feedbackBaseURL;

    // The running program's services: the shared instances.
    static ConfigureServices& shared();
    std::optional<QSize> screenSize() const;
};

} // namespace tessarine::configure
