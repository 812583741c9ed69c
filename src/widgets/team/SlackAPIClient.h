#pragma once

#include "platform/net/HttpClient.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <expected>
#include <functional>

namespace tessarine::widgets::team {

// What a Slack operation can fail with. The first three are Slack's own; `transport` and `decoding`
// carry the platform's description of a failed transfer or a body that is not JSON.
struct SlackAPIError {
    enum class Kind { apiError, invalidResponse, missingTeam, transport, decoding };

    Kind kind = Kind::transport;
    // apiError: the code from the reply's "error"; transport and decoding: the description.
    QString detail;

    static SlackAPIError apiError(QString code) { return {Kind::apiError, std::move(code)}; }
    static SlackAPIError invalidResponse() { return {Kind::invalidResponse, {}}; }
    static SlackAPIError missingTeam() { return {Kind::missingTeam, {}}; }
    static SlackAPIError transport(QString description) { return {Kind::transport, std::move(description)}; }
    static SlackAPIError decoding();

    // The error's own text ("Slack: " and the code for an API error).
    QString description() const;
    friend bool operator==(const SlackAPIError&, const SlackAPIError&) = default;
};

// The prefixes Slack's user and bot tokens begin with, as the help texts name them.
inline constexpr char16_t kSlackUserTokenPrefix[] = u"xoxp-";
inline constexpr char16_t kSlackBotTokenPrefix[] = u"xoxb-";

// Succeeds only when the reply's "ok" is the JSON boolean true; otherwise an apiError with the reply's
// "error" text, or "unknown_error" when there is none.
std::expected<void, SlackAPIError> ensureSlackOK(const QJsonObject& reply);

// The one line the widget shows for a failed operation. `developerHost` is the host of Slack's
// developer site that the missing-scope hint names.
QString friendlySlackErrorMessage(const SlackAPIError& error, const QString& developerHost);

// Where the Web API lives and how long a call may take. TESSARINE_SLACK_URL replaces the base address
// (https, or http on this machine only, since every call carries the user's token).
struct SlackConnection {
    QUrl baseUrl{QStringLiteral("https://slack.com")};
    QString developerHost = QStringLiteral("api.slack.com");
    std::chrono::milliseconds requestTimeout = std::chrono::seconds(60);

    static SlackConnection fromEnvironment();
    // The base address with "/api/" and the method appended.
    QUrl methodURL(const QString& method) const;
};

// Slack reads JSON bodies only for its write methods; the read methods take their arguments as a form.
bool slackMethodTakesForm(const QString& method);
// The body as sent: a form for the read methods, compact JSON for the others.
QByteArray encodeSlackBody(const QString& method, const QJsonObject& body);

using SlackReply = std::expected<QJsonObject, SlackAPIError>;

// The request of one Web API call: a POST with the token as bearer, 429 waits honoured (each at most
// 60 s, five at most, then the reply counts as it stands).
platform::HttpRequest slackRequest(const SlackConnection& connection, const QString& method, const QString& token,
                                   const QJsonObject& body);
// A call's result decoded as JSON, whatever its status: Slack answers its errors with a JSON body.
SlackReply slackReplyOf(const platform::HttpResult& result);

// One Web API call. A reply may be as large as the client's cap, so it is decoded, and turned by
// `convert` (the decoded reply -> std::expected<what the caller keeps, SlackAPIError>) into what the
// caller keeps, on the worker that read it; the caller judges "ok" there. `done` gets what was kept,
// once, on the main thread, unless `context` is destroyed first.
template <typename Convert, typename Done>
QPointer<platform::HttpCall> callSlackAPI(platform::HttpClient& http, const SlackConnection& connection,
                                          const QString& method, const QString& token, const QJsonObject& body,
                                          QObject* context, Convert convert, Done done)
{
    using Kept = std::invoke_result_t<Convert&, const QJsonObject&>;
    return http.sendParsed(
        slackRequest(connection, method, token, body),
        [convert = std::move(convert)](const platform::HttpResult& result) mutable -> Kept {
            const SlackReply reply = slackReplyOf(result);
            if (!reply)
                return std::unexpected(reply.error());
            return convert(*reply);
        },
        [done = std::move(done)](Kept kept) mutable { done(std::move(kept)); }, context);
}

} // namespace tessarine::widgets::team
