/*
 * Lays out the shared weather controls as a settings page, in sections stacked from top to bottom
 * with a closing note on location. The page holds no logic of its own: the controls read and write
 * the settings.
 */
#include "widgets/market/WeatherSettingsPage.h"

#include "settings/FormControls.h"
#include "widgets/market/WeatherSettingControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace tessarine::widgets::market {

// The struct of pointers can go out of scope at the end, because the widgets belong to Qt parents
// and not to it.
WeatherSettingsPage::WeatherSettingsPage(platform::UserDefaults& defaults, QWidget* parent) : QWidget(parent)
{
    // The same bound controls and option lists as the weather widget's own view.
    const WeatherSettingControls controls = makeWeatherSettingControls(defaults, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* display = settings::makeSection(QStringLiteral("Display"), this);
    // Rows appear in the order of this list.
    for (QCheckBox* toggle : {controls.showIcon, controls.showTemperature, controls.showForecast})
        settings::addRow(display, toggle);
    layout->addWidget(display);
    auto* forecast = settings::makeSection(QStringLiteral("Forecast"), this);
    settings::addRow(forecast, settings::rowOf(controls.lookAhead));
    layout->addWidget(forecast);
    auto* data = settings::makeSection(QStringLiteral("Data"), this);
    settings::addRow(data, settings::rowOf(controls.frequency));
    layout->addWidget(data);

    auto* note = settings::makeSection(QString(), this);
    settings::addRow(note, settings::makeCaption(QStringLiteral(
                               "Weather uses your location when available. Enable Location in Settings if you "
                               "want local weather.")));
    layout->addWidget(note);
    // The stretch takes up spare height, which keeps the sections together at the top.
    layout->addStretch(1);
}

} // namespace tessarine::widgets::market

#include "moc_WeatherSettingsPage.cpp"
