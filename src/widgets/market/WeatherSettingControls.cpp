/*
 * Builds the weather controls, each tied to its settings key and default, and links the look-ahead
 * picker to the forecast toggle. The caller gets plain pointers and places the widgets in its own
 * layout.
 */
#include "widgets/market/WeatherSettingControls.h"

#include "platform/defaults/UserDefaults.h"
#include "widgets/market/PreferenceControls.h"
#include "widgets/market/WeatherProvider.h"

#include <QCheckBox>
#include <QComboBox>

namespace tessarine::widgets::market {

WeatherSettingControls makeWeatherSettingControls(platform::UserDefaults& defaults, QWidget* parent)
{
    WeatherSettingControls controls;
    controls.showIcon = makePreferenceToggle(QStringLiteral("Show weather icon"), defaults, weather::kShowIconKey,
                                             weather::kDefaultShowIcon, parent);
    controls.showTemperature =
        makePreferenceToggle(QStringLiteral("Show temperature"), defaults, weather::kShowTemperatureKey,
                             weather::kDefaultShowTemperature, parent);
    controls.showForecast = makePreferenceToggle(QStringLiteral("Show short-term forecast"), defaults,
                                                 weather::kShowForecastKey, weather::kDefaultShowForecast, parent);
    controls.lookAhead = makePreferenceIntegerPicker(
        QStringLiteral("Forecast look-ahead"), weather::weatherLookAheadPickerOptions(), defaults,
        weather::kForecastWindowKey,
        [&defaults] {
            // Reads the same value the forecast uses, so the picker and the note agree on the
            // default.
            return storedInteger(defaults, weather::kForecastWindowKey)
                .value_or(weather::kDefaultForecastWindowMinutes);
        },
        parent);
    // The toggled signal fires only on a change, so the starting state has to be set by hand.
    controls.lookAhead->setEnabled(controls.showForecast->isChecked());
    QObject::connect(controls.showForecast, &QCheckBox::toggled, controls.lookAhead, &QWidget::setEnabled);
    controls.frequency = makePreferenceIntegerPicker(
        QStringLiteral("Update frequency"), weather::weatherUpdateFrequencyPickerOptions(), defaults,
        weather::kUpdateIntervalKey,
        [&defaults] {
            // The raw stored number is used, not weatherUpdateIntervalMinutes: a stored 0 matches
            // no entry here, whereas the provider would run with 10.
            return storedInteger(defaults, weather::kUpdateIntervalKey)
                .value_or(weather::kDefaultUpdateIntervalMinutes);
        },
        parent);
    return controls;
}

} // namespace tessarine::widgets::market
