#pragma once

#include "settings/WidgetRegistrar.h"

#include <QSize>
#include <QString>

#include <functional>
#include <optional>

namespace tessarine::feed {
class AppStatusManager;
}

namespace tessarine::platform {
class AppActivator;
}

namespace tessarine::configure {

// The hooks the widget folders fill at start (see settings/WidgetRegistrar.h).
using WidgetHooks = settings::WidgetHooks;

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
    feed::AppStatusManager* appStatus = nullptr;
    WidgetHooks hooks;
    // The main screen's size in points; none without a screen.
    std::function<std::optional<QSize>()> mainScreenSize;
    // The feedback service's base address (absolute URL text); empty when no web host is configured.
    std::function<QString()> feedbackBaseURL;
    // Brings the window forward; none in tests, where the toolkit's own request does.
    platform::AppActivator* activator = nullptr;

    // The running program's services: the shared instances.
    static ConfigureServices& shared();
    std::optional<QSize> screenSize() const;
    // What a widget folder's page reads and writes, over these services.
    settings::WidgetPageServices pageServices() const;
};

// The feedback service's address for this run, read afresh on each call: "TESSARINE_FEEDBACK_URL" when
// it holds a usable address, else the build's web host; empty when neither names one.
QString configuredFeedbackBaseURL();

} // namespace tessarine::configure
