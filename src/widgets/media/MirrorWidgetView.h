#pragma once

#include <QWidget>

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::strip {
} // namespace tessarine::strip

namespace tessarine::widgets::media {

// The mirror's settings page.
class MirrorWidgetView : public QWidget {
    Q_OBJECT
public:
    MirrorWidgetView(settings::WidgetSettingsStore& store, QWidget* parent = nullptr);
};

} // namespace tessarine::widgets::media
