/*
 * Builds, from in-memory stores and a fake clock, the objects a strip needs, and takes samples of
 * what the process has used so far. One struct holds the services in dependency order and ends in
 * the data source, which is given references to the stores and managers declared above it. The
 * other struct is a plain snapshot, so a measurement takes two of them and subtracts.
 */
#pragma once

// What the strip benchmarks share: isolated instances of everything the strip reads, with the defaults
// of a first start, and the process's own CPU time and wake-ups.
#include "app/SharedStripDataSource.h"
#include "feed/AppNoticesController.h"
#include "feed/AppStatusManager.h"
#include "palette/QuickCommandsTempOverridesStore.h"
#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "settings/FocusGroupManager.h"
#include "settings/WidgetSettingsManager.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/TessarineNotificationManager.h"
#include "widgets/media/MediaStripState.h"
#include "widgets/media/MusicController.h"
#include "widgets/media/VideoBrowserController.h"

#include <memory>

#include <sys/resource.h>

namespace tessarine::benchmarks {

// Members are initialised in declaration order and destroyed in reverse, and many take references
// to earlier ones. Moving a member above something it refers to would hand out an object that
// isn't built yet.
struct IsolatedStrip {
    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    platform::NotificationCenter notifications;
    platform::InMemorySecretStore secrets;
    platform::FakeClock clock;
    settings::WidgetSettingsStore store{*defaults, notifications, secrets};
    settings::WidgetSettingsManager widgetSettings{*defaults, notifications};
    settings::FocusGroupManager focusGroups{*defaults, notifications};
    palette::QuickCommandsTempOverridesStore overrides;
    widgets::media::VideoBrowserController video;
    widgets::media::MusicController music;
    // What the media module provides the strip when it loads.
    widgets::media::MediaStripState media{music, video};
    // The comma expression makes a call run during member initialisation: media is registered
    // before the data source below is built, and the stored value is just true.
    bool mediaProvided = (strip::StripMediaState::setProgram(&media), true);
    feed::AppNoticesController notices{*defaults, clock};
    std::unique_ptr<platform::HttpClient> http = std::make_unique<platform::HttpClient>();
    feed::AppStatusManager status{*defaults, *http, clock, feed::AppStatusManager::Options{}};
    strip::TessarineNotificationManager messages;
    app::SharedStripDataSource source{
        app::SharedStripDataSource::Sources{store, widgetSettings, focusGroups, overrides, notices, status, messages}};
};

struct ProcessUsage {
    double cpuSeconds;
    double wakeUps; // voluntary and involuntary context switches

    static ProcessUsage now()
    {
        // RUSAGE_SELF covers all threads of the process and counts from its start, so a single
        // reading says little about one stretch of work.
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return {double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                    + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6,
                double(usage.ru_nvcsw + usage.ru_nivcsw)};
    }
};

} // namespace tessarine::benchmarks
