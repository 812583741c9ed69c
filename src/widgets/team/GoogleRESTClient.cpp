/*
 * Reads calendar events, mail previews, the unread count, open tasks and the account address from
 * Google's REST services, and marks a task completed. A fetch builds its address from the
 * configured endpoints, adds the bearer token and gives send two functions: one turns the HTTP
 * result into a value or an error, the other delivers it. Mail and tasks take more than one
 * request, so there the delivering function starts the next. Once send sees a cancellation, done
 * is not run. Missing or oddly typed JSON fields lead to defaults, skipped entries or empty
 * results, not to errors.
 */
#include "widgets/team/GoogleRESTClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>
#include <QUrlQuery>

#include <algorithm>

namespace tessarine::widgets::team {

namespace {

using platform::HttpClient;
using platform::HttpError;
using platform::HttpMethod;
using platform::HttpRequest;
using platform::HttpResult;

// Only a status failure that carries a response keeps its status and body. Any other, including a
// status failure without a response, becomes a transport error with just the message.
GoogleWorkspaceAPIError errorOf(const HttpError& error)
{
    if (error.kind == HttpError::Kind::httpStatus && error.response)
        return GoogleWorkspaceAPIError::httpAnswer(error.response->status, error.response->body);
    return GoogleWorkspaceAPIError::transport(error.message);
}

// Separates a failed exchange from an HTTP refusal such as 404. fetchMessages and fetchOpenTasks
// stop on the first and treat the second as no data. The !result test comes first because error()
// may be read only on a failed result.
bool isTransportFailure(const HttpResult& result)
{
    return !result && result.error().kind != HttpError::Kind::httpStatus;
}

QUrl withPath(const QUrl& base, const QString& path)
{
    QUrl url = base;
    QString basePath = url.path();
    // Dropping a trailing slash keeps the join to one: base path "/" plus "/gmail/v1" gives
    // "/gmail/v1", not "//gmail/v1". The path passed in must therefore begin with a slash.
    if (basePath.endsWith(u'/'))
        basePath.chop(1);
    url.setPath(basePath + path);
    return url;
}

// The path is fixed text that may contain slashes, while ids go into segments, each meant to stay
// one path segment. None comes back when a segment cannot be used that way, so callers must test
// the result.
std::optional<QUrl> withSegments(const QUrl& base, const QString& path, const QStringList& segments)
{
    return HttpClient::appendingPathSegments(withPath(base, path), segments);
}

HttpRequest authorizedGet(const QUrl& url, const QString& token)
{
    HttpRequest request(HttpMethod::Get, url);
    request.timeout = std::chrono::seconds(60);
    request.header("Authorization", "Bearer " + token.toUtf8());
    return request;
}

std::optional<QUrl> optionalUrl(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    const QUrl url(value.toString(), QUrl::StrictMode);
    // A text without a scheme, such as "meet/abc", is a valid relative address, so validity alone
    // is not enough. Callers treat the link as absent.
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    return url;
}

// Names are compared without regard to case, so "SUBJECT" matches "Subject". The first match
// decides: if its value is not a string the result is empty, and later headers of the same name
// are not tried.
QString headerValue(const QString& name, const QJsonArray& headers)
{
    for (const QJsonValue& entry : headers) {
        const QJsonObject header = entry.toObject();
        const QJsonValue headerName = header.value(QStringLiteral("name"));
        if (!headerName.isString())
            continue;
        if (headerName.toString().compare(name, Qt::CaseInsensitive) == 0) {
            const QJsonValue value = header.value(QStringLiteral("value"));
            return value.isString() ? value.toString() : QString();
        }
    }
    return {};
}

} // namespace

void GoogleCancellation::cancel()
{
    // The flag is set before the abort so that, should the abort deliver an answer at once, the
    // callback in send already sees the cancellation and drops it.
    m_cancelled = true;
    if (m_call)
        m_call->abort();
}

// Every request of this client goes out here: read turns the HTTP result into a T, and done
// receives it. Cancellation is checked twice, before sending, so that nothing goes out, and when
// the answer arrives, so that a late one is dropped. In both cases done is not called, so a caller
// must not rely on it to reset its own state after cancelling. The read functions capture no this,
// only the plain values they need.
template <typename T>
void GoogleRESTClient::send(HttpRequest request, const GoogleCancellationToken& cancellation,
                            std::function<T(const HttpResult&)> read, std::function<void(T)> done)
{
    if (cancellation && cancellation->isCancelled())
        return;
    request.timeout = m_timeout;
    auto* call = m_http.sendParsed(
        std::move(request), std::move(read),
        [cancellation, done = std::move(done)](T answer) {
            if (cancellation && cancellation->isCancelled())
                return;
            done(std::move(answer));
        },
        m_context.data());
    // The call object exists only after sending, so it is registered here for cancel() to abort.
    // In a chain of requests this happens at each step, with the same token object.
    if (cancellation)
        cancellation->track(call);
}

// No reason is given for a missing address: a failed request, an unreadable body and an absent
// emailAddress all give none.
void GoogleRESTClient::fetchAccountEmail(const QString& token, std::function<void(std::optional<QString>)> done,
                                         const GoogleCancellationToken& cancellation)
{
    const QUrl url = withPath(m_endpoints.gmailBase, QStringLiteral("/gmail/v1/users/me/profile"));
    send<std::optional<QString>>(
        authorizedGet(url, token), cancellation,
        [](const HttpResult& result) -> std::optional<QString> {
            if (!result)
                return std::nullopt;
            const auto object = googleReplyObject(result->body);
            const QJsonValue email = object ? object->value(QStringLiteral("emailAddress")) : QJsonValue();
            return email.isString() ? std::optional<QString>(email.toString()) : std::nullopt;
        },
        std::move(done));
}

void GoogleRESTClient::fetchUpcomingEvents(const QString& token, qint64 maxEvents, const QDateTime& now,
                                           GoogleCallback<QList<GoogleWorkspaceCalendarEvent>> done,
                                           const GoogleCancellationToken& cancellation)
{
    // Values out of range are pulled in rather than refused: 0 asks for 1 event, 50 for 20.
    const qint64 count = std::clamp<qint64>(maxEvents, 1, 20);
    QUrl url = withPath(m_endpoints.calendarBase, QStringLiteral("/calendar/v3/calendars/primary/events"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("maxResults"), QString::number(count));
    // Google accepts ordering by start time only when recurring events are expanded into single
    // ones, so this item and orderBy belong together.
    query.addQueryItem(QStringLiteral("singleEvents"), QStringLiteral("true"));
    query.addQueryItem(QStringLiteral("orderBy"), QStringLiteral("startTime"));
    query.addQueryItem(QStringLiteral("timeMin"), googleInternetDateTime(now));
    // The window is seven days from now: a call on Monday at 09:00 asks for events up to the next
    // Monday at 09:00.
    query.addQueryItem(QStringLiteral("timeMax"), googleInternetDateTime(now.addDays(7)));
    url.setQuery(query);
    using Events = GoogleResult<QList<GoogleWorkspaceCalendarEvent>>;
    send<Events>(
        authorizedGet(url, token), cancellation,
        [](const HttpResult& result) -> Events {
            if (!result)
                return std::unexpected(errorOf(result.error()));
            const auto object = googleReplyObject(result->body);
            return object ? parseEvents(*object) : QList<GoogleWorkspaceCalendarEvent>();
        },
        std::move(done));
}

// Entries without a string id or a readable start are dropped, so each event returned has both.
// The order of the reply is kept, and a reply without items gives an empty list.
QList<GoogleWorkspaceCalendarEvent> GoogleRESTClient::parseEvents(const QJsonObject& reply)
{
    QList<GoogleWorkspaceCalendarEvent> events;
    const QJsonArray items = reply.value(QStringLiteral("items")).toArray();
    events.reserve(items.size());
    for (const QJsonValue& value : items) {
        const QJsonObject item = value.toObject();
        const QJsonValue id = item.value(QStringLiteral("id"));
        if (!id.isString())
            continue;
        const auto start = parseEventDate(item.value(QStringLiteral("start")).toObject());
        if (!start)
            continue;
        GoogleWorkspaceCalendarEvent event;
        event.id = id.toString();
        const QJsonValue summary = item.value(QStringLiteral("summary"));
        event.title =
            trimmedNonEmpty(summary.isString() ? summary.toString() : QString()).value_or(QStringLiteral("(No title)"));
        event.start = *start;
        // An event without a readable end is taken to last one hour: a start of 10:00 gives an end
        // of 11:00.
        event.end = parseEventDate(item.value(QStringLiteral("end")).toObject()).value_or(start->addSecs(3600));
        event.htmlLink = optionalUrl(item.value(QStringLiteral("htmlLink")));
        event.meetOrHangoutLink = optionalUrl(item.value(QStringLiteral("hangoutLink")));
        // The conference data is consulted only when hangoutLink gave no usable address. The first
        // entry of type "video" settles it, and if its uri is unusable the link stays empty.
        if (!event.meetOrHangoutLink) {
            const QJsonArray entryPoints =
                item.value(QStringLiteral("conferenceData")).toObject().value(QStringLiteral("entryPoints")).toArray();
            for (const QJsonValue& entry : entryPoints) {
                const QJsonObject point = entry.toObject();
                if (point.value(QStringLiteral("entryPointType")).toString() == QStringLiteral("video")) {
                    event.meetOrHangoutLink = optionalUrl(point.value(QStringLiteral("uri")));
                    break;
                }
            }
        }
        events.append(std::move(event));
    }
    return events;
}

// The list request is read for ids only, so this runs in two stages: the ids first, then
// fetchMessages for the details. A failure of the list request, HTTP status included, ends the
// fetch with that error.
void GoogleRESTClient::fetchPriorityMail(const QString& token, qint64 maxMail, const QString& query,
                                         GoogleCallback<QList<GoogleWorkspaceMailPreview>> done,
                                         const GoogleCancellationToken& cancellation)
{
    const qint64 count = std::clamp<qint64>(maxMail, 1, 10);
    QUrl url = withPath(m_endpoints.gmailBase, QStringLiteral("/gmail/v1/users/me/messages"));
    QUrlQuery items;
    items.addQueryItem(QStringLiteral("maxResults"), QString::number(count));
    // Encoded beforehand so that characters with a meaning in a query string survive. A + in the
    // search text goes out as %2B; QUrlQuery would leave it bare, and the server would read it as
    // a space.
    items.addQueryItem(QStringLiteral("q"), QString::fromLatin1(QUrl::toPercentEncoding(query)));
    url.setQuery(items);
    send<GoogleResult<QStringList>>(
        authorizedGet(url, token), cancellation,
        [count](const HttpResult& result) -> GoogleResult<QStringList> {
            if (!result)
                return std::unexpected(errorOf(result.error()));
            const auto object = googleReplyObject(result->body);
            QStringList ids;
            const QJsonArray messages = object ? object->value(QStringLiteral("messages")).toArray() : QJsonArray();
            // The cap holds even if the reply lists more than was asked for. An entry without a
            // string id still uses up a place: with a count of 3 and one such entry among the
            // first three, two ids remain.
            for (qsizetype i = 0; i < messages.size() && i < count; ++i) {
                const QJsonValue id = messages.at(i).toObject().value(QStringLiteral("id"));
                if (id.isString())
                    ids.append(id.toString());
            }
            return ids;
        },
        [this, token, cancellation, done = std::move(done)](GoogleResult<QStringList> ids) mutable {
            if (!ids)
                return done(std::unexpected(ids.error()));
            fetchMessages(token, std::move(*ids), {}, std::move(done), cancellation);
        });
}

// Loads the messages one after another: it takes the first id and sends one request, whose
// callback calls this method again with the remaining ids and the previews so far. Ids a, b and c,
// with b answered by 404, end as previews of a and c in that order. When no ids are left, done
// gets the collected list; if there were none to begin with, that happens at once, without a
// request.
void GoogleRESTClient::fetchMessages(const QString& token, QStringList ids, QList<GoogleWorkspaceMailPreview> collected,
                                     GoogleCallback<QList<GoogleWorkspaceMailPreview>> done,
                                     const GoogleCancellationToken& cancellation)
{
    while (!ids.isEmpty()) {
        const QString id = ids.takeFirst();
        auto url = withSegments(m_endpoints.gmailBase, QStringLiteral("/gmail/v1/users/me/messages"), {id});
        if (!url)
            continue; // an id that cannot be one path segment ("", ".", "..") names no message
        url->setQuery(QStringLiteral("format=metadata&metadataHeaders=From&metadataHeaders=Subject"));
        using Message = GoogleResult<std::optional<GoogleWorkspaceMailPreview>>;
        send<Message>(
            authorizedGet(*url, token), cancellation,
            [id](const HttpResult& result) -> Message {
                // A transport failure ends the whole fetch with an error, and the previews
                // gathered so far are not delivered. An HTTP error or an unreadable body concerns
                // this message alone and gives none, which skips it.
                if (isTransportFailure(result))
                    return std::unexpected(errorOf(result.error()));
                if (result) {
                    if (const auto object = googleReplyObject(result->body))
                        return parseMessage(id, *object);
                }
                return std::nullopt;
            },
            [this, token, ids, collected, cancellation, done = std::move(done)](Message message) mutable {
                if (!message)
                    return done(std::unexpected(message.error()));
                if (*message)
                    collected.append(std::move(**message));
                fetchMessages(token, std::move(ids), std::move(collected), std::move(done), cancellation);
            });
        // The loop goes round again only to pass over an id without a usable address. After a
        // send, done has been moved into the callback, so another round would work with an emptied
        // function.
        return;
    }
    done(collected);
}

// This cannot fail: a missing subject gets placeholder text, while sender and snippet may be
// empty. The id is the one that was requested, not one read from the reply.
GoogleWorkspaceMailPreview GoogleRESTClient::parseMessage(const QString& id, const QJsonObject& reply)
{
    const QJsonArray headers =
        reply.value(QStringLiteral("payload")).toObject().value(QStringLiteral("headers")).toArray();
    GoogleWorkspaceMailPreview preview;
    preview.id = id;
    preview.subject =
        trimmedNonEmpty(headerValue(QStringLiteral("Subject"), headers)).value_or(QStringLiteral("(No subject)"));
    preview.fromLine = headerValue(QStringLiteral("From"), headers);
    const QJsonValue snippet = reply.value(QStringLiteral("snippet"));
    preview.snippet = snippet.isString() ? snippet.toString() : QString();
    return preview;
}

void GoogleRESTClient::fetchUnreadInboxCount(const QString& token, GoogleCallback<qint64> done,
                                             const GoogleCancellationToken& cancellation)
{
    const QUrl url = withPath(m_endpoints.gmailBase, QStringLiteral("/gmail/v1/users/me/labels/INBOX"));
    send<GoogleResult<qint64>>(
        authorizedGet(url, token), cancellation,
        [](const HttpResult& result) -> GoogleResult<qint64> {
            if (!result)
                return std::unexpected(errorOf(result.error()));
            const auto object = googleReplyObject(result->body);
            const QJsonValue unread = object ? object->value(QStringLiteral("messagesUnread")) : QJsonValue();
            // Qt hands out JSON numbers as doubles, hence the conversion. A count that is missing
            // or sent as text reads as 0.
            return unread.isDouble() ? static_cast<qint64>(unread.toDouble()) : qint64(0);
        },
        std::move(done));
}

// The first request reads the task lists and takes the id of the first one; the second reads that
// list's tasks, so other lists are not looked at. An HTTP error in either step gives an empty
// list, and only a transport failure reaches done as an error.
void GoogleRESTClient::fetchOpenTasks(const QString& token, qint64 maxTasks,
                                      std::function<void(const QString&)> listIdFound,
                                      GoogleCallback<QList<GoogleWorkspaceTaskItem>> done,
                                      const GoogleCancellationToken& cancellation)
{
    const qint64 count = std::clamp<qint64>(maxTasks, 1, 20);
    const QUrl url = withPath(m_endpoints.tasksBase, QStringLiteral("/tasks/v1/users/@me/lists"));
    using ListId = GoogleResult<std::optional<QString>>;
    send<ListId>(
        authorizedGet(url, token), cancellation,
        [](const HttpResult& result) -> ListId {
            if (isTransportFailure(result))
                return std::unexpected(errorOf(result.error()));
            const auto object = result ? googleReplyObject(result->body) : std::nullopt;
            // On an empty array at(0) gives an undefined value, and the chain ends in something
            // that is not a string, so an account without lists needs no test of its own.
            const QJsonValue id =
                object ? object->value(QStringLiteral("items")).toArray().at(0).toObject().value(QStringLiteral("id"))
                       : QJsonValue();
            return id.isString() ? std::optional(id.toString()) : std::nullopt;
        },
        [this, token, count, cancellation, listIdFound = std::move(listIdFound),
         done = std::move(done)](ListId found) mutable {
            if (!found)
                return done(std::unexpected(found.error()));
            if (!*found)
                return done(QList<GoogleWorkspaceTaskItem>());
            const QString listId = **found;
            // Reported before the tasks are requested, so the caller has the list id, which
            // sendTaskCompletion takes, even if the second request fails.
            if (listIdFound)
                listIdFound(listId);
            auto tasksUrl = withSegments(m_endpoints.tasksBase, QStringLiteral("/tasks/v1/lists"),
                                         {listId, QStringLiteral("tasks")});
            if (!tasksUrl)
                return done(QList<GoogleWorkspaceTaskItem>());
            QUrlQuery query;
            query.addQueryItem(QStringLiteral("maxResults"), QString::number(count));
            query.addQueryItem(QStringLiteral("showCompleted"), QStringLiteral("false"));
            tasksUrl->setQuery(query);
            using Tasks = GoogleResult<QList<GoogleWorkspaceTaskItem>>;
            send<Tasks>(
                authorizedGet(*tasksUrl, token), cancellation,
                [](const HttpResult& reply) -> Tasks {
                    if (isTransportFailure(reply))
                        return std::unexpected(errorOf(reply.error()));
                    const auto tasks = reply ? googleReplyObject(reply->body) : std::nullopt;
                    return tasks ? parseTasks(*tasks) : QList<GoogleWorkspaceTaskItem>();
                },
                std::move(done));
        });
}

QList<GoogleWorkspaceTaskItem> GoogleRESTClient::parseTasks(const QJsonObject& reply)
{
    QList<GoogleWorkspaceTaskItem> tasks;
    const QJsonArray items = reply.value(QStringLiteral("items")).toArray();
    tasks.reserve(items.size());
    for (const QJsonValue& value : items) {
        const QJsonObject item = value.toObject();
        if (item.isEmpty())
            continue;
        const QJsonValue id = item.value(QStringLiteral("id"));
        const QJsonValue title = item.value(QStringLiteral("title"));
        // A task without a title is dropped, where events and mail get placeholder text. Only an
        // empty title counts as missing; one made of spaces is kept.
        if (!id.isString() || !title.isString() || title.toString().isEmpty())
            continue;
        GoogleWorkspaceTaskItem task;
        task.id = id.toString();
        task.title = title.toString();
        const QJsonValue due = item.value(QStringLiteral("due"));
        if (due.isString())
            task.due = parseTaskDue(due.toString());
        const QJsonValue notes = item.value(QStringLiteral("notes"));
        if (notes.isString())
            task.notes = notes.toString();
        tasks.append(std::move(task));
    }
    return tasks;
}

// Sends only the status and the completion time, as PATCH changes just the fields it is given. Any
// HTTP or transport failure reaches done as an error, and a success gives true without reading the
// body, so done never receives false.
void GoogleRESTClient::sendTaskCompletion(const QString& token, const QString& listId, const QString& taskId,
                                          const QDateTime& now, GoogleCallback<bool> done,
                                          const GoogleCancellationToken& cancellation)
{
    const auto url = withSegments(m_endpoints.tasksBase, QStringLiteral("/tasks/v1/lists"),
                                  {listId, QStringLiteral("tasks"), taskId});
    // Here done runs before this method returns, and no request is sent, so callers must be ready
    // for an immediate answer.
    if (!url)
        return done(std::unexpected(GoogleWorkspaceAPIError::otherText(QStringLiteral("Invalid task address."))));
    HttpRequest request(HttpMethod::Patch, *url);
    request.timeout = std::chrono::seconds(60);
    request.header("Authorization", "Bearer " + token.toUtf8());
    request.header("Content-Type", "application/json; charset=utf-8");
    request.body = QJsonDocument(QJsonObject{{QStringLiteral("status"), QStringLiteral("completed")},
                                             {QStringLiteral("completed"), googleInternetDateTime(now)}})
                       .toJson(QJsonDocument::Compact);
    send<GoogleResult<bool>>(
        std::move(request), cancellation,
        [](const HttpResult& result) -> GoogleResult<bool> {
            if (!result)
                return std::unexpected(errorOf(result.error()));
            return true;
        },
        std::move(done));
}

} // namespace tessarine::widgets::team
