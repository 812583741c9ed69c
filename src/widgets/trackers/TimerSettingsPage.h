#pragma once

#include <QWidget>

#include <functional>

namespace tessarine::settings {
class WidgetSettingsStore;
} // namespace tessarine::settings

namespace tessarine::widgets::trackers {

// The countdown's page in the configure window: its default length and the alarm sound.
class TimerSettingsPage : public QWidget {
    Q_OBJECT
public:
    // `applyDefaultDuration` runs after each change of the default length while the page exists.
    TimerSettingsPage(settings::WidgetSettingsStore& store, std::function<void()> applyDefaultDuration,
                      QWidget* parent = nullptr);
};

} // namespace tessarine::widgets::trackers
