#pragma once

class QCheckBox;
class QComboBox;
class QWidget;

namespace tessarine::platform {
class UserDefaults;
}

namespace tessarine::widgets::market {

// The five weather settings as controls bound to their keys, made once for both pages that edit them
// (the configure window's weather section and the widget's main view), which place them as they need.
// The look-ahead picker is greyed out while the note is off; hand-written values outside the options
// are kept as they are and select nothing.
struct WeatherSettingControls {
    QCheckBox* showIcon;
    QCheckBox* showTemperature;
    QCheckBox* showForecast;
    QComboBox* lookAhead;
    QComboBox* frequency;
};
WeatherSettingControls makeWeatherSettingControls(platform::UserDefaults& defaults, QWidget* parent);

} // namespace tessarine::widgets::market
