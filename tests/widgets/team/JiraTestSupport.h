/*
 * Supplies the answers, the servers and the fixtures that the Jira tests share. Small structs
 * describe issues and transitions, free functions turn them into JSON reply bodies, and the serve
 * methods put those bodies on routes of the loopback site. JiraServerTest holds the network side;
 * JiraManagerTest adds in-memory settings and a manager that talks to those servers. Operations
 * that report through a callback are turned into return values by waiting for a bounded time. A
 * route has to be set before the request that needs it is sent.
 */
#pragma once

#include "AwaitDone.h"

#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/TessarineNotificationManager.h"
#include "support/FakeTimerQueue.h"
#include "support/LoopbackHttpServer.h"
#include "support/WaitUntil.h"
#include "widgets/team/JiraManager.h"
#include "widgets/team/JiraRESTClient.h"
#include "widgets/team/JiraSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace tessarine::widgets::team::testing {

using tessarine::testing::LoopbackHttpServer;
using tessarine::testing::RecordedRequest;
using tessarine::testing::ScriptedResponse;

// The host override is set for this name, and configure() stores the same name as the site URL.
// The two must stay equal for requests to reach the loopback server.
inline const QString kSiteHost = QStringLiteral("acme.atlassian.net");
inline const QString kGatewayHost = QStringLiteral("api.atlassian.com");

// Runs an operation that reports through a callback and waits (bounded) for its result.
template <typename T, typename Start>
std::optional<JiraResult<T>> awaitResult(Start start, int timeoutMs = tessarine::testing::kEventBoundMs)
{
    std::optional<JiraResult<T>> result;
    start([&](const JiraResult<T>& value) { result = value; });
    (void)tessarine::testing::waitUntil([&] { return result.has_value(); }, timeoutMs);
    // Still empty when the time ran out; the outcome of the wait itself is dropped, so callers
    // tell a timeout by the missing value.
    return result;
}

// The defaults describe a plain task that is still to do. An empty category or type leaves that
// member out of the JSON.
struct IssueJson {
    QString key;
    QString summary = QStringLiteral("A task");
    QString status = QStringLiteral("To Do");
    std::optional<QString> category = QStringLiteral("new");
    std::optional<QString> type = QStringLiteral("Task");
};

inline QJsonObject issueObject(const IssueJson& issue)
{
    QJsonObject status{{QStringLiteral("name"), issue.status}};
    if (issue.category)
        status.insert(QStringLiteral("statusCategory"), QJsonObject{{QStringLiteral("key"), *issue.category}});
    // The status object is copied into the fields here, so its category has to be inserted before
    // this point.
    QJsonObject fields{{QStringLiteral("summary"), issue.summary}, {QStringLiteral("status"), status}};
    if (issue.type)
        fields.insert(QStringLiteral("issuetype"), QJsonObject{{QStringLiteral("name"), *issue.type}});
    return QJsonObject{{QStringLiteral("key"), issue.key}, {QStringLiteral("fields"), fields}};
}

// The total follows the number of issues unless one is given. A given total may disagree with the
// list: an empty list with a total of 5 makes a reply that reports five matches and carries none.
inline QByteArray searchReply(const QList<IssueJson>& issues, std::optional<int> total = std::nullopt)
{
    QJsonArray list;
    for (const IssueJson& issue : issues)
        list.append(issueObject(issue));
    QJsonObject reply{{QStringLiteral("issues"), list}};
    reply.insert(QStringLiteral("total"), total.value_or(static_cast<int>(issues.size())));
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

// Only the id is always written; each empty optional is left out of the object.
struct TransitionJson {
    QString id;
    std::optional<QString> name;
    std::optional<QString> toName;
    std::optional<QString> toCategory;
};

inline QByteArray transitionsReply(const QList<TransitionJson>& transitions)
{
    QJsonArray list;
    for (const TransitionJson& t : transitions) {
        QJsonObject object{{QStringLiteral("id"), t.id}};
        if (t.name)
            object.insert(QStringLiteral("name"), *t.name);
        // The target object exists when at least one of its parts does. A transition with an id
        // and a name alone gets no "to" member.
        if (t.toName || t.toCategory) {
            QJsonObject to;
            if (t.toName)
                to.insert(QStringLiteral("name"), *t.toName);
            if (t.toCategory)
                to.insert(QStringLiteral("statusCategory"), QJsonObject{{QStringLiteral("key"), *t.toCategory}});
            object.insert(QStringLiteral("to"), to);
        }
        list.append(object);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("transitions"), list}}).toJson(QJsonDocument::Compact);
}

// A fake Jira Cloud: the user's site and the API gateway, each a loopback server reached through the
// HTTP layer's host override, so the code under test builds its real https addresses. Rate-limit
// waits run on a fake clock.
class JiraServerTest : public ::testing::Test {
protected:
    // The timer queue is built on the clock, which works because the clock is declared before it.
    JiraServerTest() : timers(clock)
    {
        // The overrides are in place before a test can send anything. The servers are declared
        // before the HTTP client, so their addresses are known here.
        http.setHostOverride(kSiteHost, site.baseUrl());
        http.setHostOverride(kGatewayHost, gateway.baseUrl());
        http.setRetryScheduler(timers.scheduler());
    }

    void serveMyself(const QByteArray& body = R"({"displayName":"Ada Lovelace","emailAddress":"ada@example.com"})")
    {
        site.route("GET", "/rest/api/3/myself", ScriptedResponse::json(body));
    }
    void serveSearch(const QList<IssueJson>& issues, std::optional<int> total = std::nullopt)
    {
        site.route("POST", "/rest/api/3/search/jql", ScriptedResponse::json(searchReply(issues, total)));
    }
    // The key goes into the path as it stands, so a key with special characters must come already
    // percent-encoded.
    void serveTransitions(const QByteArray& encodedKey, const QList<TransitionJson>& transitions)
    {
        site.route("GET", "/rest/api/3/issue/" + encodedKey + "/transitions",
                   ScriptedResponse::json(transitionsReply(transitions)));
    }
    void acceptTransitions(const QByteArray& encodedKey)
    {
        // An accepted move is answered with 204 and no body.
        site.route("POST", "/rest/api/3/issue/" + encodedKey + "/transitions", ScriptedResponse::text("", 204));
    }

    JiraConnection connection() const { return JiraConnection{}; }

    LoopbackHttpServer site;
    LoopbackHttpServer gateway;
    platform::HttpClient http;
    platform::FakeClock clock;
    tessarine::testing::FakeTimerQueue timers;
};

// A manager of its own over an isolated settings store, talking to the fake Jira. Links it opens are
// recorded, never opened.
class JiraManagerTest : public JiraServerTest {
protected:
    // Members are built in the order of their declarations: the preferences, notification center
    // and secrets before the store, and the store before the manager that uses it.
    JiraManagerTest()
        : defaults(platform::UserDefaults::inMemory())
        , store(*defaults, center, secrets, [] { return std::optional<QSizeF>(QSizeF(1512, 982)); })
        , manager(store, http, messages, JiraConnection{}, [this](const QUrl& url) { opened.append(url); })
    {
    }

    void configure(bool scoped = false)
    {
        jiraSettings::siteURL.set(store, kSiteHost);
        jiraSettings::email.set(store, QStringLiteral("ada@example.com"));
        // The token has a setter of its own because it goes to the secret store, unlike the
        // settings around it.
        store.setJiraApiToken(QStringLiteral("tok-123"));
        jiraSettings::useScopedApiToken.set(store, scoped);
    }
    // True means that the refresh ended in time, not that it succeeded: one answered with an error
    // gives true as well, so failures are looked up on the manager.
    bool refresh()
    {
        return awaitDone([&](auto done) { manager.refreshJira(done); });
    }

    std::unique_ptr<platform::UserDefaults> defaults;
    platform::NotificationCenter center;
    platform::InMemorySecretStore secrets;
    settings::WidgetSettingsStore store;
    strip::TessarineNotificationManager messages;
    QList<QUrl> opened;
    // Declared last and so destroyed first, while the store, the messages and the list of opened
    // links still exist.
    JiraManager manager;
};

} // namespace tessarine::widgets::team::testing
