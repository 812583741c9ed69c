// Runs inside a private session bus with a real secret service: a whole browser sign-in against a fake
// Google leaves the refresh token and the client secret in the keyring and nowhere in the preferences.
#include "platform/defaults/FilePreferencesStorage.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/KeychainSecretStore.h"
#include "settings/WidgetSettingsStore.h"
#include "support/LoopbackHttpServer.h"
#include "support/SecretServiceDaemon.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"
#include "widgets/team/GoogleWorkspaceSettingsPage.h"
#include "widgets/team/GoogleWorkspaceManager.h"
#include "widgets/team/GoogleWorkspaceSettings.h"

#include <QFile>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace tessarine::widgets::team {
namespace {

using platform::KeychainSecretStore;
using tessarine::testing::LoopbackHttpServer;
using tessarine::testing::RecordedRequest;
using tessarine::testing::ScriptedResponse;

// Checks where the Google sign-in secrets end up, once over a working secret service and once over
// a dead bus connection. GoogleProgram stands for one run of the application: it owns the
// defaults, stores, HTTP client and manager, and borrows the secret stores and the network
// manager, which must outlive it. In the first test one run signs in, flushes and ends before the
// preferences file is read; a second run over the same file and keyring then has just what was
// persisted.
struct GoogleProgram {
    GoogleProgram(platform::SecretStore& settingsSecrets, platform::SecretStore& tokenSecrets,
                  const QString& preferencesPath, const QUrl& google, QNetworkAccessManager& network)
        : defaults(std::make_unique<platform::FilePreferencesStorage>(preferencesPath))
        , store(defaults, center, settingsSecrets, [] { return std::optional<QSizeF>(QSizeF(1512, 982)); })
        , tokens(tokenSecrets)
        , manager(GoogleWorkspaceManager::Services{
              store, http, tokens, platform::Clock::system(), endpointsAt(google), [&network](const QUrl& url) {
                  // The browser double: follows the address, and the redirect back.
                  QTimer::singleShot(0, &network, [&network, url] {
                      // Sent from the event loop, after the opener has returned true to the
                      // manager. The network object is the timer's context, so the call is dropped
                      // if that object is gone by then.
                      auto* reply = network.get(QNetworkRequest(url));
                      QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
                  });
                  return true;
              }})
    {
    }
    // One base address serves the five endpoint fields, so the fake server tells the services
    // apart by path alone.
    static GoogleEndpoints endpointsAt(const QUrl& base)
    {
        GoogleEndpoints endpoints;
        endpoints.accountsBase = endpoints.oauthBase = endpoints.gmailBase = endpoints.calendarBase =
            endpoints.tasksBase = base;
        return endpoints;
    }
    // Declaration order is construction order: the store takes defaults and center, and the
    // manager takes store, http and tokens. Moving a member below one that uses it would hand out
    // a reference to an object not yet built.
    platform::UserDefaults defaults;
    platform::NotificationCenter center;
    settings::WidgetSettingsStore store;
    platform::HttpClient http;
    GoogleRefreshTokenStore tokens;
    GoogleWorkspaceManager manager;
};

// Full decoding matters for redirect_uri, which is parsed as an address again: its %3A and %2F
// have to come back as a colon and a slash.
QString decoded(const RecordedRequest& request, const QString& name)
{
    return QUrlQuery(QString::fromLatin1(request.query())).queryItemValue(name, QUrl::FullyDecoded);
}

TEST(GoogleSignInWithTheSecretService, RefreshTokenAndClientSecretLiveInTheKeyringOnly)
{
    tessarine::testing::SecretServiceDaemon daemon;
    ASSERT_TRUE(daemon.isRunning()) << "gnome-keyring-daemon did not come up";
    tessarine::testing::TempHome home;
    const QString preferences = home.configHome() + QStringLiteral("/vantorel.Tessarine/preferences.json");

    LoopbackHttpServer google;
    // Carries the challenge from the authorization request to the token request: the first handler
    // stores it, the second compares it with the hashed verifier.
    QString challenge;
    google.route("GET", "/o/oauth2/v2/auth", [&](const RecordedRequest& request) {
        challenge = decoded(request, QStringLiteral("code_challenge"));
        EXPECT_EQ(decoded(request, QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
        // Google hands out a refresh token only for offline access, so a sign-in without this
        // parameter would leave nothing to keep in the keyring.
        EXPECT_EQ(decoded(request, QStringLiteral("access_type")), QStringLiteral("offline"));
        QUrl back(decoded(request, QStringLiteral("redirect_uri")));
        // The state goes back as it came, encoded again because a raw & or = in it would split the
        // query.
        back.setQuery(QStringLiteral("code=C-7&state=")
                      + QString::fromLatin1(QUrl::toPercentEncoding(decoded(request, QStringLiteral("state")))));
        ScriptedResponse redirect;
        redirect.status = 302;
        redirect.header("Location", back.toEncoded());
        return redirect;
    });
    google.route("POST", "/token", [&](const RecordedRequest& request) {
        const QUrlQuery form(QString::fromLatin1(request.body));
        // Any grant other than the code exchange gets AT-2 and no refresh token. AT-1 therefore
        // marks the sign-in and AT-2 a renewal, which the last part of the test relies on.
        if (form.queryItemValue(QStringLiteral("grant_type")) != QStringLiteral("authorization_code"))
            return ScriptedResponse::json(R"({"access_token":"AT-2","expires_in":3599})");
        // The code is exchanged only if the client secret arrived intact and the verifier hashes
        // to the challenge seen earlier; otherwise the 400 answer makes the sign-in fail.
        const bool good = form.queryItemValue(QStringLiteral("client_secret")) == QStringLiteral("shh-secret")
                          && makeCodeChallenge(form.queryItemValue(QStringLiteral("code_verifier"))) == challenge;
        return good ? ScriptedResponse::json(
                   R"({"access_token":"AT-1","expires_in":3599,"refresh_token":"RT-in-keyring-31337"})")
                    : ScriptedResponse::json(R"({"error":"invalid_grant"})", 400);
    });
    // The profile supplies the account address checked below. The lists are empty on purpose: with
    // no message ids and no task lists there are no single messages or tasks to route.
    google.route("GET", "/gmail/v1/users/me/profile", ScriptedResponse::json(R"({"emailAddress":"ada@example.com"})"));
    google.route("*", "/calendar/v3/calendars/primary/events", ScriptedResponse::json(R"({"items":[]})"));
    google.route("*", "/gmail/v1/users/me/messages", ScriptedResponse::json(R"({"messages":[]})"));
    google.route("*", "/gmail/v1/users/me/labels/INBOX", ScriptedResponse::json(R"({"messagesUnread":1})"));
    google.route("*", "/tasks/v1/users/@me/lists", ScriptedResponse::json(R"({"items":[]})"));

    // Both keyring stores live outside the program's scope, so the token can be read back after
    // the first run is gone and the second run can share them.
    KeychainSecretStore settingsKeyring(QStringLiteral("vantorel.Tessarine.test"));
    KeychainSecretStore tokenKeyring(QString::fromLatin1(GoogleRefreshTokenStore::kService));
    QNetworkAccessManager network;
    {
        GoogleProgram program(settingsKeyring, tokenKeyring, preferences, google.baseUrl(), network);
        googleSettings::oauthClientId.set(program.store, QStringLiteral("client-1.apps.googleusercontent.com"));
        program.store.setGoogleWorkspaceOAuthClientSecret(QStringLiteral("shh-secret"));
        // Secret writes finish later than the setter returns. Waiting here keeps the sign-in from
        // running while the client secret is still on its way.
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !program.store.hasSecretWritesOut(); }));
        bool done = false;
        program.manager.startBrowserSignIn([&] { done = true; });
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return done; }));
        // The message is evaluated only when the check fails, which is exactly when lastError
        // holds a value to dereference.
        EXPECT_FALSE(program.manager.lastError()) << program.manager.lastError()->toStdString();
        EXPECT_EQ(program.manager.accountEmail(), QStringLiteral("ada@example.com"));
        // Puts the preferences on disk before the file is read below.
        ASSERT_TRUE(program.defaults.flush());
    }
    EXPECT_EQ(tokenKeyring.read(QString::fromLatin1(GoogleRefreshTokenStore::kAccount)),
              QStringLiteral("RT-in-keyring-31337"));
    QFile file(preferences);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // The client id is the counter-check: finding it proves the settings were written, so the
    // absence of the two secrets means something.
    EXPECT_TRUE(written.contains("client-1.apps.googleusercontent.com"));
    // Searching for the start of the token also catches a shortened copy.
    EXPECT_FALSE(written.contains("RT-in-keyring"));
    EXPECT_FALSE(written.contains("shh-secret"));

    // A new start is signed in from the keyring; its first cycle renews and sends the new access token.
    google.clearRequests();
    GoogleProgram again(settingsKeyring, tokenKeyring, preferences, google.baseUrl(), network);
    // Waited for rather than checked at once, since the token may arrive from the keyring after
    // construction.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return again.manager.isSignedIn(); }));
    bool refreshed = false;
    again.manager.refresh([&] { refreshed = true; });
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return refreshed; }));
    // The request log was cleared before this run, so the last profile request belongs to it; AT-2
    // shows that the stored refresh token was used for a renewal.
    EXPECT_EQ(google.requestsTo("/gmail/v1/users/me/profile").last().header("Authorization"), "Bearer AT-2");
    again.manager.signOut();
    // The removal goes out without a wait of its own: the keyring drops the token once it has it.
    EXPECT_TRUE(tessarine::testing::waitUntil(
        [&] { return !tokenKeyring.read(QString::fromLatin1(GoogleRefreshTokenStore::kAccount)); }));
    // The wait above covers the token alone. The client secret has its own entry under the test's
    // service name and is removed here by key.
    settingsKeyring.remove(QStringLiteral("googleWorkspace.oauthClientSecret"));
}

TEST(GoogleSignInWithTheSecretService, WithoutABusThePageSaysSecretsLastThisRunOnly)
{
    // The socket path does not exist, so the connection comes back unconnected, and the assertion
    // makes sure of that before anything depends on it.
    const QDBusConnection deadBus = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/tessarine-bus"), QStringLiteral("google-no-bus"));
    ASSERT_FALSE(deadBus.isConnected());
    tessarine::testing::TempHome home;
    const QString preferences = home.configHome() + QStringLiteral("/vantorel.Tessarine/preferences.json");
    KeychainSecretStore unreachable(QStringLiteral("vantorel.Tessarine.test"), deadBus);
    KeychainSecretStore unreachableTokens(QString::fromLatin1(GoogleRefreshTokenStore::kService), deadBus);
    LoopbackHttpServer google;
    QNetworkAccessManager network;
    {
        GoogleProgram program(unreachable, unreachableTokens, preferences, google.baseUrl(), network);
        GoogleWorkspaceSettingsPage page(program.store, program.manager, program.defaults);
        page.show();
        // isVisibleTo asks whether the label would show inside the page, whatever the state of the
        // window. The notice has to be there before any secret is entered.
        EXPECT_TRUE(page.findChild<QLabel*>(QStringLiteral("googleSecretNotice"))->isVisibleTo(&page));
        // Both values share the prefix session-only, so one search of the file covers the two.
        program.store.setGoogleWorkspaceOAuthClientSecret(QStringLiteral("session-only-secret"));
        program.tokens.save(QStringLiteral("session-only-refresh"));
        EXPECT_TRUE(program.manager.isSignedIn());
        // Saving waits for nothing; once the keyring is found missing, the token is this run's only.
        EXPECT_TRUE(tessarine::testing::waitUntil([&] { return program.manager.isRefreshTokenSessionOnly(); }));
        EXPECT_TRUE(program.manager.isSignedIn());
        ASSERT_TRUE(program.defaults.flush());
    }
    QFile file(preferences);
    // With no client id set there may be no file at all. That is a pass too, hence a condition
    // here and not an assertion.
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray written = file.readAll();
        EXPECT_FALSE(written.contains("session-only"));
    }
    // Qt keeps named connections in a process-wide table, so the name is given back at the end.
    QDBusConnection::disconnectFromBus(QStringLiteral("google-no-bus"));
}

} // namespace
} // namespace tessarine::widgets::team
