#pragma once

#include "configure/ConfigureServices.h"

#include <QWidget>

namespace tessarine::settings {
class WidgetSettingsStore;
} // namespace tessarine::settings

namespace tessarine::platform {
class UserDefaults;
}

// The settings pages of the weather, music, clipboard and video widgets.
// Each is a column of titled groups; every control writes the store (or, for the weather page, its
// preferences) at once.
namespace tessarine::configure {

class WeatherSettingsSection : public QWidget {
    Q_OBJECT
public:
    WeatherSettingsSection(platform::UserDefaults& defaults, QWidget* parent = nullptr);

private:
    platform::UserDefaults& m_defaults;
};

class MusicSettingsSection : public QWidget {
    Q_OBJECT
public:
    MusicSettingsSection(settings::WidgetSettingsStore& store, QWidget* parent = nullptr);
};

class ClipboardSettingsSection : public QWidget {
    Q_OBJECT
public:
    ClipboardSettingsSection(settings::WidgetSettingsStore& store, QWidget* parent = nullptr);
};

class VideoSettingsSection : public QWidget {
    Q_OBJECT
public:
    VideoSettingsSection(settings::WidgetSettingsStore& store, platform::UserDefaults& defaults, const WidgetHooks& hooks,
                         QWidget* parent = nullptr);

    // The streaming services whose marks stand in for a video frame, in their fixed order.
    static const QList<std::pair<QString, QString>>& streamingBrands();
};

} // namespace tessarine::configure
