#pragma once

#include <QWidget>

namespace tessarine::platform {
class UserDefaults;
} // namespace tessarine::platform

namespace tessarine::widgets::market {

// The weather widget's page in the configure window: what the strip item shows, the forecast's
// look-ahead and how often the weather is fetched.
class WeatherSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit WeatherSettingsPage(platform::UserDefaults& defaults, QWidget* parent = nullptr);
};

} // namespace tessarine::widgets::market
