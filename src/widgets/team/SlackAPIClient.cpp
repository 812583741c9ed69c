/*
 * Builds Slack Web API requests and turns their results into a JSON object or a SlackAPIError.
 * slackRequest joins the method's address, the bearer token and the encoded body, and slackReplyOf
 * reads the answer back. Slack's own verdict is a separate step, ensureSlackOK, so a reply that
 * decodes may still be a refusal. The functions keep no state between calls, which lets decoding
 * and the "ok" check run on a worker.
 */
#include "widgets/team/SlackAPIClient.h"

#include <QJsonDocument>
#include <QJsonValue>

namespace tessarine::widgets::team {

using platform::HttpClient;
using platform::HttpError;
using platform::HttpMethod;
using platform::HttpRequest;
using platform::HttpResult;

SlackAPIError SlackAPIError::decoding()
{
    // The platform's own words for a reply its JSON reader cannot take.
    return {Kind::decoding, QStringLiteral("The data couldn’t be read because it isn’t in the correct format.")};
}

QString SlackAPIError::description() const
{
    switch (kind) {
    case Kind::apiError:
        return QStringLiteral("Slack: ") + detail;
    case Kind::invalidResponse:
        return QStringLiteral("Invalid Slack response.");
    case Kind::missingTeam:
        return QStringLiteral("Team ID missing. Refresh after connecting.");
    case Kind::transport:
    case Kind::decoding:
        return detail;
    }
    // Reached only if kind holds a value outside the enumeration.
    return detail;
}

std::expected<void, SlackAPIError> ensureSlackOK(const QJsonObject& reply)
{
    const QJsonValue ok = reply.value(QStringLiteral("ok"));
    if (ok.isBool() && ok.toBool())
        return {};
    const QJsonValue error = reply.value(QStringLiteral("error"));
    return std::unexpected(
        SlackAPIError::apiError(error.isString() ? error.toString() : QStringLiteral("unknown_error")));
}

QString friendlySlackErrorMessage(const SlackAPIError& error, const QString& developerHost)
{
    // Codes are compared for API errors alone, because for the other kinds detail is free text or
    // empty. A code not listed here falls through to description(), so "channel_not_found" is
    // shown as "Slack: channel_not_found".
    if (error.kind == SlackAPIError::Kind::apiError) {
        const QString& code = error.detail;
        if (code == u"not_allowed_token_type")
            return QStringLiteral("This token can’t list your conversations. Use a User OAuth token (%1) from Slack → "
                                  "OAuth & Permissions, not a bot token (%2).")
                .arg(QString::fromUtf16(kSlackUserTokenPrefix), QString::fromUtf16(kSlackBotTokenPrefix));
        if (code == u"missing_scope")
            return QStringLiteral(
                       "Slack: missing_scope — reinstall the app to your workspace after adding all required "
                       "scopes in %1.")
                .arg(developerHost);
        if (code == u"invalid_auth" || code == u"token_revoked" || code == u"account_inactive")
            return QStringLiteral("Slack rejected the token (%1). Generate a new user token or reconnect the app.")
                .arg(code);
    }
    return error.description();
}

SlackConnection SlackConnection::fromEnvironment()
{
    SlackConnection connection;
    connection.baseUrl = HttpClient::baseUrlFromEnvironment(QStringLiteral("slack"), connection.baseUrl);
    return connection;
}

QUrl SlackConnection::methodURL(const QString& method) const
{
    // An address that cannot be built comes back as an empty, invalid QUrl, not as an error.
    return HttpClient::appendingPathSegments(baseUrl, {QStringLiteral("api"), method}).value_or(QUrl());
}

bool slackMethodTakesForm(const QString& method)
{
    // This list decides both the content type and the body encoding, so the two cannot disagree. A
    // method missing from it, such as auth.test, is sent as JSON.
    return method == u"users.conversations" || method == u"users.info" || method == u"users.getPresence";
}

QByteArray encodeSlackBody(const QString& method, const QJsonObject& body)
{
    if (!slackMethodTakesForm(method))
        return QJsonDocument(body).toJson(QJsonDocument::Compact);
    // Every reserved character escaped, "+" and "&" included, so values arrive exactly as given.
    QByteArray encoded;
    // QJsonObject iterates in key order, so limit 100 and exclude_archived true become
    // "exclude_archived=true&limit=100".
    for (auto it = body.begin(); it != body.end(); ++it) {
        const QJsonValue value = it.value();
        // Booleans and numbers are spelled out here because toString() gives an empty string for
        // them. Numbers must be whole: toInteger() answers 0 for one with a fraction.
        QString text;
        if (value.isBool())
            text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        else if (value.isDouble())
            text = QString::number(value.toInteger());
        else
            text = value.toString();
        // After the first pair the text holds at least its "=", so a non-empty buffer means a
        // separator is due.
        if (!encoded.isEmpty())
            encoded += '&';
        encoded += QUrl::toPercentEncoding(it.key()) + '=' + QUrl::toPercentEncoding(text);
    }
    return encoded;
}

namespace {

// Text that is not JSON gives a decoding error, JSON that is not an object (such as "[]") gives
// invalidResponse, and an object passes whatever its "ok" says.
SlackReply decodeReply(const QByteArray& body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || document.isNull())
        return std::unexpected(SlackAPIError::decoding());
    if (!document.isObject())
        return std::unexpected(SlackAPIError::invalidResponse());
    return document.object();
}

} // namespace

HttpRequest slackRequest(const SlackConnection& connection, const QString& method, const QString& token,
                         const QJsonObject& body)
{
    HttpRequest request(HttpMethod::Post, connection.methodURL(method));
    request.header("Authorization", "Bearer " + token.toUtf8());
    request.header("Content-Type", slackMethodTakesForm(method) ? QByteArray("application/x-www-form-urlencoded")
                                                                : QByteArray("application/json; charset=utf-8"));
    request.body = encodeSlackBody(method, body);
    request.timeout = connection.requestTimeout;
    request.carriesCredentials = true;
    request.tooManyRequests = platform::TooManyRequestsPolicy{};
    return request;
}

SlackReply slackReplyOf(const HttpResult& result)
{
    if (result)
        return decodeReply(result->body);
    // A reply with an error status is decoded like any other if its response is there, so Slack's
    // own code reaches ensureSlackOK. Other failures have no usable body and keep the client's
    // message.
    const HttpError& error = result.error();
    if (error.kind == HttpError::Kind::httpStatus && error.response)
        return decodeReply(error.response->body);
    return std::unexpected(SlackAPIError::transport(error.message));
}

} // namespace tessarine::widgets::team
