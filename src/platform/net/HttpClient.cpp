#include "platform/net/HttpClient.h"

#include "platform/log/BoundedText.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QHostAddress>
#include "platform/work/StartGate.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

Q_LOGGING_CATEGORY(lcHttp, "tessarine.net", QtInfoMsg)

namespace tessarine::platform {

namespace {

// Addresses in logs lose user info and query: either may carry a secret.
QString loggable(const QUrl& url)
{
    return url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

bool isHttpUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

int defaultPort(const QString& scheme)
{
    if (scheme == u"http")
        return 80;
    if (scheme == u"https")
        return 443;
    return -1;
}

// Qt writes header lines as given, so a line break in a value taken from data (a token, an id) would
// let it add headers of its own.
bool headersAreSendable(const HttpHeaders& headers)
{
    for (const auto& [name, value] : headers) {
        if (name.isEmpty())
            return false;
        for (const QByteArray* part : {&name, &value}) {
            if (part->contains('\r') || part->contains('\n') || part->contains('\0'))
                return false;
        }
        if (name.contains(':') || name.contains(' '))
            return false;
    }
    return true;
}

constexpr qint64 kReplyReadBufferBytes = 1024 * 1024;

// Zero (no status yet) counts as success here: the body limit only tightens once a status says error.
bool isHttpErrorStatus(int status)
{
    return status != 0 && (status < 200 || status > 299);
}

HttpError makeError(HttpError::Kind kind, QString message)
{
    return HttpError{kind, std::move(message), std::nullopt};
}

} // namespace

bool HttpRequest::isCredentialed() const
{
    if (carriesCredentials || !url.userInfo().isEmpty())
        return true;
    for (const auto& [name, value] : headers) {
        if (name.compare("Authorization", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QByteArray HttpResponse::header(QByteArrayView name) const
{
    for (const auto& [key, value] : headers) {
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool HttpResponse::hasHeader(QByteArrayView name) const
{
    for (const auto& header : headers) {
        if (QByteArrayView(header.first).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------

HttpCall::HttpCall(HttpClient& client, HttpRequest request, HttpCallback callback, QObject* context)
    : QObject(&client)
    , m_client(client)
    , m_request(std::move(request))
    , m_callback(std::move(callback))
    , m_context(context)
    , m_hasContext(context != nullptr)
    , m_timeout(new QTimer(this))
{
    m_timeout->setSingleShot(true);
    connect(m_timeout, &QTimer::timeout, this, &HttpCall::onTimeout);
}

HttpCall::~HttpCall()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void HttpCall::abort()
{
    if (m_finished || m_endReason)
        return;
    m_waitingToRetry = false;
    m_endReason = makeError(HttpError::Kind::cancelled, QStringLiteral("Request cancelled"));
    if (m_reply)
        m_reply->abort(); // finishes through onReplyFinished
    else
        finishLater(std::unexpected(*m_endReason));
}

void HttpCall::startAttempt()
{
    m_waitingToRetry = false;
    if (m_finished || m_endReason)
        return;
    ++m_attempts;

    const QUrl target = m_client.effectiveUrl(m_request.url);
    QNetworkRequest request(target);
    for (const auto& [name, value] : m_request.headers)
        request.setRawHeader(name, value);
    if (target != m_request.url) {
        const int port = m_request.url.port();
        request.setRawHeader("Host", (m_request.url.host(QUrl::FullyEncoded)
                                      + (port >= 0 ? QStringLiteral(":%1").arg(port) : QString()))
                                         .toLatin1());
    }
    // Each hop is judged in onRedirected, so credentials never leave the origin they were meant for.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);

    QNetworkAccessManager& nam = *m_client.m_nam;
    QNetworkReply* reply = nullptr;
    switch (m_request.method) {
    case HttpMethod::Get:
        reply = m_request.body.isEmpty() ? nam.get(request)
                                         : nam.sendCustomRequest(request, "GET", m_request.body);
        break;
    case HttpMethod::Head:
        reply = nam.head(request);
        break;
    // A custom request sends the body as given: post() and put() would invent a form content type.
    case HttpMethod::Post:
        reply = nam.sendCustomRequest(request, "POST", m_request.body);
        break;
    case HttpMethod::Put:
        reply = nam.sendCustomRequest(request, "PUT", m_request.body);
        break;
    case HttpMethod::Delete:
        reply = m_request.body.isEmpty() ? nam.deleteResource(request)
                                         : nam.sendCustomRequest(request, "DELETE", m_request.body);
        break;
    case HttpMethod::Patch:
        reply = nam.sendCustomRequest(request, "PATCH", m_request.body);
        break;
    }
    m_reply = reply;
    m_body.clear();
    m_bodyTruncated = false;
    connect(reply, &QNetworkReply::redirected, this, &HttpCall::onRedirected);
    connect(reply, &QNetworkReply::finished, this, &HttpCall::onReplyFinished);
    connect(reply, &QNetworkReply::readyRead, this, &HttpCall::onReadyRead);
    // Qt stops reading from the socket while this much waits unread, so a busy main thread does not
    // let a large answer pile up in the reply beyond what the cap allows.
    reply->setReadBufferSize(std::min<qint64>(bodyLimit(0) + 1, kReplyReadBufferBytes));
    // Started once per attempt and never restarted: progress does not buy a dripping server more time.
    m_timeout->start(effectiveTimeout());
}

std::chrono::milliseconds HttpCall::effectiveTimeout() const
{
    // No request may wait for ever; a zero or negative limit is a caller's slip, not "no limit".
    return m_request.timeout.count() > 0 ? m_request.timeout : HttpRequest().timeout;
}

qint64 HttpCall::bodyLimit(int status) const
{
    const qint64 cap =
        m_request.maxResponseBytes > 0 ? m_request.maxResponseBytes : HttpRequest::kDefaultMaxResponseBytes;
    return isHttpErrorStatus(status) ? std::min(cap, HttpRequest::kMaxErrorBodyBytes) : cap;
}

void HttpCall::onReadyRead()
{
    if (!m_reply || m_endReason || m_bodyTruncated)
        return;
    // Drained as it comes, so the reply never buffers more than one read's worth beyond the limit.
    m_body += m_reply->readAll();
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const qint64 limit = bodyLimit(status);
    if (m_body.size() <= limit)
        return;
    if (isHttpErrorStatus(status)) {
        // The status is what callers act on; the start of the body is enough for a message.
        m_body.truncate(limit);
        m_bodyTruncated = true;
    } else {
        m_body.clear();
        m_endReason = makeError(HttpError::Kind::network, QStringLiteral("Response larger than %1 bytes").arg(limit));
    }
    m_reply->abort();
}

void HttpCall::onTimeout()
{
    if (m_endReason || !m_reply)
        return;
    m_endReason = makeError(HttpError::Kind::timeout, QStringLiteral("The request timed out."));
    m_reply->abort();
}

void HttpCall::onRedirected(const QUrl& target)
{
    if (!m_reply || m_endReason)
        return;
    const QUrl from = m_reply->url();
    QString refusal;
    if (!isHttpUrl(target)) {
        refusal = QStringLiteral("Redirect to a non-HTTP address refused");
    } else if (from.scheme().toLower() == u"https" && target.scheme().toLower() == u"http") {
        // Keeps the platform default: never step down from TLS.
        refusal = QStringLiteral("Redirect from https to http refused");
    } else if (m_request.isCredentialed()
               && !HttpClient::sameOrigin(m_client.effectiveUrl(m_request.url), m_client.effectiveUrl(target))) {
        refusal = QStringLiteral("Redirect of a request with credentials to another origin refused (%1)")
                      .arg(loggable(target));
    }
    if (refusal.isEmpty()) {
        m_body.clear();
        emit m_reply->redirectAllowed();
        return;
    }
    qCWarning(lcHttp) << refusal << "from" << loggable(from);
    m_endReason = makeError(HttpError::Kind::redirectRefused, refusal);
    m_reply->abort();
}

void HttpCall::onReplyFinished()
{
    QNetworkReply* reply = m_reply;
    if (!reply || reply != sender())
        return;
    m_timeout->stop();
    m_reply = nullptr;
    reply->deleteLater();

    if (m_endReason) {
        finish(std::unexpected(*m_endReason));
        return;
    }

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttribute.isValid()) {
        finish(std::unexpected(makeError(HttpError::Kind::network, reply->errorString())));
        return;
    }

    HttpResponse response = responseOf(*reply, statusAttribute.toInt());
    const qint64 limit = bodyLimit(response.status);
    if (!m_bodyTruncated && response.body.size() > limit) {
        // Only reachable when the last piece arrived with `finished`, after the last readyRead.
        if (!isHttpErrorStatus(response.status)) {
            finish(std::unexpected(
                makeError(HttpError::Kind::network, QStringLiteral("Response larger than %1 bytes").arg(limit))));
            return;
        }
        response.body.truncate(limit);
        m_bodyTruncated = true;
    }

    if (response.status >= 200 && response.status < 300) {
        // A 2xx whose body broke off is a download failure, not a success with half a body.
        if (reply->error() != QNetworkReply::NoError) {
            finish(std::unexpected(makeError(HttpError::Kind::network, reply->errorString())));
            return;
        }
        finish(std::move(response));
        return;
    }

    if (response.status == 429 && m_request.tooManyRequests
        && m_retries < std::max(0, m_request.tooManyRequests->maxRetries)) {
        if (const auto wait = HttpClient::retryAfterDelay(response.header("Retry-After"),
                                                          m_request.tooManyRequests->maxWait)) {
            ++m_retries;
            qCInfo(lcHttp) << "Rate limited by" << loggable(m_request.url) << "waiting" << wait->count()
                           << "ms";
            m_waitingToRetry = true;
            const DelayScheduler& schedule =
                m_client.m_retryScheduler ? m_client.m_retryScheduler : DelayScheduler(scheduleOnTimer);
            schedule(*wait, this, [call = QPointer<HttpCall>(this)] {
                if (call && call->m_waitingToRetry)
                    call->startAttempt();
            });
            return;
        }
    }

    const int status = response.status;
    HttpError error{HttpError::Kind::httpStatus, QStringLiteral("HTTP %1").arg(status), std::move(response),
                    m_bodyTruncated};
    finish(std::unexpected(std::move(error)));
}

HttpResponse HttpCall::responseOf(QNetworkReply& reply, int status)
{
    HttpResponse response;
    response.status = status;
    response.url = reply.url();
    for (const auto& pair : reply.rawHeaderPairs())
        response.headers.append({pair.first, pair.second});
    if (!m_bodyTruncated)
        m_body += reply.readAll();
    response.body = std::exchange(m_body, QByteArray());
    return response;
}

void HttpCall::finish(HttpResult result)
{
    if (m_finished)
        return;
    m_finished = true;
    m_timeout->stop();
    m_waitingToRetry = false;
    if (!result && !m_request.quietFailure)
        qCDebug(lcHttp) << "Request to" << loggable(m_request.url) << "failed:" << excerptForLog(result.error().message);
    // Moved out first: the callback may drop the last reference to whatever owns this call.
    HttpCallback callback = std::move(m_callback);
    const bool deliver = !m_hasContext || m_context;
    deleteLater();
    if (deliver && callback)
        callback(result);
    emit finished();
}

void HttpCall::finishLater(HttpResult result)
{
    QMetaObject::invokeMethod(
        this, [this, result = std::move(result)]() mutable { finish(std::move(result)); },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------------------------------

HttpClient::HttpClient(QObject* parent)
    : QObject(parent)
    , m_nam(new QNetworkAccessManager(this))
{
}

HttpClient::~HttpClient() = default;

HttpClient& HttpClient::shared()
{
    static HttpClient* instance = new HttpClient(QCoreApplication::instance());
    return *instance;
}

HttpCall* HttpClient::send(HttpRequest request, HttpCallback callback, QObject* context)
{
    QString refusal;
    if (!isHttpUrl(request.url))
        refusal = QStringLiteral("Invalid URL");
    else if (!headersAreSendable(request.headers))
        refusal = QStringLiteral("Invalid request header");
    auto* call = new HttpCall(*this, std::move(request), std::move(callback), context);
    if (!refusal.isEmpty()) {
        call->m_endReason = makeError(HttpError::Kind::invalidUrl, refusal);
        call->finishLater(std::unexpected(*call->m_endReason));
        return call;
    }
    // Started from the event loop so a caller may still connect to the call before anything happens,
    // and not before the program's first window has shown.
    StartGate::whenOpen(call, [call] { call->startAttempt(); });
    return call;
}

HttpResult HttpClient::sendAndWait(HttpRequest request)
{
    std::optional<HttpResult> result;
    QEventLoop loop;
    send(std::move(request), [&](const HttpResult& r) {
        result = r;
        loop.quit();
    });
    if (!result)
        loop.exec();
    return *result;
}

std::optional<QString> HttpClient::encodePathSegment(const QString& value)
{
    if (value.isEmpty() || value == u"." || value == u"..")
        return std::nullopt;
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

std::optional<QUrl> HttpClient::appendingPathSegments(const QUrl& base, const QStringList& segments)
{
    QString path = base.path(QUrl::FullyEncoded);
    for (const QString& segment : segments) {
        const auto encoded = encodePathSegment(segment);
        if (!encoded)
            return std::nullopt;
        if (!path.endsWith(u'/'))
            path += u'/';
        path += *encoded;
    }
    QUrl url = base;
    url.setPath(path, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::optional<std::chrono::milliseconds> HttpClient::retryAfterDelay(QByteArrayView value,
                                                                    std::chrono::milliseconds maxWait)
{
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
    const QString text = QString::fromLatin1(value);
    if (!number.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    // An overflowing value cannot be turned into a wait; it counts as no usable header.
    if (!ok || !std::isfinite(seconds))
        return std::nullopt;
    const auto cap = std::max(maxWait, std::chrono::milliseconds(0));
    if (seconds <= 0)
        return std::chrono::milliseconds(0);
    if (seconds * 1000.0 >= static_cast<double>(cap.count()))
        return cap;
    return std::chrono::milliseconds(static_cast<qint64>(std::llround(seconds * 1000.0)));
}

bool HttpClient::sameOrigin(const QUrl& a, const QUrl& b)
{
    const QString schemeA = a.scheme().toLower();
    const QString schemeB = b.scheme().toLower();
    return schemeA == schemeB && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && a.port(defaultPort(schemeA)) == b.port(defaultPort(schemeB));
}

std::optional<QUrl> HttpClient::urlFromEnvironment(const char* variable)
{
    const QString value = qEnvironmentVariable(variable).trimmed();
    if (value.isEmpty())
        return std::nullopt;
    const QUrl url(value, QUrl::StrictMode);
    if (!isHttpUrl(url)) {
        qCWarning(lcHttp) << "Ignoring" << variable << ": not an absolute http or https address";
        return std::nullopt;
    }
    if (url.scheme().toLower() == u"http" && !isLoopbackHost(url.host())) {
        qCWarning(lcHttp) << "Ignoring" << variable << ": plain http is only used on this machine";
        return std::nullopt;
    }
    return url;
}

bool HttpClient::isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QUrl HttpClient::baseUrlFromEnvironment(const QString& service, const QUrl& fallback)
{
    QString name = service.toUpper();
    name.replace(u'-', u'_').replace(u' ', u'_');
    const QByteArray variable = "TESSARINE_" + name.toLatin1() + "_URL";
    return urlFromEnvironment(variable.constData()).value_or(fallback);
}

void HttpClient::setHostOverride(const QString& host, const QUrl& origin)
{
    m_hostOverrides.insert(host.toLower(), origin);
}

void HttpClient::clearHostOverrides()
{
    m_hostOverrides.clear();
}

QUrl HttpClient::effectiveUrl(const QUrl& url) const
{
    const auto it = m_hostOverrides.constFind(url.host().toLower());
    return it == m_hostOverrides.cend() ? url : withOrigin(url, *it);
}

QUrl HttpClient::withOrigin(const QUrl& url, const QUrl& origin)
{
    QUrl moved = url;
    moved.setScheme(origin.scheme());
    moved.setHost(origin.host());
    moved.setPort(origin.port());
    return moved;
}

void HttpClient::setRetryScheduler(DelayScheduler scheduler)
{
    m_retryScheduler = std::move(scheduler);
}

QByteArray HttpClient::methodName(HttpMethod method)
{
    switch (method) {
    case HttpMethod::Get:
        return "GET";
    case HttpMethod::Post:
        return "POST";
    case HttpMethod::Put:
        return "PUT";
    case HttpMethod::Patch:
        return "PATCH";
    case HttpMethod::Delete:
        return "DELETE";
    case HttpMethod::Head:
        return "HEAD";
    }
    return "GET";
}

} // namespace tessarine::platform
