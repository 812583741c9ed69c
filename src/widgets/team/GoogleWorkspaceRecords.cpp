/*
 * Turns Google's replies into the values the widget uses, and those values into text for the
 * views, the requests and the log. Error bodies go through googleReplyObject and
 * googleErrorMessage into a GoogleWorkspaceAPIError, which keeps a short message for the user
 * apart from a longer excerpt for the log. Date parsers turn reply strings into QDateTime or
 * nothing, and the formatters bring them back to local time for display. The functions keep no
 * state between calls apart from regular expressions compiled once, so they need no call order.
 */
#include "widgets/team/GoogleWorkspaceRecords.h"

#include "platform/log/BoundedText.h"
#include "platform/net/HttpClient.h"
#include "platform/words/TextUnits.h"

#include <QJsonDocument>
#include <QLocale>
#include <QStringDecoder>
#include <QRegularExpression>
#include <QTimeZone>

namespace tessarine::widgets::team {

namespace {

// An absent link still alters the seed, so "no link" takes part in the hash instead of being
// skipped.
size_t hashOptionalUrl(const std::optional<QUrl>& url, size_t seed)
{
    return url ? qHash(url->toString(), seed) : seed ^ 0x9e37;
}

QUrl apiOverride(const char* variable, const QUrl& fallback)
{
    return platform::HttpClient::urlFromEnvironment(variable).value_or(fallback);
}

} // namespace

// Covers the same fields as the defaulted operator==, so equal events hash alike. A field added to
// the struct belongs here too, or events that differ only in it will collide. The result of one
// link seeds the next, which makes the order of the two links count.
size_t qHash(const GoogleWorkspaceCalendarEvent& event, size_t seed)
{
    seed = qHashMulti(seed, event.id, event.title, event.start, event.end);
    return hashOptionalUrl(event.meetOrHangoutLink, hashOptionalUrl(event.htmlLink, seed));
}

size_t qHash(const GoogleWorkspaceMailPreview& mail, size_t seed)
{
    return qHashMulti(seed, mail.id, mail.subject, mail.fromLine, mail.snippet);
}

size_t qHash(const GoogleWorkspaceTaskItem& task, size_t seed)
{
    // An absent due date or note hashes like a default one. That is only a collision, since
    // operator== still tells the two apart.
    seed = qHashMulti(seed, task.id, task.title, task.due.value_or(QDateTime()), task.notes.value_or(QString()));
    return hashOptionalUrl(task.webLink, seed);
}

GoogleWorkspaceAPIError GoogleWorkspaceAPIError::httpAnswer(int status, const QByteArray& body)
{
    // With an empty body `detail` stays unset, and logDescription() then writes the case alone,
    // without the " | " part.
    GoogleWorkspaceAPIError error = http(status, googleErrorMessage(body));
    if (!body.isEmpty())
        error.detail = platform::excerptForLog(body);
    return error;
}

QString GoogleWorkspaceAPIError::description() const
{
    // The switch has no default, so a compiler can warn when a new Kind lacks a text; the return
    // after it serves values outside the enumerators.
    switch (kind) {
    case Kind::http:
        if (message.isEmpty())
            return QStringLiteral("Google API error (%1).").arg(status);
        // The message is filled in last, so a "%1" inside the server's text is not taken for a
        // placeholder.
        return QStringLiteral("Google API error (%1): %2").arg(status).arg(message);
    case Kind::tokenExchange:
        return QStringLiteral("Token error: ") + message;
    case Kind::missingClientId:
        return QStringLiteral("Add your OAuth client ID in Settings.");
    case Kind::missingRefreshToken:
        return QStringLiteral("Sign in with Google in Settings.");
    case Kind::badOAuthRedirect:
        return QStringLiteral("OAuth redirect did not include an authorization code.");
    case Kind::oauthCancelled:
        return QStringLiteral("Sign-in was cancelled.");
    case Kind::json:
        return QStringLiteral("Unexpected response from Google.");
    case Kind::transport:
    case Kind::other:
        return message;
    }
    return message;
}

QString GoogleWorkspaceAPIError::logDescription() const
{
    // logCase() masks its own payload, so only the excerpt needs masking here. A 401 reads like
    // "http(401, Invalid) | {...}".
    const QString text = logCase();
    return detail ? text + QStringLiteral(" | ") + scrubUrlUserInfo(*detail) : text;
}

QString GoogleWorkspaceAPIError::logCase() const
{
    switch (kind) {
    case Kind::http:
        return scrubUrlUserInfo(QStringLiteral("http(%1, %2)").arg(status).arg(message));
    case Kind::tokenExchange:
        return scrubUrlUserInfo(QStringLiteral("tokenExchange(%1)").arg(message));
    case Kind::missingClientId:
        return QStringLiteral("missingClientId");
    case Kind::missingRefreshToken:
        return QStringLiteral("missingRefreshToken");
    case Kind::badOAuthRedirect:
        return QStringLiteral("badOAuthRedirect");
    case Kind::oauthCancelled:
        return QStringLiteral("oauthCancelled");
    case Kind::json:
        return QStringLiteral("json");
    case Kind::transport:
    case Kind::other:
        return scrubUrlUserInfo(message);
    }
    return {};
}

GoogleEndpoints GoogleEndpoints::fromEnvironment()
{
    GoogleEndpoints endpoints;
    endpoints.accountsBase = apiOverride("TESSARINE_GOOGLE_ACCOUNTS_URL", endpoints.accountsBase);
    endpoints.oauthBase = apiOverride("TESSARINE_GOOGLE_OAUTH_URL", endpoints.oauthBase);
    // One variable moves Gmail, Calendar and Tasks together; when it is unset each keeps its own
    // default host. The web hosts used for pages are not affected.
    if (const auto api = platform::HttpClient::urlFromEnvironment("TESSARINE_GOOGLE_API_URL")) {
        endpoints.gmailBase = *api;
        endpoints.calendarBase = *api;
        endpoints.tasksBase = *api;
    }
    return endpoints;
}

QUrl GoogleEndpoints::authorizationEndpoint() const
{
    QUrl url = accountsBase;
    // One trailing slash is dropped before the path is joined, so a base path of "/g/" gives
    // "/g/o/oauth2/v2/auth" and not a double slash. An empty base path works as well.
    url.setPath(url.path().chopped(url.path().endsWith(u'/') ? 1 : 0) + QStringLiteral("/o/oauth2/v2/auth"));
    return url;
}

QUrl GoogleEndpoints::tokenEndpoint() const
{
    QUrl url = oauthBase;
    url.setPath(url.path().chopped(url.path().endsWith(u'/') ? 1 : 0) + QStringLiteral("/token"));
    return url;
}

QString googleReplyText(const QByteArray& body)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(body);
    // The decoder converts only when its result is assigned to a QString, so the error flag means
    // something only after the line above.
    return decoder.hasError() ? QString() : text;
}

QString googleErrorMessage(const QByteArray& body)
{
    // A value that is not a string counts as missing, which lets the fallbacks below take over.
    auto shown = [](const QJsonValue& value) {
        return value.isString()
                   ? platform::boundedDisplayText(value.toString().trimmed(), platform::kServerMessageChars)
                   : QString();
    };
    if (const auto object = googleReplyObject(body)) {
        const QJsonValue error = object->value(QStringLiteral("error"));
        // The APIs: {"error": {"code": 401, "message": "...", "status": "UNAUTHENTICATED"}}.
        if (error.isObject()) {
            const QString message = shown(error.toObject().value(QStringLiteral("message")));
            // The status, such as "UNAUTHENTICATED", stands in when the message is missing or
            // blank.
            return message.isEmpty() ? shown(error.toObject().value(QStringLiteral("status"))) : message;
        }
        // The token endpoint: {"error": "invalid_grant", "error_description": "..."}.
        const QString description = shown(object->value(QStringLiteral("error_description")));
        return description.isEmpty() ? shown(error) : description;
    }
    // Valid JSON that is not an object, such as "[1]", gives no message, which keeps raw JSON out
    // of the tooltip. Only a body that fails to parse is tried as plain text.
    if (!QJsonDocument::fromJson(body).isNull())
        return {};
    return platform::shortServerMessage(body).value_or(QString());
}

std::optional<QJsonObject> googleReplyObject(const QByteArray& body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // An empty body is a parse error and gives nothing, while "{}" gives an empty object.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<QString> trimmedNonEmpty(const QString& text)
{
    const QString trimmed = platform::trimmedWhitespaceAndNewlines(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QString googleShortenedTitle(const QString& title)
{
    const QString trimmed = platform::trimmedWhitespaceAndNewlines(title);
    // Counts graphemes, not UTF-16 units, so an emoji or accented letter is not cut in half. A
    // title of 15 stays whole; one of 16 becomes 15 plus the ellipsis, which is added outside the
    // isolated text.
    if (platform::graphemeCount(trimmed) > 15)
        return platform::isolatedText(platform::graphemePrefix(trimmed, 15)) + QStringLiteral("…");
    return platform::isolatedText(trimmed);
}

// "ann, bob" becomes "is:unread (from:ann OR from:bob)", which also finds unread mail outside the
// inbox. Blank pieces are dropped, so " , ;" falls back to the inbox search.
QString gmailQuery(const QString& keyPeopleEmails)
{
    QStringList people;
    // "\r\n" is one character to the original text model: it separates nothing on its own.
    static const QRegularExpression separators(QStringLiteral("[,;]|(?<!\\r)\\n"));
    for (const QString& piece : keyPeopleEmails.split(separators, Qt::SkipEmptyParts)) {
        if (const auto person = trimmedNonEmpty(piece))
            people.append(QStringLiteral("from:") + *person);
    }
    if (people.isEmpty())
        return QStringLiteral("is:unread in:inbox");
    return QStringLiteral("is:unread (") + people.join(QStringLiteral(" OR ")) + u')';
}

std::optional<QDateTime> parseInternetDateTime(const QString& text)
{
    static const QRegularExpression shape(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?(Z|[+-]\\d{2}:\\d{2})$"),
        QRegularExpression::CaseInsensitiveOption);
    // Qt's ISO parser also takes a bare date or a time without an offset, which it reads as local.
    // The pattern refuses both, and the validity check below refuses impossible values such as
    // month 13. "2025-03-01T09:30:00+02:00" comes back as 07:30 UTC.
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toUTC();
}

std::optional<QDateTime> parseEventDate(const QJsonObject& object)
{
    const QJsonValue dateTime = object.value(QStringLiteral("dateTime"));
    // A "dateTime" string decides the result alone: if it is malformed, the "date" is not tried.
    if (dateTime.isString())
        return parseInternetDateTime(dateTime.toString());
    const QJsonValue date = object.value(QStringLiteral("date"));
    if (date.isString()) {
        const QDate day = QDate::fromString(date.toString(), QStringLiteral("yyyy-MM-dd"));
        if (!day.isValid())
            return std::nullopt;
        // startOfDay() gives the first moment that exists on that day, even where a clock change
        // skips midnight.
        return day.startOfDay();
    }
    return std::nullopt;
}

std::optional<QDateTime> parseTaskDue(const QString& text)
{
    // A task keeps a day, not a moment: the service writes it as midnight UTC of that day, which west
    // of UTC is the evening before. The day as written is the user's day, wherever they are.
    QDate day;
    // "2025-03-01T00:00:00.000Z" yields 1 March. Read as local time five hours west of UTC, it
    // would be 28 February, 19:00.
    if (const auto instant = parseInternetDateTime(text))
        day = instant->toUTC().date();
    else
        day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        return std::nullopt;
    return day.startOfDay();
}

QString googleInternetDateTime(const QDateTime& instant)
{
    // The quoted 'Z' is plain text, so the conversion to UTC must come first for it to be true.
    // Fractions of a second are dropped.
    return instant.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

QString scrubUrlUserInfo(const QString& text)
{
    static const QRegularExpression userInfo(QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*://)[^/\\s@]+@"));
    QString scrubbed = text;
    scrubbed.replace(userInfo, QStringLiteral("\\1***@"));
    return scrubbed;
}

QString workspaceTime(const QDateTime& instant)
{
    return platform::shortTimeText(instant.toLocalTime().time());
}

// parseTaskDue stores local midnight, so taking the local date here gives back the day the task
// names: 1 March 2025 reads "Sat 3/1" in English.
QString workspaceDue(const QDateTime& instant)
{
    // Due dates carry no time of day: a "00:00" would only suggest one.
    return QLocale().toString(instant.toLocalTime().date(), QStringLiteral("ddd M/d"));
}

} // namespace tessarine::widgets::team
