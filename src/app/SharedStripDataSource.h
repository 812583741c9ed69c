#pragma once

#include "strip/StripDataSource.h"

namespace tessarine::settings {
class FocusGroupManager;
class WidgetSettingsManager;
class WidgetSettingsStore;
} // namespace tessarine::settings
namespace tessarine::palette {
class QuickCommandsTempOverridesStore;
}

namespace tessarine::feed {
class AppNoticesController;
class AppStatusManager;
} // namespace tessarine::feed
namespace tessarine::strip {
class StripKeyboardFocus;
class StripMediaState;
class StripPanelController;
class TessarineNotificationManager;
} // namespace tessarine::strip

namespace tessarine::app {

// The strip's view of the program: the shared stores and controllers it reads, watched through
// every change signal they have.
class SharedStripDataSource : public strip::StripDataSource {
    Q_OBJECT
public:
    struct Sources {
        settings::WidgetSettingsStore& store;
        settings::WidgetSettingsManager& widgetSettings;
        settings::FocusGroupManager& focusGroups;
        palette::QuickCommandsTempOverridesStore& overrides;
        feed::AppNoticesController& appNotices;
        feed::AppStatusManager& appStatus;
        strip::TessarineNotificationManager& notificationManager;
    };

    explicit SharedStripDataSource(Sources sources, QObject* parent = nullptr);

    // Over the shared instances (creating them when needed).
    static SharedStripDataSource& shared();

    strip::StripSettings settings() const override;
    strip::StripContentsInputs contentsInputs() const override;
    int upNextTrackCount() const override;
    std::optional<QString> message() const override;
    QWidget* makeStripItemView(const QString& widgetId, QWidget* parent) override;
    void startMusicPolling() override;

private:
    void watch(QObject* object);
    // The music and video state, once the media module provides it; it is loaded when one of their
    // kinds is shown (their items hide by what it says).
    strip::StripMediaState* mediaState(const strip::StripContentsInputs& in) const;

    Sources m_sources;
};

// The running program's strip panel: over the shared data source and the real window system.
strip::StripPanelController& sharedStripPanelController();
// The strip's keyboard mode in the running program (Control-Alt-Space, the tray menu, --focus-strip).
strip::StripKeyboardFocus& sharedStripKeyboardFocus();

} // namespace tessarine::app
