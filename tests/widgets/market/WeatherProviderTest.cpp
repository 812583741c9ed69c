/*
 * Runs the weather provider against a loopback HTTP server, with a fake clock, in-memory
 * preferences and a location manager whose status and position the test sets. Refreshes flow from
 * the location state to a coordinate, from there to the request the server records, and back as
 * weather or an error. Replies arrive asynchronously, so the tests wait for loading to end before
 * reading results, and move the clock by hand to get past the hold between fetches. The last tests
 * turn to the real positioning manager: with a scripted source, with no source, and with a
 * replayed log feeding a provider.
 */
#include "widgets/market/WeatherProvider.h"

#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/location/LocationManager.h"
#include "platform/net/HttpClient.h"
#include "support/FakeLocationManager.h"
#include "support/LoopbackHttpServer.h"
#include "support/WaitUntil.h"
#include "widgets/market/MarketFormat.h"

#include <gtest/gtest.h>

#include <QGeoPositionInfoSource>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

namespace tessarine::widgets::market {
namespace {

using platform::LocationAuthorizationStatus;
using testing::FakeLocationManager;
using testing::LoopbackHttpServer;
using testing::ScriptedResponse;

const QByteArray kForecastPath = "/v1/forecast";
// A valid answer with no minutely_15 block, so weather read from it carries no short-term note.
const QByteArray kCurrent = R"({"current":{"temperature_2m":12.5,"weather_code":3}})";

// The query expected for a coordinate, in the exact parameter order, since tests compare it as one
// string. It formats numbers with the same formatCoordinate the tests use elsewhere, so it checks
// which place was chosen; the number format itself is pinned by literals in
// TheDefaultPlaceTravelsInShortestForm.
QByteArray query(double lat, double lon)
{
    return "latitude=" + formatCoordinate(lat).toLatin1() + "&longitude=" + formatCoordinate(lon).toLatin1()
           + "&current=temperature_2m,weather_code&minutely_15=precipitation&hourly=weather_code";
}

class WeatherProviderTest : public ::testing::Test {
protected:
    // The provider gets a factory rather than a manager. The lambda reads initialStatus and
    // initialCoordinate when it runs, and leaves behind a raw pointer and a count so that tests
    // can inspect the manager after ownership has passed on.
    WeatherProviderTest()
        : defaults(platform::UserDefaults::inMemory()), provider(*defaults, http, clock, server.baseUrl(), [this] {
            auto manager = std::make_unique<FakeLocationManager>();
            location = manager.get();
            ++locationManagersMade;
            manager->status = initialStatus;
            manager->coordinate = initialCoordinate;
            return manager;
        })
    {
        // Every fixture test starts with a good answer in place; a test that needs another one
        // routes the same path again.
        server.route("GET", kForecastPath, ScriptedResponse::json(kCurrent));
    }

    LoopbackHttpServer server;
    platform::HttpClient http;
    platform::FakeClock clock{QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC)};
    std::unique_ptr<platform::UserDefaults> defaults;
    LocationAuthorizationStatus initialStatus = LocationAuthorizationStatus::notDetermined;
    std::optional<platform::Coordinate> initialCoordinate;
    // Not owned, and null until the factory has run, so read it only after a refresh.
    FakeLocationManager* location = nullptr;
    int locationManagersMade = 0;
    // Declared last on purpose: it is built from the server's address, the client, the clock and
    // the preferences, and its factory writes the two members above. Being last, it is also
    // destroyed first, while all of those still exist.
    WeatherProvider provider;
};

// Paris is offered even in rows where it must be ignored. A provider that looked only at the
// position and not at the status would therefore request Paris in the denied row and fail there.
TEST_F(WeatherProviderTest, EachLocationStateChoosesTheCoordinate)
{
    const platform::Coordinate paris{48.8566, 2.3522};
    const struct {
        const char* what;
        LocationAuthorizationStatus status;
        std::optional<platform::Coordinate> coordinate;
        platform::Coordinate expected;
        // Permission is asked for only while the status is undetermined; a settled status, granted
        // or refused, expects 0.
        int authorizationRequests;
    } cases[] = {
        {"not determined: asks, and fetches the default now",
         LocationAuthorizationStatus::notDetermined,
         paris,
         {WeatherProvider::defaultLat, WeatherProvider::defaultLon},
         1},
        {"authorised with a position", LocationAuthorizationStatus::authorizedWhenInUse, paris, paris, 0},
        {"authorised always", LocationAuthorizationStatus::authorizedAlways, paris, paris, 0},
        {"authorised, no position yet",
         LocationAuthorizationStatus::authorizedWhenInUse,
         std::nullopt,
         {WeatherProvider::defaultLat, WeatherProvider::defaultLon},
         0},
        {"denied",
         LocationAuthorizationStatus::denied,
         paris,
         {WeatherProvider::defaultLat, WeatherProvider::defaultLon},
         0},
        {"restricted (no location service)",
         LocationAuthorizationStatus::restricted,
         paris,
         {WeatherProvider::defaultLat, WeatherProvider::defaultLon},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Hides the fixture's preferences, so each row starts with its own store and its own
        // provider, and no earlier fetch can hold the refresh back.
        auto defaults = platform::UserDefaults::inMemory();
        FakeLocationManager* made = nullptr;
        WeatherProvider fresh(*defaults, http, clock, server.baseUrl(), [&] {
            auto manager = std::make_unique<FakeLocationManager>();
            manager->status = c.status;
            manager->coordinate = c.coordinate;
            made = manager.get();
            return manager;
        });
        // Earlier rows have left requests on the shared server; without clearing them the wait for
        // one request below would be met by an old one.
        server.clearRequests();
        fresh.refresh();
        ASSERT_TRUE(made);
        EXPECT_EQ(made->authorizationRequests, c.authorizationRequests);
        ASSERT_TRUE(server.waitForRequests(1));
        EXPECT_EQ(server.lastRequest().target, kForecastPath + "?" + query(c.expected.latitude, c.expected.longitude));
        // The provider and its preferences go out of scope at the end of each turn, so the row
        // lets its reply finish first.
        ASSERT_TRUE(testing::waitUntil([&] { return !fresh.isLoading(); }));
    }
}

TEST_F(WeatherProviderTest, TheDefaultPlaceTravelsInShortestForm)
{
    // Spelled out in full instead of using query(), so a change in formatCoordinate shows up here.
    // The commas in the parameter lists must stay unescaped even in the fully encoded form.
    EXPECT_EQ(
        provider.forecastUrl(51.5074, -0.1278).toString(QUrl::FullyEncoded),
        server.baseUrl().toString()
            + QStringLiteral(
                "/v1/forecast?latitude=51.5074&longitude=-0.1278&current=temperature_2m,weather_code&minutely_15=precipitation&hourly=weather_code"));
    // Very small values switch to exponent form, and whole numbers carry no decimals. The closing
    // ampersand matters: without it, "longitude=2.0" would match as well.
    EXPECT_TRUE(provider.forecastUrl(0.00001, 2).toString().contains(QLatin1String("latitude=1e-05&longitude=2&")));
}

TEST_F(WeatherProviderTest, ASuccessfulAnswerBecomesTheWeatherAndHoldsTheNextRefreshBack)
{
    QSignalSpy loading(&provider, &WeatherProvider::isLoadingChanged);
    provider.refresh();
    // Loading turns true inside refresh() itself, before any event is processed. That is what lets
    // the later checks read isLoading() straight after a refresh to tell whether a fetch began.
    EXPECT_TRUE(provider.isLoading());
    ASSERT_TRUE(testing::waitUntil([this] { return !provider.isLoading(); }));
    ASSERT_TRUE(provider.weather());
    EXPECT_EQ(provider.weather()->temperature, 12.5);
    EXPECT_EQ(provider.weather()->weatherCode, 3);
    EXPECT_FALSE(provider.weather()->shortTermForecast);
    EXPECT_FALSE(provider.weather()->locationName);
    // The fake clock stands still while the request runs, so the stamp can be compared exactly.
    EXPECT_EQ(provider.lastFetch(), clock.now());
    EXPECT_EQ(locationManagersMade, 1);

    // 599 s later nothing happens, not even a location read; at 600 s it fetches.
    location->authorizationRequests = 0;
    clock.advanceSeconds(599);
    provider.refresh();
    EXPECT_FALSE(provider.isLoading());
    EXPECT_EQ(location->authorizationRequests, 0);
    EXPECT_EQ(server.requestCount(), 1);
    // 599 + 1 = 600 s since the stamp: the hold ends at exactly ten minutes, not one second after.
    clock.advanceSeconds(1);
    provider.refresh();
    EXPECT_TRUE(provider.isLoading());
    ASSERT_TRUE(testing::waitUntil([this] { return !provider.isLoading(); }));
    EXPECT_EQ(server.requestCount(), 2);
    EXPECT_EQ(locationManagersMade, 1); // made once, kept for the provider's life

    // An interval of 30 minutes holds refreshes back for 1800 s.
    defaults->setInteger(weather::kUpdateIntervalKey, 30);
    // Counted from the second fetch, and read from the preference at refresh time: 30 × 60 = 1800
    // s, so 1799 s is still too early and one more second is enough.
    clock.advanceSeconds(1799);
    provider.refresh();
    EXPECT_FALSE(provider.isLoading());
    clock.advanceSeconds(1);
    provider.refresh();
    // The test ends with this fetch still under way; the provider is destroyed before the client
    // it uses.
    EXPECT_TRUE(provider.isLoading());
}

// Taken literally, an interval of 0 minutes would let a refresh through one second later. The
// request count staying at 1 shows that a hold still applies.
TEST_F(WeatherProviderTest, ANonPositiveIntervalActsAsTenMinutes)
{
    defaults->setInteger(weather::kUpdateIntervalKey, 0);
    provider.refresh();
    ASSERT_TRUE(testing::waitUntil([this] { return !provider.isLoading(); }));
    clock.advanceSeconds(1);
    provider.refresh();
    EXPECT_FALSE(provider.isLoading());
    EXPECT_EQ(server.requestCount(), 1);
}

// One good fetch comes first, so that there is a weather value and a stamp which each failure must
// leave untouched.
TEST_F(WeatherProviderTest, FailuresKeepTheLastWeatherAndLetTheNextRefreshThrough)
{
    provider.refresh();
    ASSERT_TRUE(testing::waitUntil([this] { return !provider.isLoading(); }));
    const auto good = provider.weather();
    const auto stamped = provider.lastFetch();
    ASSERT_TRUE(good);

    // Each row breaks one thing. The rate-limited row sends a perfectly valid body, so only its
    // 429 status can make it fail; the text "12" and the code 3.5 show that values of the wrong
    // kind are refused rather than converted.
    const struct {
        const char* what;
        ScriptedResponse answer;
        const char* error; // null: the transport's own message
    } cases[] = {
        {"empty object", ScriptedResponse::json("{}"), "Invalid response"},
        {"not JSON", ScriptedResponse::text("<html>"), "Invalid response"},
        {"top level array", ScriptedResponse::json("[1]"), "Invalid response"},
        {"current not an object", ScriptedResponse::json(R"({"current":[]})"), "Invalid response"},
        {"temperature as text", ScriptedResponse::json(R"({"current":{"temperature_2m":"12","weather_code":3}})"),
         "Invalid response"},
        {"fractional code", ScriptedResponse::json(R"({"current":{"temperature_2m":12,"weather_code":3.5}})"),
         "Invalid response"},
        {"missing code", ScriptedResponse::json(R"({"current":{"temperature_2m":12}})"), "Invalid response"},
        {"service error status", ScriptedResponse::json(R"({"error":true,"reason":"Latitude must be in range"})", 400),
         "Invalid response"},
        {"rate limited", ScriptedResponse::json(kCurrent, 429), "Invalid response"},
        {"timeout", ScriptedResponse::json(kCurrent).after(std::chrono::milliseconds(1000)), nullptr},
        {"connection dropped", ScriptedResponse::noAnswer(), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the case about the limit has a short one: an answer a loaded machine is slow to serve
        // must still be read as the answer it is.
        provider.setRequestTimeout(c.error ? std::chrono::milliseconds(std::chrono::seconds(60))
                                           : std::chrono::milliseconds(100));
        // Replaces the answer for the path before the refresh. The timeout row answers after 1000
        // ms against a limit of 100 ms, so the limit runs out first.
        server.route("GET", kForecastPath, c.answer);
        // Brings the first row to exactly 600 s after the good fetch, the earliest moment a
        // refresh is let through. Later rows are further past it, because the stamp does not move.
        clock.advanceSeconds(600);
        provider.refresh();
        ASSERT_TRUE(testing::waitUntil([this] { return !provider.isLoading(); }));
        ASSERT_TRUE(provider.error());
        // The transport's wording is not fixed here, so for those rows it is enough that the
        // message differs from the one for unreadable answers.
        if (c.error)
            EXPECT_EQ(*provider.error(), QString::fromLatin1(c.error));
        else
            EXPECT_NE(*provider.error(), QStringLiteral("Invalid response"));
        EXPECT_EQ(provider.weather(), good);
        EXPECT_EQ(provider.lastFetch(), stamped);
    }

    // No fetch was stamped, so the next refresh goes through at once and clears the error.
    server.route("GET", kForecastPath,
                 ScriptedResponse::json(R"({"current":{"temperature_2m":12,"weather_code":61}})"));
    // The clock is not moved here: the last stamp is already 11 × 600 = 6600 s old.
    provider.refresh();
    // Checked before the reply can arrive: the old error goes when a fetch starts, not when it
    // succeeds.
    EXPECT_FALSE(provider.error());
    ASSERT_TRUE(testing::waitUntil([this] { return !provider.isLoading(); }));
    EXPECT_EQ(provider.weather()->temperature, 12.0);
    EXPECT_EQ(provider.weather()->weatherCode, 61);
}

TEST_F(WeatherProviderTest, AFetchWhileOneRunsIsDropped)
{
    // The delay keeps the first request open while the second call is made.
    server.route("GET", kForecastPath, ScriptedResponse::json(kCurrent).after(std::chrono::milliseconds(100)));
    provider.fetchWeather(1, 2);
    provider.fetchWeather(3, 4);
    ASSERT_TRUE(testing::waitUntil([this] { return !provider.isLoading(); }));
    // Counted once loading has ended, so a second call that had been queued and sent alongside
    // would show as 2.
    EXPECT_EQ(server.requestCount(), 1);
}

// The clock starts at 09:00, so the slots lie at 09:15, 09:30 and 09:45, with rain (0.4) only in
// the last. With the default window the rain at 45 minutes is out of reach and the note speaks of
// the 15-minute slot; with a window of 60 it is reached.
TEST_F(WeatherProviderTest, TheForecastNoteUsesTheLookAheadPreference)
{
    const QDateTime now = clock.now();
    // Slot times carry neither seconds nor a zone: at(15) gives 2026-01-15T09:15, in the clock's
    // UTC.
    auto at = [&](int minutes) { return now.addSecs(minutes * 60).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm")); };
    const QJsonObject doc{
        {QStringLiteral("current"),
         QJsonObject{{QStringLiteral("temperature_2m"), 3}, {QStringLiteral("weather_code"), 0}}},
        {QStringLiteral("minutely_15"), QJsonObject{{QStringLiteral("time"), QJsonArray{at(15), at(30), at(45)}},
                                                    {QStringLiteral("precipitation"), QJsonArray{0, 0, 0.4}}}}};
    server.route("GET", kForecastPath, ScriptedResponse::json(QJsonDocument(doc).toJson()));
    provider.refresh();
    ASSERT_TRUE(testing::waitUntil([this] { return !provider.isLoading(); }));
    EXPECT_EQ(provider.weather()->shortTermForecast, QStringLiteral("Cloudy in 15m"));

    defaults->setInteger(weather::kForecastWindowKey, 60);
    // The replacement relies on toJson() writing its indented form, with a space after the colon;
    // in compact form nothing would match and the code would stay 0.
    server.route(
        "GET", kForecastPath,
        ScriptedResponse::json(QJsonDocument(doc).toJson().replace("\"weather_code\": 0", "\"weather_code\": 3")));
    // Also needed to get past the ten-minute hold, or the refresh would be dropped and the old
    // note would remain.
    clock.advanceSeconds(600);
    // The clock moved on 10 minutes: the 45-minute slot is now 35 minutes ahead.
    provider.refresh();
    ASSERT_TRUE(testing::waitUntil([this] { return !provider.isLoading(); }));
    EXPECT_EQ(provider.weather()->shortTermForecast, QStringLiteral("Rain in 35m"));
}

// A position source the test drives by hand.
class ScriptedPositionSource final : public QGeoPositionInfoSource {
public:
    ScriptedPositionSource() : QGeoPositionInfoSource(nullptr) {}
    // Counts startUpdates() calls, to show when the manager begins listening and that it does so
    // only once.
    int starts = 0;
    void setPosition(double lat, double lon)
    {
        emit positionUpdated(QGeoPositionInfo(QGeoCoordinate(lat, lon), QDateTime::currentDateTimeUtc()));
    }
    void fail(Error error)
    {
        // Stored before the signal goes out, so a slot that asks error() sees the same value it
        // was passed.
        m_error = error;
        emit errorOccurred(error);
    }

    // An invalid position, so a place can reach the manager only through setPosition().
    QGeoPositionInfo lastKnownPosition(bool) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override { return AllPositioningMethods; }
    int minimumUpdateInterval() const override { return 1000; }
    Error error() const override { return m_error; }
    void startUpdates() override { ++starts; }
    void stopUpdates() override {}
    void requestUpdate(int) override {}

private:
    Error m_error = NoError;
};

// Walks one manager through its states in order; each step builds on the one before. The raw
// pointer is kept so the test can go on driving the source after handing it over.
TEST(PositioningLocationManager, FollowsWhatTheSourceAnswers)
{
    auto* source = new ScriptedPositionSource;
    platform::PositioningLocationManager manager(source);
    EXPECT_EQ(manager.authorizationStatus(), LocationAuthorizationStatus::notDetermined);
    EXPECT_FALSE(manager.location());
    EXPECT_EQ(source->starts, 0); // nothing is asked until a refresh asks

    manager.requestWhenInUseAuthorization();
    // Asking twice must not start the source twice.
    manager.requestWhenInUseAuthorization();
    EXPECT_EQ(source->starts, 1);
    // A timeout says nothing about permission, so the status stays open; the access error further
    // down does settle it, even after a position has been received.
    source->fail(QGeoPositionInfoSource::UpdateTimeoutError);
    EXPECT_EQ(manager.authorizationStatus(), LocationAuthorizationStatus::notDetermined);

    source->setPosition(48.8566, 2.3522);
    EXPECT_EQ(manager.authorizationStatus(), LocationAuthorizationStatus::authorizedWhenInUse);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(manager.location(), (platform::Coordinate{48.8566, 2.3522}));

    source->fail(QGeoPositionInfoSource::AccessError);
    EXPECT_EQ(manager.authorizationStatus(), LocationAuthorizationStatus::denied);
}

TEST(PositioningLocationManager, NoSourceMeansRestricted)
{
    platform::PositioningLocationManager none(QStringLiteral("no-such-plugin"));
    // Asked before the plug-ins were looked through: kept, then harmless.
    none.requestWhenInUseAuthorization();
    // Counting starts after the request but before any event is processed, so the single change to
    // restricted is caught; later requests leave the location empty.
    int changes = 0;
    QObject::connect(&none, &platform::LocationManager::authorizationStatusChanged, [&] { ++changes; });
    ASSERT_TRUE(
        testing::waitUntil([&] { return none.authorizationStatus() == LocationAuthorizationStatus::restricted; }));
    EXPECT_EQ(changes, 1);
    none.requestWhenInUseAuthorization();
    EXPECT_FALSE(none.location());
}

// Joins the real manager, Qt's nmea plug-in and the provider. The first request has to use the
// default place because the log is replayed only after the refresh has started the source.
TEST(PositioningLocationManager, ThePositionOfAReplayedNmeaLogReachesTheForecastRequest)
{
    LoopbackHttpServer server;
    server.route("GET", kForecastPath, ScriptedResponse::json(kCurrent));
    platform::HttpClient http;
    platform::FakeClock clock;
    auto defaults = platform::UserDefaults::inMemory();
    platform::PositioningLocationManager* made = nullptr;
    WeatherProvider provider(*defaults, http, clock, server.baseUrl(), [&] {
        auto manager = std::make_unique<platform::PositioningLocationManager>(
            QStringLiteral("nmea"), QVariantMap{{QStringLiteral("nmea.source"),
                                                 QStringLiteral(TESSARINE_TEST_DATA_DIR "/location/paris.nmea")}});
        made = manager.get();
        return manager;
    });

    // The first refresh starts the source and, not knowing the place yet, asks for the default one.
    provider.refresh();
    ASSERT_TRUE(made);
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_TRUE(server.lastRequest().target.contains("latitude=51.5074&longitude=-0.1278"));
    ASSERT_TRUE(testing::waitUntil([&] { return made->location().has_value(); }));
    EXPECT_EQ(made->authorizationStatus(), LocationAuthorizationStatus::authorizedWhenInUse);
    // NMEA writes degrees and decimal minutes, so converting back to degrees can leave a tiny
    // rounding difference.
    EXPECT_NEAR(made->location()->latitude, 48.8566, 1e-6);
    EXPECT_NEAR(made->location()->longitude, 2.3522, 1e-6);

    // The first fetch must be finished, since a fetch asked for while one runs is dropped, and 600
    // s must then pass on the fake clock.
    ASSERT_TRUE(testing::waitUntil([&] { return !provider.isLoading(); }));
    clock.advanceSeconds(600);
    provider.refresh();
    ASSERT_TRUE(server.waitForRequests(2));
    // Built from the position the manager reports, not from the Paris literals, because rounding
    // could change the last digits of the text.
    const QByteArray expected = "latitude=" + formatCoordinate(made->location()->latitude).toLatin1()
                                + "&longitude=" + formatCoordinate(made->location()->longitude).toLatin1();
    EXPECT_TRUE(server.lastRequest().target.contains(expected)) << server.lastRequest().target.toStdString();
}

} // namespace
} // namespace tessarine::widgets::market
