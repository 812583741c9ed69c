#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <utility>

namespace tessarine::platform {
class UserDefaults;
} // namespace tessarine::platform

namespace tessarine::settings {
class WidgetSettingsStore;
struct WidgetHooks;
} // namespace tessarine::settings

namespace tessarine::widgets::media {

// The video remote's page in the configure window: the strip item's buttons, music ducking, the
// streaming marks and the browser's remote debugging port. Changes that the remote acts on reach it
// through `hooks` at once rather than at its next poll.
class VideoSettingsPage : public QWidget {
    Q_OBJECT
public:
    VideoSettingsPage(settings::WidgetSettingsStore& store, platform::UserDefaults& defaults,
                      const settings::WidgetHooks& hooks, QWidget* parent = nullptr);

    // The streaming services whose marks stand in for a video frame, in their fixed order.
    static const QList<std::pair<QString, QString>>& streamingBrands();
};

} // namespace tessarine::widgets::media
