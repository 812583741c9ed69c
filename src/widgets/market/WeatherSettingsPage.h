#pragma once

#include <QWidget>

namespace tessarine::platform {
class UserDefaults;
}

namespace tessarine::widgets::market {

// The weather's page in the configure window: the same bound controls as the widget's own view.
class WeatherSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit WeatherSettingsPage(platform::UserDefaults& defaults, QWidget* parent = nullptr);

private:
    platform::UserDefaults& m_defaults;
};

} // namespace tessarine::widgets::market
