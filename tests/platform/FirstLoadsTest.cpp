// Runs inside a private session bus (dbus-run-session) with a real gnome-keyring secret service.
//
// The first credential read and the first secure request make their backends map libraries (the secret
// service's client with GLib's D-Bus behind it; the TLS plug-in with the TLS libraries), and the first
// position source its position plug-in; the first sound the sound library with its drivers). Every dlopen the
// program makes passes through the one below, which notes each library the main thread maps that was not
// in memory yet: the main thread may ask for a library, but another thread must have read it in first.

#include "platform/location/LocationManager.h"
#include "platform/net/HttpClient.h"
#include "platform/secrets/KeychainSecretStore.h"
#include "platform/sounds/CanberraSoundPlayer.h"
#include "support/SecretServiceDaemon.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGeoPositionInfoSource>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

namespace {

std::mutex g_mutex;
bool g_watching = false;
std::vector<std::string> g_mappedOnMainThread;

bool isMainThread()
{
    return ::gettid() == ::getpid();
}

bool isMapped(const char* file)
{
    using Open = void* (*)(const char*, int);
    static const auto realOpen = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "dlopen"));
    void* handle = realOpen(file, RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        ::dlclose(handle);
    return handle != nullptr;
}

// Notes what the main thread maps between start() and stop().
class MainThreadMaps {
public:
    MainThreadMaps()
    {
        std::lock_guard lock(g_mutex);
        g_mappedOnMainThread.clear();
        g_watching = true;
    }
    ~MainThreadMaps()
    {
        std::lock_guard lock(g_mutex);
        g_watching = false;
    }
    std::vector<std::string> mapped() const
    {
        std::lock_guard lock(g_mutex);
        return g_mappedOnMainThread;
    }
};

} // namespace

extern "C" void* dlopen(const char* file, int mode)
{
    using Open = void* (*)(const char*, int);
    static const auto realOpen = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "dlopen"));
    if (!file || !isMainThread())
        return realOpen(file, mode);
    std::lock_guard lock(g_mutex);
    const bool mappedBefore = !g_watching || isMapped(file);
    void* handle = realOpen(file, mode);
    if (handle && !mappedBefore)
        g_mappedOnMainThread.emplace_back(file);
    return handle;
}

namespace {

using tessarine::platform::HttpClient;
using tessarine::platform::HttpRequest;
using tessarine::platform::HttpResult;
using tessarine::platform::KeychainSecretStore;
using tessarine::platform::PositioningLocationManager;
using tessarine::platform::SoundPlayer;
using tessarine::testing::SecretServiceDaemon;
using tessarine::testing::waitUntil;
using Status = tessarine::platform::SecretStore::Status;

std::string joined(const std::vector<std::string>& files)
{
    std::string text;
    for (const std::string& file : files)
        text += file + "\n";
    return text;
}

TEST(FirstLoads, TheFirstCredentialReadMapsNothingOnTheMainThread)
{
    SecretServiceDaemon daemon;
    ASSERT_TRUE(daemon.isRunning()) << "gnome-keyring-daemon did not come up";
    KeychainSecretStore store(QStringLiteral("tessarine-first-loads"));
    MainThreadMaps watch;
    std::optional<Status> answer;
    QObject context;
    store.readLater(QStringLiteral("git-token"), &context,
                    [&](const std::optional<QString>&, Status status) { answer = status; });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, Status::NotFound);
    // The read went through the secret service's client library, so there was something to map.
    EXPECT_TRUE(isMapped("libsecret-1.so.0"));
    EXPECT_EQ(joined(watch.mapped()), "");
}

TEST(FirstLoads, TheFirstSecureRequestMapsNothingOnTheMainThread)
{
    // A port that takes the connection and says nothing: the request gets as far as starting TLS.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    HttpClient client;
    MainThreadMaps watch;
    std::optional<HttpResult> result;
    HttpRequest request;
    request.url = QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(silent.serverPort()));
    request.timeout = std::chrono::seconds(2);
    tessarine::platform::HttpCall* call = client.send(request, [&](const HttpResult& done) { result = done; });
    ASSERT_TRUE(waitUntil([&] { return silent.hasPendingConnections(); }));
    call->abort();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(isMapped("libssl.so.3"));
    EXPECT_EQ(joined(watch.mapped()), "");
}

struct PositionPlugin {
    const char* name;
    QString plugin;
    QVariantMap parameters;
};

void PrintTo(const PositionPlugin& plugin, std::ostream* out)
{
    *out << plugin.name;
}

class FirstPositionSource : public ::testing::TestWithParam<PositionPlugin> {};

TEST_P(FirstPositionSource, MapsNothingOnTheMainThread)
{
    MainThreadMaps watch;
    PositioningLocationManager manager(GetParam().plugin, GetParam().parameters);
    manager.requestWhenInUseAuthorization();
    // The manager takes the source it made as its child.
    ASSERT_TRUE(waitUntil([&] { return manager.findChild<QGeoPositionInfoSource*>() != nullptr; }));
    EXPECT_EQ(joined(watch.mapped()), "");
}

INSTANTIATE_TEST_SUITE_P(
    Plugins, FirstPositionSource,
    ::testing::Values(
        // The desktop's location service, as the weather makes it at start.
        PositionPlugin{"desktop", {}, {}},
        // A replayed log.
        PositionPlugin{"replayedLog", QStringLiteral("nmea"),
                       QVariantMap{{QStringLiteral("nmea.source"),
                                    QStringLiteral(TESSARINE_TEST_DATA_DIR "/location/paris.nmea")}}}),
    [](const ::testing::TestParamInfo<PositionPlugin>& info) { return std::string(info.param.name); });

TEST(FirstLoads, TheFirstSoundMapsNothingOnTheMainThread)
{
    // An output that does not exist, as on a machine without a sound card: the library is still loaded.
    tessarine::testing::TempHome home;
    tessarine::testing::EnvGuard driver{"CANBERRA_DRIVER", "alsa"};
    tessarine::testing::EnvGuard device{"CANBERRA_DEVICE", "tessarine-no-such-device"};
    tessarine::platform::CanberraSoundPlayer player{QStringLiteral("freedesktop")};
    MainThreadMaps watch;
    std::optional<SoundPlayer::Outcome> outcome;
    QObject::connect(&player, &SoundPlayer::finished,
                     [&](const QString&, SoundPlayer::Outcome ended) { outcome = ended; });
    ASSERT_TRUE(player.play(QStringLiteral("alarm-clock-elapsed")));
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_TRUE(isMapped("libcanberra.so.0"));
    EXPECT_EQ(joined(watch.mapped()), "");
}

} // namespace
