/*
 * Shows the weather settings above a live weather area. The controls are built once, while the
 * area is torn down and rebuilt from the provider's current state whenever its weather, loading
 * flag or error changes, or a display toggle is stored. Showing the widget asks the provider for a
 * refresh, and the result comes back through those signals. The state name and the list of texts
 * are rewritten in each rebuild, so they describe what is on screen.
 */
#include "widgets/market/WeatherWidgetView.h"

#include "platform/defaults/UserDefaults.h"
#include "settings/FormControls.h"
#include "widgets/market/LoadingIndicator.h"
#include "widgets/market/MarketFormat.h"
#include "widgets/market/MarketStyle.h"
#include "widgets/market/PreferenceControls.h"
#include "widgets/market/StyledTextView.h"
#include "widgets/market/SymbolView.h"
#include "widgets/market/WeatherProvider.h"
#include "widgets/market/WeatherSettingControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tessarine::widgets::market {

namespace {

QVBoxLayout* weatherPageLayout(QWidget* page, int spacing)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

WeatherWidgetView::WeatherWidgetView(WeatherViewServices services, QWidget* parent)
    : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("weatherWidgetView"));
    platform::UserDefaults& defaults = m_services.defaults;
    auto* layout = weatherPageLayout(this, 16);
    QGroupBox* section = settings::makeSection(QStringLiteral("Weather"), this);
    const WeatherSettingControls controls = makeWeatherSettingControls(defaults, section);
    // The list needs one element type, hence the casts. The pickers are added through their parent
    // widgets, so whatever shares that parent moves into the section with them.
    for (QWidget* row : {static_cast<QWidget*>(controls.showIcon), static_cast<QWidget*>(controls.showTemperature),
                         static_cast<QWidget*>(controls.showForecast), controls.lookAhead->parentWidget(),
                         controls.frequency->parentWidget()})
        settings::addRow(section, row);
    m_lookAhead = controls.lookAhead;
    m_frequency = controls.frequency;
    layout->addWidget(section);

    layout->addWidget(makeSubheadlineNote(
        QStringLiteral(
            "Weather uses your location when available. Enable Location in Settings if you want local weather."),
        this));

    // The area is a separate widget so that a rebuild can clear it without touching the settings.
    // A toggle whose change starts a rebuild is therefore not deleted by it.
    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("weatherArea"));
    m_weatherArea = weatherPageLayout(area, 0);
    layout->addWidget(area);
    layout->addStretch(1);

    connect(&m_services.provider, &WeatherProvider::weatherChanged, this, &WeatherWidgetView::rebuildWeather);
    connect(&m_services.provider, &WeatherProvider::isLoadingChanged, this, &WeatherWidgetView::rebuildWeather);
    connect(&m_services.provider, &WeatherProvider::errorChanged, this, &WeatherWidgetView::rebuildWeather);
    connect(&defaults, &platform::UserDefaults::valueChanged, this, [this](const QString& key) {
        // The look-ahead and interval keys are left out because a rebuild would not show them: the
        // window is applied when the weather is fetched, and the interval when a refresh is asked
        // for.
        if (key == weather::kShowIconKey || key == weather::kShowTemperatureKey || key == weather::kShowForecastKey)
            rebuildWeather();
    });
    // The provider is shared and may already hold weather, in which case no signal would come to
    // draw it.
    rebuildWeather();
}

void WeatherWidgetView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Runs each time the widget is shown; the provider's interval check keeps this from becoming a
    // request each time.
    m_services.provider.refresh();
}

void WeatherWidgetView::rebuildWeather()
{
    // takeAt hands over the layout item, and deleting that does not delete its widget, so both are
    // deleted. Child widgets go with their parent.
    while (QLayoutItem* item = m_weatherArea->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // If there is no weather, no loading and no error, the state stays empty and the area blank.
    m_state.clear();
    m_texts.clear();
    QWidget* area = m_weatherArea->parentWidget();
    // Each text goes through this helper so that m_texts lists the shown lines in order.
    auto text = [this](const QString& content, const QFont& font, Tone tone, QWidget* parent) {
        auto* view = new StyledTextView(parent);
        StyledText styled;
        styled.append(content, font, tone);
        view->setStyledText(styled);
        m_texts.append(content);
        return view;
    };
    const std::optional<WeatherData>& weather = m_services.provider.weather();
    const platform::UserDefaults& defaults = m_services.defaults;
    // Weather is tested before loading, so a reload keeps the earlier values on screen instead of
    // swapping them for the indicator.
    if (weather) {
        m_state = QStringLiteral("weather");
        auto* row = new QWidget(area);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(8, 8, 8, 8);
        rowLayout->setSpacing(12);
        if (loadWeatherFlag(defaults, weather::kShowIconKey, weather::kDefaultShowIcon)) {
            auto* symbol = new SymbolView(weatherSymbolName(weather->weatherCode), 48, Tone::orange, row);
            symbol->setObjectName(QStringLiteral("weatherSymbol"));
            rowLayout->addWidget(symbol);
        }
        auto* column = new QWidget(row);
        auto* columnLayout = new QVBoxLayout(column);
        columnLayout->setContentsMargins(0, 0, 0, 0);
        columnLayout->setSpacing(4);
        if (loadWeatherFlag(defaults, weather::kShowTemperatureKey, weather::kDefaultShowTemperature))
            columnLayout->addWidget(text(formatDegrees(weather->temperature),
                                         textStyleFont(TextStyle::title, QFont::Medium), Tone::label, column));
        // The description has no toggle, so the row still says something with icon, temperature
        // and forecast all switched off.
        columnLayout->addWidget(text(weatherDescription(weather->weatherCode), textStyleFont(TextStyle::subheadline),
                                     Tone::secondary, column));
        // Both are needed: the toggle may be on while the fetched weather carries no note.
        if (loadWeatherFlag(defaults, weather::kShowForecastKey, weather::kDefaultShowForecast)
            && weather->shortTermForecast)
            columnLayout->addWidget(
                text(*weather->shortTermForecast, textStyleFont(TextStyle::subheadline), Tone::tertiary, column));
        rowLayout->addWidget(column);
        rowLayout->addStretch(1);
        m_weatherArea->addWidget(row);
        // Weather from an earlier load, shown while the latest one failed, says so.
        if (const std::optional<QString>& error = m_services.provider.error();
            error && !m_services.provider.isLoading()) {
            // Reached only once loading has ended. fetchWeather raises the loading flag before it
            // clears the old error, and the rebuild between those two signals must not show that
            // error.
            m_state = QStringLiteral("stale");
            m_weatherArea->addWidget(
                text(QStringLiteral("Not updated: ") + *error, textStyleFont(TextStyle::subheadline), Tone::red, area));
        }
    } else if (m_services.provider.isLoading()) {
        // The indicator appears only while there is no weather at all, as on the first load.
        m_state = QStringLiteral("loading");
        m_weatherArea->addWidget(new LoadingIndicator(24, area));
    } else if (const std::optional<QString>& error = m_services.provider.error()) {
        m_state = QStringLiteral("error");
        m_weatherArea->addWidget(
            text(QStringLiteral("Error: ") + *error, textStyleFont(TextStyle::subheadline), Tone::red, area));
    }
}

} // namespace tessarine::widgets::market

#include "moc_WeatherWidgetView.cpp"
