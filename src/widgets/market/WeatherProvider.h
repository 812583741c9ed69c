#pragma once

#include "platform/location/LocationManager.h"
#include "widgets/market/WeatherModel.h"

#include <QDateTime>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tessarine::platform {
class Clock;
class HttpClient;
class UserDefaults;
} // namespace tessarine::platform

namespace tessarine::widgets::market {

struct WeatherData {
    double temperature = 0;
    qint64 weatherCode = 0;
    std::optional<QString> locationName;
    std::optional<QString> shortTermForecast;
    bool operator==(const WeatherData&) const = default;
};

// The weather at the machine's location (or a fixed default place) from the Open-Meteo forecast
// service, shared by every weather view. It fetches at most once per update interval.
class WeatherProvider : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)

public:
    static constexpr double defaultLat = 51.5074;
    static constexpr double defaultLon = -0.1278;

    // Builds the location manager on the first refresh.
    using LocationManagerFactory = std::function<std::unique_ptr<platform::LocationManager>()>;

    WeatherProvider(platform::UserDefaults& defaults, platform::HttpClient& http, const platform::Clock& clock,
                    QUrl openMeteoBase, LocationManagerFactory locationManagerFactory, QObject* parent = nullptr);
    ~WeatherProvider() override;

    const std::optional<WeatherData>& weather() const { return m_weather; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }
    const std::optional<QDateTime>& lastFetch() const { return m_lastFetch; }

    // New weather unless the last successful fetch is younger than the update interval.
    void refresh();
    // One request for the coordinate, unless one is under way.
    void fetchWeather(double latitude, double longitude);
    double weatherUpdateIntervalSeconds() const;
    // Where the weather is for: the known location when the program may use it, else the default place.
    platform::Coordinate coordinate() const;

    QUrl forecastUrl(double latitude, double longitude) const;
    // The request's time limit; 60 s unless a test shortens it.
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_requestTimeout = timeout; }

signals:
    void weatherChanged();
    void isLoadingChanged();
    void errorChanged();
    void lastFetchChanged();

private:
    void setWeather(std::optional<WeatherData> weather);
    void setIsLoading(bool loading);
    void setError(std::optional<QString> error);
    void setLastFetch(std::optional<QDateTime> lastFetch);

    platform::UserDefaults& m_defaults;
    platform::HttpClient& m_http;
    const platform::Clock& m_clock;
    QUrl m_base;
    std::chrono::milliseconds m_requestTimeout = std::chrono::seconds(60);
    LocationManagerFactory m_locationManagerFactory;
    std::unique_ptr<platform::LocationManager> m_locationManager;

    std::optional<WeatherData> m_weather;
    bool m_isLoading = false;
    bool m_refreshWaitsForStart = false;
    std::optional<QString> m_error;
    std::optional<QDateTime> m_lastFetch;
};

} // namespace tessarine::widgets::market
