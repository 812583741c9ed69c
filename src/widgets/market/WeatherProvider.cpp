/*
 * Fetches the current weather and publishes it through properties and change signals. A refresh
 * passes the start gate, then the age check, then picks a coordinate and hands it to fetchWeather,
 * which allows one request at a time. The answer is parsed into a WeatherData or an error line on
 * a worker, and the completion handler stores the result through the setters. A failure leaves the
 * earlier weather and fetch time in place, so old data stays available and the next refresh is not
 * held back.
 */
#include "widgets/market/WeatherProvider.h"

#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/location/LocationManager.h"
#include "platform/log/BoundedText.h"
#include "platform/log/LogCategories.h"
#include "platform/net/HttpClient.h"
#include "platform/work/StartGate.h"
#include "widgets/market/MarketFormat.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tessarine::widgets::market {

namespace {
const QString kInvalidResponse = QStringLiteral("Invalid response");

// The service's answer as the weather to show, or the line the popover says instead.
std::expected<WeatherData, QString> readForecastAnswer(const platform::HttpResult& result, const QDateTime& now,
                                                       qint64 windowMinutes)
{
    if (!result) {
        const platform::HttpError& error = result.error();
        qCInfo(platform::lcWeather) << "Weather request failed:" << error.message;
        // A service's error answer is a reply that is not the expected weather.
        return std::unexpected(error.kind == platform::HttpError::Kind::httpStatus ? kInvalidResponse : error.message);
    }
    // Malformed JSON gives a null document, so a broken body and a top level that is not an object
    // fail the same check.
    const QJsonDocument document = QJsonDocument::fromJson(result->body);
    if (!document.isObject())
        return std::unexpected(kInvalidResponse);
    const QJsonObject top = document.object();
    const QJsonValue current = top.value(QLatin1String("current"));
    if (!current.isObject())
        return std::unexpected(kInvalidResponse);
    const QJsonValue temperature = current.toObject().value(QLatin1String("temperature_2m"));
    const auto code = jsonIntegerValue(current.toObject().value(QLatin1String("weather_code")));
    // Temperature and code are both required. A missing short-term forecast, by contrast, does not
    // fail the answer.
    if (!temperature.isDouble() || !code)
        return std::unexpected(kInvalidResponse);
    const auto forecast = buildShortTermForecast(top, *code, now, windowMinutes);
    return WeatherData{temperature.toDouble(), *code, std::nullopt, forecast};
}
} // namespace

// The defaults, client and clock are held by reference and must outlive the provider. No location
// manager is created yet.
WeatherProvider::WeatherProvider(platform::UserDefaults& defaults, platform::HttpClient& http,
                                 const platform::Clock& clock, QUrl openMeteoBase,
                                 LocationManagerFactory locationManagerFactory, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_http(http)
    , m_clock(clock)
    , m_base(std::move(openMeteoBase))
    , m_locationManagerFactory(std::move(locationManagerFactory))
{
}

WeatherProvider::~WeatherProvider() = default;

double WeatherProvider::weatherUpdateIntervalSeconds() const
{
    // The namespace must be spelled out: this member hides the free function of the same name.
    return market::weatherUpdateIntervalSeconds(m_defaults);
}

// Only reads what is known. It neither creates the location manager nor asks for permission, so
// before the first refresh it gives the default place.
platform::Coordinate WeatherProvider::coordinate() const
{
    using Status = platform::LocationAuthorizationStatus;
    if (m_locationManager) {
        const Status status = m_locationManager->authorizationStatus();
        if (status == Status::authorizedAlways || status == Status::authorizedWhenInUse) {
            if (const auto location = m_locationManager->location())
                return *location;
        }
    }
    return {defaultLat, defaultLon};
}

void WeatherProvider::refresh()
{
    // Asking for the location loads the location service's plugin and may start its daemon: the
    // strip shows first. Refreshes asked for meanwhile are one.
    if (!platform::StartGate::isOpen()) {
        // The flag lets a single callback wait at the gate, however often refresh is called before
        // it opens.
        if (!m_refreshWaitsForStart) {
            m_refreshWaitsForStart = true;
            platform::StartGate::whenOpen(this, [this] {
                m_refreshWaitsForStart = false;
                refresh();
            });
        }
        return;
    }
    // Only a successful fetch sets this time, so a failed one can be retried at once. With an
    // interval of 10 minutes, 599 seconds elapsed returns here and 600 goes on to fetch.
    if (m_lastFetch) {
        const double elapsed = static_cast<double>(m_lastFetch->msecsTo(m_clock.now())) / 1000.0;
        if (weatherUpdateIntervalSeconds() > elapsed)
            return;
    }
    // Without a factory there is no manager, and the default place is used.
    if (!m_locationManager && m_locationManagerFactory)
        m_locationManager = m_locationManagerFactory();
    if (m_locationManager) {
        using Status = platform::LocationAuthorizationStatus;
        switch (m_locationManager->authorizationStatus()) {
        case Status::authorizedAlways:
        case Status::authorizedWhenInUse:
            // Permission without a known position falls through to the default place.
            if (const auto location = m_locationManager->location())
                return fetchWeather(location->latitude, location->longitude);
            break;
        case Status::notDetermined:
            // The reply is not waited for: this refresh goes on with the default place, and a
            // later one reads the new status.
            m_locationManager->requestWhenInUseAuthorization();
            break;
        case Status::restricted:
        case Status::denied:
            break;
        }
    }
    fetchWeather(defaultLat, defaultLon);
}

QUrl WeatherProvider::forecastUrl(double latitude, double longitude) const
{
    QUrl url = m_base;
    // Trailing slashes are cut so the join has exactly one: a base path of "/api/" gives
    // "/api/v1/forecast". The path is taken encoded and set in tolerant mode, so existing percent
    // escapes are not encoded a second time.
    QString path = m_base.path(QUrl::FullyEncoded);
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + QStringLiteral("/v1/forecast"), QUrl::TolerantMode);
    // The commas stay literal: the service reads them as list separators.
    url.setQuery(
        QStringLiteral("latitude=") + formatCoordinate(latitude) + QStringLiteral("&longitude=")
            + formatCoordinate(longitude)
            + QStringLiteral("&current=temperature_2m,weather_code&minutely_15=precipitation&hourly=weather_code"),
        QUrl::TolerantMode);
    return url;
}

void WeatherProvider::fetchWeather(double latitude, double longitude)
{
    // A call during a request is dropped, not queued, even if its coordinate differs.
    if (m_isLoading)
        return;
    // Loading is raised before the old error is cleared, so a view that rebuilds on each signal
    // goes straight from the error to loading, with no empty state between.
    setIsLoading(true);
    setError(std::nullopt);
    platform::HttpRequest request(platform::HttpMethod::Get, forecastUrl(latitude, longitude));
    request.timeout = m_requestTimeout;
    request.maxResponseBytes = 8 * 1024 * 1024;
    // The forecast's window is read here: the answer is read on a worker, which never reads preferences.
    m_http.sendParsed(
        std::move(request),
        [now = m_clock.now(), window = weatherForecastWindowMinutes(m_defaults)](const platform::HttpResult& result) {
            return readForecastAnswer(result, now, window);
        },
        [this](const std::expected<WeatherData, QString>& weather) {
            setIsLoading(false);
            // Returning here skips both the weather and the fetch time.
            if (!weather)
                return setError(weather.error());
            setWeather(*weather);
            // The clock is read again, so the weather's age counts from the answer's arrival,
            // while the forecast was computed for the time of sending.
            setLastFetch(m_clock.now());
        },
        this);
}

void WeatherProvider::setWeather(std::optional<WeatherData> weather)
{
    // An answer equal in all fields emits nothing and spares the views a rebuild.
    if (m_weather == weather)
        return;
    m_weather = std::move(weather);
    emit weatherChanged();
}

void WeatherProvider::setIsLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void WeatherProvider::setError(std::optional<QString> error)
{
    // Transport texts can carry whatever a proxy or server answered; the page shows one short line.
    if (error)
        error = platform::boundedDisplayText(*error);
    // The comparison comes after the shortening because the stored text is the shortened one;
    // comparing the raw text could signal a change when the same error repeats.
    if (m_error == error)
        return;
    m_error = std::move(error);
    emit errorChanged();
}

void WeatherProvider::setLastFetch(std::optional<QDateTime> lastFetch)
{
    if (m_lastFetch == lastFetch)
        return;
    m_lastFetch = std::move(lastFetch);
    emit lastFetchChanged();
}

} // namespace tessarine::widgets::market

#include "moc_WeatherProvider.cpp"
