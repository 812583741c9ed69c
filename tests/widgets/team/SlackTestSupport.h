#pragma once

#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "settings/WidgetSettingsStore.h"
#include "support/FakeTimerQueue.h"
#include "support/LoopbackHttpServer.h"
#include "support/WaitUntil.h"
#include "widgets/team/SlackAPIClient.h"
#include "widgets/team/SlackApplication.h"
#include "widgets/team/SlackManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <optional>

namespace tessarine::widgets::team::testing {

using tessarine::testing::LoopbackHttpServer;
using tessarine::testing::RecordedRequest;
using tessarine::testing::ScriptedResponse;

inline QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The arguments of a recorded call as text, whichever way the body was sent: a form's values as
// they stand, a JSON body's booleans and numbers written out ("true", "100").
inline QHash<QString, QString> callArguments(const RecordedRequest& request)
{
    QHash<QString, QString> arguments;
    if (request.header("Content-Type").startsWith("application/x-www-form-urlencoded")) {
        const QUrlQuery form(QString::fromUtf8(request.body));
        for (const auto& [key, value] : form.queryItems(QUrl::FullyDecoded))
            arguments.insert(key, value);
        return arguments;
    }
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    for (auto it = body.begin(); it != body.end(); ++it) {
        const QJsonValue value = it.value();
        if (value.isBool())
            arguments.insert(it.key(), value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        else if (value.isDouble())
            arguments.insert(it.key(), QString::number(value.toInteger()));
        else
            arguments.insert(it.key(), value.toString());
    }
    return arguments;
}

struct ChannelJson {
    ChannelJson(QString id_, std::optional<QString> name_ = std::nullopt, qint64 unread_ = 0, bool im_ = false,
                bool mpim_ = false, std::optional<QString> user_ = std::nullopt)
        : id(std::move(id_)), name(std::move(name_)), unread(unread_), im(im_), mpim(mpim_), user(std::move(user_))
    {
    }

    QString id;
    std::optional<QString> name;
    qint64 unread = 0;
    bool im = false;
    bool mpim = false;
    std::optional<QString> user;
};

inline QJsonObject conversationsReply(const QList<ChannelJson>& channels)
{
    QJsonArray list;
    for (const ChannelJson& c : channels) {
        QJsonObject object{{QStringLiteral("id"), c.id},
                           {QStringLiteral("is_im"), c.im},
                           {QStringLiteral("is_mpim"), c.mpim},
                           {QStringLiteral("unread_count"), c.unread}};
        if (c.name)
            object.insert(QStringLiteral("name"), *c.name);
        if (c.user)
            object.insert(QStringLiteral("user"), *c.user);
        list.append(object);
    }
    return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("channels"), list}};
}

inline QJsonObject okReply(QJsonObject fields = {})
{
    fields.insert(QStringLiteral("ok"), true);
    return fields;
}

inline QJsonObject failedReply(const QString& code)
{
    return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), code}};
}

// A fake Slack Web API on loopback: POST /api/<method>, both encodings read. Rate-limit waits and the
// manager's periodic refresh run on a fake clock.
class SlackServerTest : public ::testing::Test {
protected:
    SlackServerTest() : timers(clock) { http.setRetryScheduler(timers.scheduler()); }

    SlackConnection connection() const
    {
        SlackConnection c;
        c.baseUrl = slack.baseUrl();
        return c;
    }
    void serve(const QByteArray& method, const QJsonObject& reply, int status = 200)
    {
        slack.route("POST", "/api/" + method, ScriptedResponse::json(compact(reply), status));
    }
    QList<RecordedRequest> callsTo(const QByteArray& method) const { return slack.requestsTo("/api/" + method); }

    // A connected account: identity, the given conversations, and presence.
    void serveAccount(const QList<ChannelJson>& channels, const QString& presence = QStringLiteral("active"))
    {
        serve("auth.test", okReply({{QStringLiteral("team_id"), QStringLiteral("T1")},
                                    {QStringLiteral("user_id"), QStringLiteral("U0")}}));
        serve("users.conversations", conversationsReply(channels));
        serve("users.getPresence", okReply({{QStringLiteral("presence"), presence}}));
    }

    LoopbackHttpServer slack;
    platform::HttpClient http;
    platform::FakeClock clock;
    tessarine::testing::FakeTimerQueue timers;
};

// A manager of its own over an isolated settings store. Launches and opened links are recorded.
class SlackManagerTest : public SlackServerTest {
protected:
    SlackManagerTest()
        : defaults(platform::UserDefaults::inMemory())
        , store(*defaults, center, secrets, [] { return std::optional<QSizeF>(QSizeF(1512, 982)); })
        , manager(store, http, connection(), recordingApplication(), timers.scheduler())
    {
    }

    SlackApplicationServices recordingApplication()
    {
        SlackApplicationServices services;
        services.launch = [this](const QString& file) {
            launched.append(file);
            return true;
        };
        services.openUrl = [this](const QUrl& url) { opened.append(url); };
        services.iconForFile = [](const QString&) { return QIcon(); };
        return services;
    }

    void signIn(const QString& token = QStringLiteral("xoxp-test-token")) { store.setSlackUserToken(token); }
    bool refresh(int timeoutMs = tessarine::testing::kEventBoundMs)
    {
        bool done = false;
        manager.refresh([&] { done = true; });
        return tessarine::testing::waitUntil([&] { return done; }, timeoutMs);
    }
    std::optional<bool> send(const QString& channel, const QString& text)
    {
        std::optional<bool> posted;
        manager.sendMessage(channel, text, [&](bool ok) { posted = ok; });
        (void)tessarine::testing::waitUntil([&] { return posted.has_value(); });
        return posted;
    }
    bool setPresence(bool away)
    {
        bool done = false;
        manager.setPresence(away, [&] { done = true; });
        return tessarine::testing::waitUntil([&] { return done; });
    }
    QStringList names() const
    {
        QStringList list;
        for (const SlackConversationItem& item : manager.conversations())
            list.append(item.displayName);
        return list;
    }

    std::unique_ptr<platform::UserDefaults> defaults;
    platform::NotificationCenter center;
    platform::InMemorySecretStore secrets;
    settings::WidgetSettingsStore store;
    QStringList launched;
    QList<QUrl> opened;
    SlackManager manager;
};

} // namespace tessarine::widgets::team::testing
