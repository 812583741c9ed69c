#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>

namespace tessarine::platform {
class UserDefaults;
} // namespace tessarine::platform

namespace tessarine::settings {
class WidgetSettingsStore;
} // namespace tessarine::settings

namespace tessarine::widgets::media {

// What the video page asks of the remote: is a browser video playing, duck or restore the music, probe
// the tab once. Each may be empty (a page built without the remote).
struct VideoRemoteCalls {
    std::function<bool()> isPlaying;
    std::function<void(bool isPlaying)> updateMusicDucking;
    std::function<void()> refresh;
};

// The video remote's page in the configure window: the strip item's buttons, music ducking, the
// streaming marks and the browser's remote debugging port. Changes that the remote acts on reach it
// through `remote` at once rather than at its next poll.
class VideoSettingsPage : public QWidget {
    Q_OBJECT
public:
    VideoSettingsPage(settings::WidgetSettingsStore& store, platform::UserDefaults& defaults,
                      const VideoRemoteCalls& remote, QWidget* parent = nullptr);

    // The streaming services whose marks stand in for a video frame, in their fixed order.
    static const QList<std::pair<QString, QString>>& streamingBrands();
};

} // namespace tessarine::widgets::media
