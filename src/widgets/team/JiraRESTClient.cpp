/*
 * Turns Jira operations into HTTP requests and their replies into typed results or a JiraError. A
 * client method builds an encoded path, jiraURL places it on the site or behind the gateway, and
 * jiraRequest adds the credentials and sends it; the reply then passes through replyBody and a
 * reader before the callback sees it. Failures found before sending go through deliverLater
 * instead. A scoped client needs a cloud id, which resolveJiraCloudId obtains beforehand without
 * credentials. The site and credential helpers keep no state, and a client holds only what it was
 * built with.
 */
#include "widgets/team/JiraRESTClient.h"

#include "platform/log/BoundedText.h"
#include "platform/log/LogCategories.h"

#include <QCryptographicHash>
#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonDocument>
#include <QTimer>

namespace tessarine::widgets::team {

using platform::HttpClient;
using platform::HttpError;
using platform::HttpMethod;
using platform::HttpRequest;
using platform::HttpResult;

namespace {

// For transport and decoding errors whose text merely mentions 401 or Unauthorized; an actual 401
// reply gets the text below.
const QString kCredentialsText =
    QStringLiteral("Jira rejected your credentials. Check the site URL, email, and API token.");
// Jira's own 401: the credentials were sent and refused, which for a token that worked before means
// it has expired or been revoked.
const QString kRefusedTokenText =
    QStringLiteral("Jira rejected your credentials (401): the API token may have expired or been revoked. "
                   "Check the site URL, email, and API token in Settings.");

// An error answer's message fit for a tooltip (Jira's own JSON message, or a short plain sentence),
// and the excerpt of it the log gets.
JiraError httpError(int status, const QByteArray& body)
{
    // The message is picked in three steps: Jira's own error text, cut to the display limit; for a
    // body that is not JSON, whatever shortServerMessage makes of it; for JSON without a known
    // message, none, so that the description falls back to the bare status.
    std::optional<QString> message = jiraErrorBodyMessage(body);
    if (message)
        message = platform::boundedDisplayText(*message, platform::kServerMessageChars);
    else if (QJsonDocument::fromJson(body).isNull())
        message = platform::shortServerMessage(body); // JSON of another shape is no sentence to show

    JiraError error = JiraError::http(status, std::move(message));
    if (!body.isEmpty())
        error.detail = platform::excerptForLog(body);
    return error;
}

// The same text the platform shows when a reply cannot be read as the expected record.
QString decodingDescription()
{
    return QStringLiteral("The data couldn’t be read because it isn’t in the correct format.");
}

JiraError fromHttpFailure(const HttpError& error)
{
    return JiraError::transport(error.message);
}

// Runs `done` with `result` on a later turn, unless `context` is gone by then: errors found before
// anything is sent reach the caller the same way replies do.
template <typename T>
void deliverLater(QObject* context, const JiraCallback<T>& done, JiraResult<T> result)
{
    // Calling an empty std::function throws, so a caller that passed no callback is dealt with
    // here, before anything is queued.
    if (!done)
        return;
    // The lambda copies the callback because the caller's reference is gone by the time the timer
    // fires. With a null context the application object stands in, and the delivery is then not
    // tied to the lifetime of any caller.
    QTimer::singleShot(0, context ? context : QCoreApplication::instance(),
                       [done, result = std::move(result)] { done(result); });
}

// The body of a reply, or the error it ended with (a service's error answer read for its message).
JiraResult<QByteArray> replyBody(const HttpResult& result)
{
    if (result)
        return result->body;
    const HttpError& error = result.error();
    // Only a status error that carries a response has a body to read. Everything else, such as a
    // timeout, becomes a transport error with the platform's text.
    if (error.kind != HttpError::Kind::httpStatus || !error.response)
        return std::unexpected(fromHttpFailure(error));
    return std::unexpected(httpError(error.response->status, error.response->body));
}

// A reader that decodes the body as a record, hands on `convert` of it, and turns a body that does not
// decode into the decoding error (the detail goes to the log only).
template <typename Result, typename Record>
JiraReader<Result> decodingReply(const char* what, JiraDecoded<Record> (*decode)(const QByteArray&),
                                 std::function<Result(const Record&)> convert)
{
    // The reader keeps `what` as a bare pointer and may run long after this function returns, so
    // pass a string literal. An error from replyBody goes through untouched; `what` only prefixes
    // the log detail of a body that does not decode, as in "search: ...".
    return [what, decode, convert = std::move(convert)](const JiraResult<QByteArray>& body) -> JiraResult<Result> {
        if (!body)
            return std::unexpected(body.error());
        const JiraDecoded<Record> record = decode(*body);
        if (!record)
            return std::unexpected(JiraError::decoding(QString::fromLatin1(what) + u' ' + record.error().detail));
        return convert(*record);
    };
}

// The `convert` step for replies whose decoded record already is the result.
template <typename Record>
Record unchanged(const Record& record)
{
    return record;
}

// An override address is used only when it cannot expose credentials: https, or http to this machine.
std::optional<QUrl> trustworthyOverride(const char* variable)
{
    const std::optional<QUrl> url = HttpClient::urlFromEnvironment(variable);
    if (!url)
        return std::nullopt;
    if (url->scheme().compare(u"http", Qt::CaseInsensitive) == 0) {
        const QHostAddress address(url->host());
        const bool loopback =
            url->host().compare(u"localhost", Qt::CaseInsensitive) == 0 || (!address.isNull() && address.isLoopback());
        if (!loopback) {
            qCWarning(platform::lcJira) << "Ignoring" << variable << ": plain http is only used for this machine";
            return std::nullopt;
        }
    }
    return url;
}

// Holds what all Jira requests share. It leaves out the Authorization header on purpose of its
// callers: jiraRequest adds it, and the cloud id lookup must go without.
HttpRequest jsonRequest(HttpMethod method, const QUrl& url, const JiraConnection& connection)
{
    HttpRequest request(method, url);
    request.header("Accept", "application/json");
    request.timeout = connection.requestTimeout;
    request.tooManyRequests = platform::TooManyRequestsPolicy{};
    return request;
}

} // namespace

// ---- Errors -------------------------------------------------------------------------------------

JiraError JiraError::http(int status, std::optional<QString> message)
{
    return {Kind::http, status, std::move(message), std::nullopt};
}

JiraError JiraError::scopedResolveFailed(std::optional<QString> message)
{
    return {Kind::scopedResolveFailed, 0, std::move(message), std::nullopt};
}

// The user always gets the same fixed sentence; the reason the body did not decode travels in
// `detail`, which only logText reads.
JiraError JiraError::decoding(std::optional<QString> detail)
{
    return {Kind::decoding, 0, decodingDescription(), std::move(detail)};
}

QString JiraError::description() const
{
    return jiraErrorDescription(*this);
}

QString JiraError::logText() const
{
    // The description can contain server text, so it is cut for the log just like the detail.
    const QString text = platform::excerptForLog(description());
    return detail ? text + QStringLiteral(" | ") + platform::excerptForLog(*detail) : text;
}

QString jiraErrorDescription(const JiraError& error)
{
    switch (error.kind) {
    case JiraError::Kind::http:
        // The status is filled in before the message, so a "%1" inside the server's text is not
        // taken for a placeholder. An empty message counts as none and gives "Jira request failed
        // (500)." rather than a sentence ending in a colon.
        if (error.message && !error.message->isEmpty())
            return QStringLiteral("Jira error (%1): %2").arg(error.status).arg(*error.message);
        return QStringLiteral("Jira request failed (%1).").arg(error.status);
    case JiraError::Kind::scopedResolveFailed:
        return error.message.value_or(QStringLiteral("Could not resolve your Jira cloud for a scoped API token."));
    case JiraError::Kind::notConfigured:
        return QStringLiteral("Add your Jira site URL, email, and API token in Settings.");
    case JiraError::Kind::invalidURL:
        return QStringLiteral("Invalid Jira site URL.");
    case JiraError::Kind::transport:
    case JiraError::Kind::decoding:
        return error.message.value_or(QString());
    }
    return {};
}

// The order of the tests matters. A 401 reply is recognised by its status, and other API errors
// leave with their own text before the search for "401", so a 400 reply whose message happens to
// contain "401" is not mistaken for bad credentials. Only transport and decoding texts reach the
// search.
QString jiraFriendlyErrorMessage(const JiraError& error)
{
    const QString description = jiraErrorDescription(error);
    if (error.kind == JiraError::Kind::http && error.status == 401)
        return kRefusedTokenText;
    if (error.isJiraAPIError())
        return description;
    if (description.contains(u"401") || description.contains(u"Unauthorized"))
        return kCredentialsText;
    return description;
}

// ---- Endpoints and site helpers -----------------------------------------------------------------

JiraConnection JiraConnection::fromEnvironment()
{
    JiraConnection connection;
    if (const auto gateway = trustworthyOverride("TESSARINE_JIRA_GATEWAY_URL"))
        connection.gateway = *gateway;
    // The product page skips the override check because no request here is sent to it;
    // jiraSiteURLToOpen only hands it out as a page to open.
    if (const auto product = HttpClient::urlFromEnvironment("TESSARINE_JIRA_PRODUCT_URL"))
        connection.productPage = *product;
    connection.siteOrigin = trustworthyOverride("TESSARINE_JIRA_URL");
    return connection;
}

QUrl JiraConnection::onSite(const QUrl& url) const
{
    return siteOrigin ? HttpClient::withOrigin(url, *siteOrigin) : url;
}

// Only the host of the typed text survives: the scheme becomes https, and any port, path, query or
// user name is dropped, so "example.com/board?x=1" is reduced to example.com. The result has no
// trailing "/", which matters because jiraURL adds its own between site and path.
std::optional<QString> canonicalJiraSite(const QString& siteText)
{
    QString text = siteText.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (!text.startsWith(u"http"))
        text.prepend(u"https://");
    const QUrl parsed(text, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return std::nullopt;
    QUrl site;
    site.setScheme(QStringLiteral("https"));
    site.setHost(parsed.host());
    if (!site.isValid())
        return std::nullopt;
    return site.toString(QUrl::FullyEncoded);
}

// Reduces an address to a lower-case host for comparison. "https" addresses lose scheme and path,
// while a bare "Example.com" parses as a relative path without a host and is lower-cased whole, so
// both spellings end up as example.com.
QString jiraSiteHostKey(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (url.isValid() && !url.host().isEmpty())
        return url.host().toLower();
    return address.toLower();
}

// A local check that sends nothing. It trims email and token as jiraBasicAuthHeader does, so
// settings that pass here also yield a header.
bool isJiraConfigured(const QString& siteURL, const QString& email, const QString& apiToken)
{
    return canonicalJiraSite(siteURL).has_value() && !email.trimmed().isEmpty() && !apiToken.trimmed().isEmpty();
}

std::expected<QString, JiraError> jiraBasicAuthHeader(const QString& email, const QString& token)
{
    const QString user = email.trimmed();
    const QString secret = token.trimmed();
    if (user.isEmpty() || secret.isEmpty())
        return std::unexpected(JiraError::notConfigured());
    // The pair is encoded as UTF-8 before Base64, so characters outside ASCII survive; the Base64
    // text itself is plain ASCII, which makes fromLatin1 lossless.
    return QStringLiteral("Basic ") + QString::fromLatin1((user + u':' + secret).toUtf8().toBase64());
}

QString jiraScopedCacheKey(const QString& siteURL, const QString& email, const QString& apiToken, bool scoped)
{
    // The values go in exactly as given, without trimming or canonicalising, so an added space
    // gives another key. The separators keep neighbouring values apart: "ab" with "c" differs from
    // "a" with "bc".
    const QString joined =
        siteURL + u'|' + email + u'|' + apiToken + u'|' + (scoped ? QStringLiteral("true") : QStringLiteral("false"));
    return QString::fromLatin1(QCryptographicHash::hash(joined.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QUrl jiraSiteURLToOpen(const QString& siteURL, const JiraConnection& connection)
{
    if (const auto site = canonicalJiraSite(siteURL)) {
        const QUrl url(*site, QUrl::StrictMode);
        if (url.isValid())
            return url;
    }
    return connection.productPage;
}

std::optional<QUrl> jiraIssueURL(const QString& siteURL, const QString& issueKey)
{
    const auto site = canonicalJiraSite(siteURL);
    // "." and ".." are refused because as path segments they mean a directory step, which would
    // lead away from the issue page.
    if (!site || issueKey.isEmpty() || issueKey == u"." || issueKey == u"..")
        return std::nullopt;
    QUrl url(*site, QUrl::StrictMode);
    // Decoded mode: the key is the path's text, so "?", "#" and "%" are escaped rather than read.
    url.setPath(QStringLiteral("/browse/") + issueKey, QUrl::DecodedMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// ---- Cloud id -----------------------------------------------------------------------------------

QPointer<platform::HttpCall> resolveJiraCloudId(HttpClient& http, const JiraConnection& connection,
                                                const QString& canonicalSite, QObject* context,
                                                JiraCallback<QString> done)
{
    QString site = canonicalSite;
    while (site.startsWith(u'/'))
        site.remove(0, 1);
    while (site.endsWith(u'/'))
        site.chop(1);
    const QUrl url(site + QStringLiteral("/_edge/tenant_info"), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        deliverLater<QString>(context, done, std::unexpected(JiraError::invalidURL()));
        return nullptr;
    }
    // No credentials: the tenant document is public, and the site may not be the user's to trust yet.
    HttpRequest request = jsonRequest(HttpMethod::Get, connection.onSite(url), connection);
    // The first function turns the reply into a trimmed cloud id or an error, and the second hands
    // that to the caller. Failed statuses become scopedResolveFailed rather than the http kind, so
    // a 401 from this lookup, which sent no credentials, is not reported by
    // jiraFriendlyErrorMessage as a refused API token.
    return http.sendParsed(
        std::move(request),
        [](const HttpResult& result) -> JiraResult<QString> {
            if (!result) {
                const HttpError& error = result.error();
                if (error.kind != HttpError::Kind::httpStatus || !error.response)
                    return std::unexpected(fromHttpFailure(error));
                const int status = error.response->status;
                const JiraError answer = httpError(status, error.response->body);
                if (status == 404) {
                    // The fixed text replaces the server's message, since a 404 here most likely
                    // means a mistyped site. The server's answer is still kept for the log.
                    JiraError notFound = JiraError::scopedResolveFailed(
                        QStringLiteral("Could not read Cloud ID from your site (404). Check the Site URL (e.g. "
                                       "https://your-company.atlassian.net)."));
                    notFound.detail = answer.detail;
                    return std::unexpected(notFound);
                }
                // Without a server message the second placeholder becomes empty, and the final
                // trim removes the space left before it.
                JiraError failed = JiraError::scopedResolveFailed(QStringLiteral("Could not resolve Cloud ID (%1). %2")
                                                                      .arg(status)
                                                                      .arg(answer.message.value_or(QString()))
                                                                      .trimmed());
                failed.detail = answer.detail;
                return std::unexpected(failed);
            }
            const auto cloudId = decodeJiraTenantInfo(result->body);
            if (!cloudId)
                return std::unexpected(JiraError::decoding(QStringLiteral("tenant_info: ") + cloudId.error().detail));
            const QString trimmed = cloudId->trimmed();
            // A blank id is an error here, because it could not form the gateway path segment that
            // a scoped client needs.
            if (trimmed.isEmpty())
                return std::unexpected(
                    JiraError::scopedResolveFailed(QStringLiteral("Site returned an empty Cloud ID.")));
            return trimmed;
        },
        [done](const JiraResult<QString>& cloudId) {
            if (done)
                done(cloudId);
        },
        context);
}

// ---- Client -------------------------------------------------------------------------------------

JiraRESTClient::JiraRESTClient(Root root, QString authHeader, HttpClient& http, JiraConnection connection)
    : m_root(std::move(root)), m_authHeader(std::move(authHeader)), m_http(&http), m_connection(std::move(connection))
{
}

// Builds the full address for either kind of root. With cloud id "abc" and path
// "rest/api/3/myself", a scoped root gives the gateway followed by /ex/jira/abc/rest/api/3/myself.
// A direct root puts the path on the site, and then onSite moves it to the override origin if one
// is set; the gateway is not affected by that override.
std::expected<QUrl, JiraError> JiraRESTClient::jiraURL(const QString& path) const
{
    QUrl url;
    if (m_root.kind == Root::Kind::direct) {
        url = QUrl(m_root.value + u'/' + path, QUrl::StrictMode);
        if (url.isValid())
            url = m_connection.onSite(url);
    } else {
        // The cloud id comes from the network: one encoded segment, never a path of its own.
        const auto cloudId = HttpClient::encodePathSegment(m_root.value);
        if (!cloudId)
            return std::unexpected(JiraError::invalidURL());
        // The path is appended as text, so a query or fragment on the configured gateway would
        // swallow it, and a trailing "/" would double the separator.
        QString gateway = m_connection.gateway.toString(QUrl::FullyEncoded | QUrl::RemoveQuery | QUrl::RemoveFragment);
        while (gateway.endsWith(u'/'))
            gateway.chop(1);
        url = QUrl(gateway + QStringLiteral("/ex/jira/") + *cloudId + u'/' + path, QUrl::StrictMode);
    }
    if (!url.isValid() || url.host().isEmpty())
        return std::unexpected(JiraError::invalidURL());
    return url;
}

// Only the key is encoded. The suffix is appended as it stands, so that its "/" and "?" keep their
// meaning; callers must pass it already encoded.
std::expected<QString, JiraError> JiraRESTClient::jiraIssuePath(const QString& issueKey, const QString& suffix)
{
    const auto segment = HttpClient::encodePathSegment(issueKey);
    if (!segment)
        return std::unexpected(JiraError::invalidURL());
    return QStringLiteral("rest/api/3/issue/") + *segment + suffix;
}

// This template is defined here and not in the header, so a call from another source file links
// only if the same type is instantiated in this one.
template <typename T>
QPointer<platform::HttpCall> JiraRESTClient::jiraRequest(const QString& path, HttpMethod method,
                                                         const std::optional<QByteArray>& body, QObject* context,
                                                         JiraReader<T> read, JiraCallback<T> done) const
{
    const auto url = jiraURL(path);
    if (!url) {
        deliverLater<T>(context, done, std::unexpected(url.error()));
        return nullptr;
    }
    HttpRequest request = jsonRequest(method, *url, m_connection);
    request.header("Authorization", m_authHeader.toUtf8());
    // Presence decides, not length: an empty body that is set still gets a Content-Type, while
    // std::nullopt sends neither.
    if (body) {
        request.header("Content-Type", "application/json; charset=utf-8");
        request.body = *body;
    }
    // Failures run through `read` as well, because replyBody hands it a result rather than bare
    // bytes. Each reader must therefore check for an error before it touches the body.
    return m_http->sendParsed(
        std::move(request), [read = std::move(read)](const HttpResult& result) { return read(replyBody(result)); },
        [done = std::move(done)](const JiraResult<T>& result) {
            if (done)
                done(result);
        },
        context);
}

QPointer<platform::HttpCall> JiraRESTClient::myself(QObject* context, JiraCallback<QString> done) const
{
    // The label for the account is the display name, else the email, else "Connected". Blank
    // values count as absent, so a successful result is never an empty string.
    std::function<QString(const JiraMyselfDTO&)> label = [](const JiraMyselfDTO& me) {
        const QString name = me.displayName.value_or(QString()).trimmed();
        if (!name.isEmpty())
            return name;
        const QString email = me.emailAddress.value_or(QString()).trimmed();
        return email.isEmpty() ? QStringLiteral("Connected") : email;
    };
    return jiraRequest(QStringLiteral("rest/api/3/myself"), HttpMethod::Get, std::nullopt, context,
                       decodingReply<QString, JiraMyselfDTO>("myself:", decodeJiraMyself, label), std::move(done));
}

QPointer<platform::HttpCall> JiraRESTClient::searchIssues(const QString& jql, qint64 maxResults, QObject* context,
                                                          JiraCallback<JiraSearchResult> done) const
{
    return jiraRequest(QStringLiteral("rest/api/3/search/jql"), HttpMethod::Post,
                       encodeJiraSearchRequest(jql, maxResults), context,
                       decodingReply<JiraSearchResult, JiraSearchResult>("search:", decodeJiraSearchReply,
                                                                         unchanged<JiraSearchResult>),
                       std::move(done));
}

QPointer<platform::HttpCall> JiraRESTClient::fetchTransitions(const QString& issueKey, QObject* context,
                                                              JiraCallback<QList<JiraTransitionDTO>> done) const
{
    // For key "PROJ-7" the path becomes rest/api/3/issue/PROJ-7/transitions, followed by the query
    // that asks for the fields of each transition.
    const auto path = jiraIssuePath(issueKey, QStringLiteral("/transitions?expand=transitions.fields"));
    if (!path) {
        deliverLater<QList<JiraTransitionDTO>>(context, done, std::unexpected(path.error()));
        return nullptr;
    }
    using Transitions = QList<JiraTransitionDTO>;
    return jiraRequest(
        *path, HttpMethod::Get, std::nullopt, context,
        decodingReply<Transitions, Transitions>("transitions:", decodeJiraTransitions, unchanged<Transitions>),
        std::move(done));
}

QPointer<platform::HttpCall> JiraRESTClient::postTransition(const QString& issueKey, const QString& transitionId,
                                                            QObject* context, JiraDone done) const
{
    const auto path = jiraIssuePath(issueKey, QStringLiteral("/transitions"));
    if (!path) {
        deliverLater<void>(context, done, std::unexpected(path.error()));
        return nullptr;
    }
    // The reader has to be wrapped as JiraReader<void>, since the result type cannot be deduced
    // from a bare lambda. It ignores the body of a successful reply: the status alone decides, and
    // there is no decoding that could fail after the issue has moved.
    return jiraRequest(*path, HttpMethod::Post, encodeJiraTransitionPost(transitionId), context,
                       JiraReader<void>([](const JiraResult<QByteArray>& body) -> JiraResult<void> {
                           if (!body)
                               return std::unexpected(body.error());
                           return {};
                       }),
                       std::move(done));
}

} // namespace tessarine::widgets::team
