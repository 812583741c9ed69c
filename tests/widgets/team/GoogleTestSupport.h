/*
 * Provides the fixture and helpers for tests that run a GoogleWorkspaceManager against a scripted
 * loopback server, with a fake clock and in-memory settings and secrets. A test scripts answers
 * with the route methods, signs in by storing a token, runs refresh() and then looks at the
 * manager or the recorded requests. The manager is built on the first call that needs it, so
 * settings, token and routes can be put in place beforehand.
 */
#pragma once

#include "AwaitDone.h"

#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "settings/WidgetSettingsStore.h"
#include "support/LoopbackHttpServer.h"
#include "support/WaitUntil.h"
#include "widgets/team/GoogleWorkspaceManager.h"
#include "widgets/team/GoogleWorkspaceSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace tessarine::widgets::team::testing {

using tessarine::testing::LoopbackHttpServer;
using tessarine::testing::RecordedRequest;
using tessarine::testing::ScriptedResponse;

// Turns a callback call into a returned value: start receives the callback, and events are
// processed until it has fired or the time is up. An empty optional means that no answer came,
// which is why waitUntil's own result is dropped. T has to be named by the caller, as it cannot be
// deduced from start.
template <typename T, typename Start>
std::optional<GoogleResult<T>> awaitGoogle(Start start, int timeoutMs = tessarine::testing::kEventBoundMs)
{
    std::optional<GoogleResult<T>> result;
    start([&](const GoogleResult<T>& value) { result = value; });
    (void)tessarine::testing::waitUntil([&] { return result.has_value(); }, timeoutMs);
    return result;
}

// Takes a braced list of key and value pairs directly, as routeToken does.
inline QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A query value as the server reads it, whatever the sender chose to percent-encode.
inline QString queryValue(const RecordedRequest& request, const QString& name)
{
    return QUrlQuery(QString::fromLatin1(request.query())).queryItemValue(name, QUrl::FullyDecoded);
}

// QUrlQuery leaves a plus sign as it is and does not read it as a space, so compare form values
// with that in mind.
inline QUrlQuery formOf(const RecordedRequest& request)
{
    QString body = QString::fromLatin1(request.body);
    return QUrlQuery(body);
}

// One fake Google (accounts, token endpoint and the three APIs on one loopback server) and a manager
// of its own over an isolated settings store and an in-memory secret store.
class GoogleServerTest : public ::testing::Test {
protected:
    GoogleServerTest()
        : defaults(platform::UserDefaults::inMemory())
        , store(*defaults, center, settingsSecrets, [] { return std::optional<QSizeF>(QSizeF(1512, 982)); })
        , tokens(tokenSecrets)
    {
        // The default locale is process-wide and decides texts such as "3:00 PM". Setting it for
        // each fixture undoes what an earlier test may have changed.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    GoogleEndpoints endpoints() const
    {
        GoogleEndpoints endpoints;
        endpoints.accountsBase = google.baseUrl();
        endpoints.oauthBase = google.baseUrl();
        endpoints.gmailBase = google.baseUrl();
        endpoints.calendarBase = google.baseUrl();
        endpoints.tasksBase = google.baseUrl();
        return endpoints;
    }

    // Later calls return the same instance, so views built from it and the test's own checks share
    // one state.
    GoogleWorkspaceManager& manager()
    {
        if (!m_manager) {
            m_manager = std::make_unique<GoogleWorkspaceManager>(
                GoogleWorkspaceManager::Services{store, http, tokens, clock, endpoints(), [this](const QUrl& url) {
                                                     // The address is recorded before the browser is
                                                     // asked, so refused ones are listed too. The browser
                                                     // function is looked up at each call and may be set
                                                     // after the manager exists; without one the answer
                                                     // is true and nobody follows the address.
                                                     opened.append(url);
                                                     return browser ? browser(url) : true;
                                                 }});
        }
        return *m_manager;
    }

    // Signed in with a token that needs renewing at the next cycle.
    void signIn(const QString& refreshToken = QStringLiteral("RT-1"))
    {
        // No browser takes part: client id and refresh token are written straight to their stores.
        // With no access token at hand, the next cycle has to go through the token route.
        googleSettings::oauthClientId.set(store, QStringLiteral("client-1.apps.googleusercontent.com"));
        tokens.save(refreshToken);
    }

    // The answer carries no refresh token, so it fits a renewal. expiresIn is in seconds, as OAuth
    // defines it.
    void routeToken(const QByteArray& accessToken = "AT-1", int expiresIn = 3599)
    {
        google.route("POST", "/token",
                     ScriptedResponse::json(json({{QStringLiteral("access_token"), QString::fromLatin1(accessToken)},
                                                  {QStringLiteral("expires_in"), expiresIn},
                                                  {QStringLiteral("token_type"), QStringLiteral("Bearer")}})));
    }

    // A full account: one profile, two events, two messages, an unread count and two tasks.
    void routeAccount()
    {
        google.route(
            "GET", "/gmail/v1/users/me/profile",
            ScriptedResponse::json(json({{QStringLiteral("emailAddress"), QStringLiteral("ada@example.com")}})));
        // The two events differ on purpose: e1 has a time and a meeting link and falls on the fake
        // clock's day, while e2 is an all-day event on the next day with no link.
        google.route("GET", "/calendar/v3/calendars/primary/events", ScriptedResponse::json(R"({"items":[
                        {"id":"e1","summary":"Standup","start":{"dateTime":"2026-01-15T15:00:00Z"},"end":{"dateTime":"2026-01-15T15:15:00Z"},
                         "hangoutLink":"https://meet.google.com/abc-defg-hij","htmlLink":"https://calendar.google.com/event?eid=1"},
                        {"id":"e2","summary":"Planning","start":{"date":"2026-01-16"},"end":{"date":"2026-01-17"}}]})"));
        google.route("GET", "/gmail/v1/users/me/messages",
                     ScriptedResponse::json(R"({"messages":[{"id":"m1"},{"id":"m2"}]})"));
        google.route("GET", "/gmail/v1/users/me/messages/m1",
                     ScriptedResponse::json(R"({"snippet":"See attached","payload":{"headers":[
                        {"name":"From","value":"Grace <grace@example.com>"},{"name":"Subject","value":"Budget"}]}})"));
        // This message has no sender and no snippet, and its header name is in lower case, so the
        // subject must be found whatever the case.
        google.route("GET", "/gmail/v1/users/me/messages/m2",
                     ScriptedResponse::json(R"({"payload":{"headers":[{"name":"subject","value":"Launch"}]}})"));
        // Seven unread against two listed messages keeps the count and the list apart: a view that
        // counted rows would show 2.
        google.route("GET", "/gmail/v1/users/me/labels/INBOX", ScriptedResponse::json(R"({"messagesUnread":7})"));
        google.route("GET", "/tasks/v1/users/@me/lists", ScriptedResponse::json(R"({"items":[{"id":"L1"}]})"));
        google.route(
            "GET", "/tasks/v1/lists/L1/tasks",
            ScriptedResponse::json(R"({"items":[{"id":"t1","title":"Write report","due":"2026-01-20T00:00:00.000Z"},
                                                          {"id":"t2","title":"Call Bob","notes":"about lunch"}]})"));
    }

    // True says that the cycle ended, not that it went well; a test that routes a 500 still
    // expects true here and reads lastError.
    bool refresh()
    {
        return awaitDone([&](auto done) { manager().refresh(done); });
    }

    LoopbackHttpServer google;
    platform::HttpClient http;
    // Stands at nine in the morning UTC, six hours before the routed event e1.
    platform::FakeClock clock{QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC)};
    std::unique_ptr<platform::UserDefaults> defaults;
    platform::NotificationCenter center;
    platform::InMemorySecretStore settingsSecrets;
    settings::WidgetSettingsStore store;
    platform::InMemorySecretStore tokenSecrets;
    GoogleRefreshTokenStore tokens;
    QList<QUrl> opened;
    std::function<bool(const QUrl&)> browser;

private:
    // Declared last and so destroyed first, while the store, HTTP client, tokens and clock it
    // refers to still exist.
    std::unique_ptr<GoogleWorkspaceManager> m_manager;
};

} // namespace tessarine::widgets::team::testing
