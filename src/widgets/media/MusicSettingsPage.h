#pragma once

#include <QWidget>

namespace tessarine::settings {
class WidgetSettingsStore;
} // namespace tessarine::settings

namespace tessarine::widgets::media {

// The music widget's page in the configure window: what the strip item shows, the visualiser's
// colour and whether the item hides while nothing plays.
class MusicSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit MusicSettingsPage(settings::WidgetSettingsStore& store, QWidget* parent = nullptr);
};

} // namespace tessarine::widgets::media
