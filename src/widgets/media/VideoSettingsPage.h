#pragma once

#include "settings/WidgetRegistrar.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <utility>

namespace tessarine::widgets::media {

// The video remote's page in the configure window.
class VideoSettingsPage : public QWidget {
    Q_OBJECT
public:
    VideoSettingsPage(settings::WidgetSettingsStore& store, platform::UserDefaults& defaults,
                      const settings::WidgetHooks& hooks, QWidget* parent = nullptr);

    // The streaming services whose marks stand in for a video frame, in their fixed order.
    static const QList<std::pair<QString, QString>>& streamingBrands();
};

} // namespace tessarine::widgets::media
