#include "platform/net/HttpClient.h"

#include "platform/log/BoundedText.h"
#include "platform/net/HttpTransport.h"
#include "platform/paths/AppPaths.h"
#include "platform/work/BackgroundLoad.h"
#include "platform/work/StartGate.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

#include <arpa/inet.h>
#include <dlfcn.h>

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

void HttpResponse::joinBody()
{
    if (bodyPieces.isEmpty())
        return;
    qsizetype size = body.size();
    for (const QByteArray& piece : std::as_const(bodyPieces))
        size += piece.size();
    body.reserve(size);
    for (const QByteArray& piece : std::as_const(bodyPieces))
        body.append(piece);
    bodyPieces.clear();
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
    if (HttpExchange* exchange = std::exchange(m_exchange, nullptr))
        exchange->dispose();
}

void HttpCall::abort()
{
    if (m_finished || m_endReason)
        return;
    m_waitingToRetry = false;
    m_endReason = makeError(HttpError::Kind::cancelled, QStringLiteral("Request cancelled"));
    if (m_exchange)
        m_exchange->abort(); // finishes through onReplyFinished
    else
        finishLater(std::unexpected(*m_endReason));
}

void HttpCall::startAttempt()
{
    m_waitingToRetry = false;
    if (m_finished || m_endReason)
        return;

    QString unavailable;
    HttpTransport* transport = m_client.transport(&unavailable);
    if (!transport) {
        finish(std::unexpected(makeError(HttpError::Kind::network, unavailable)));
        return;
    }

    const QUrl target = m_client.effectiveUrl(m_request.url);
    HttpHeaders headers = m_request.headers;
    if (target != m_request.url) {
        const int port = m_request.url.port();
        headers.append({"Host", (m_request.url.host(QUrl::FullyEncoded)
                                 + (port >= 0 ? QStringLiteral(":%1").arg(port) : QString()))
                                    .toLatin1()});
    }
    clearBody();
    m_bodyTruncated = false;
    HttpExchange::Events events;
    events.redirected = [this](const QUrl& hop) { onRedirected(hop); };
    events.readyRead = [this] { onReadyRead(); };
    events.finished = [this] { onReplyFinished(); };
    // Reading pauses while this much waits unread, so a busy main thread does not let a large answer pile
    // up beyond what the cap allows.
    m_exchange = transport
                     ->start(m_request.method, target, headers, m_request.body,
                             std::min<qint64>(bodyLimit(0) + 1, kReplyReadBufferBytes), std::move(events))
                     .release();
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
    if (!m_exchange || m_endReason || m_bodyTruncated)
        return;
    // Drained as it comes, so the reply never buffers more than one read's worth beyond the limit.
    appendBody(m_exchange->readAll());
    const int status = m_exchange->status().value_or(0);
    const qint64 limit = bodyLimit(status);
    if (m_bodySize <= limit)
        return;
    if (isHttpErrorStatus(status)) {
        // The status is what callers act on; the start of the body is enough for a message.
        QByteArray start = takeBody();
        start.truncate(limit);
        appendBody(std::move(start));
        m_bodyTruncated = true;
    } else {
        clearBody();
        m_endReason = makeError(HttpError::Kind::network, QStringLiteral("Response larger than %1 bytes").arg(limit));
    }
    m_exchange->abort();
}

void HttpCall::onTimeout()
{
    if (m_endReason || !m_exchange)
        return;
    m_endReason = makeError(HttpError::Kind::timeout, QStringLiteral("The request timed out."));
    m_exchange->abort();
}

void HttpCall::onRedirected(const QUrl& target)
{
    if (!m_exchange || m_endReason)
        return;
    const QUrl from = m_exchange->url();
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
        clearBody();
        m_exchange->allowRedirect();
        return;
    }
    qCWarning(lcHttp) << refusal << "from" << loggable(from);
    m_endReason = makeError(HttpError::Kind::redirectRefused, refusal);
    m_exchange->abort();
}

void HttpCall::onReplyFinished()
{
    if (!m_exchange)
        return;
    m_timeout->stop();
    const HttpExchangeHandle exchange(std::exchange(m_exchange, nullptr));

    if (m_endReason) {
        finish(std::unexpected(*m_endReason));
        return;
    }

    const std::optional<int> status = exchange->status();
    if (!status) {
        finish(std::unexpected(makeError(HttpError::Kind::network, exchange->errorString())));
        return;
    }

    HttpResponse response = responseOf(*exchange, *status);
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
        if (exchange->failed()) {
            finish(std::unexpected(makeError(HttpError::Kind::network, exchange->errorString())));
            return;
        }
        finish(std::move(response));
        return;
    }

    if (response.status == 429 && m_request.tooManyRequests
        && m_retries < std::max(0, m_request.tooManyRequests->maxRetries)) {
        if (const auto wait =
                HttpClient::retryAfterDelay(response.header("Retry-After"), m_request.tooManyRequests->maxWait)) {
            ++m_retries;
            qCInfo(lcHttp) << "Rate limited by" << loggable(m_request.url) << "waiting" << wait->count() << "ms";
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

    const int code = response.status;
    HttpError error{HttpError::Kind::httpStatus, QStringLiteral("HTTP %1").arg(code), std::move(response),
                    m_bodyTruncated};
    finish(std::unexpected(std::move(error)));
}

HttpResponse HttpCall::responseOf(HttpExchange& exchange, int status)
{
    HttpResponse response;
    response.status = status;
    response.url = exchange.url();
    response.headers = exchange.headers();
    if (!m_bodyTruncated)
        appendBody(exchange.readAll());
    // Error bodies are small and read by callers of every kind; only a whole success is left in pieces.
    if (m_request.bodyInPieces && status >= 200 && status < 300 && m_bodySize <= bodyLimit(status))
        response.bodyPieces = takeBodyPieces();
    else
        response.body = takeBody();
    return response;
}

void HttpCall::appendBody(QByteArray piece)
{
    if (piece.isEmpty())
        return;
    m_bodySize += piece.size();
    m_bodyPieces.append(std::move(piece));
}

QByteArrayList HttpCall::takeBodyPieces()
{
    m_bodySize = 0;
    return std::exchange(m_bodyPieces, QByteArrayList());
}

void HttpCall::clearBody()
{
    m_bodyPieces.clear();
    m_bodySize = 0;
}

QByteArray HttpCall::takeBody()
{
    QByteArray body;
    if (m_bodyPieces.size() == 1) {
        body = std::move(m_bodyPieces.first());
    } else {
        body.reserve(m_bodySize);
        for (const QByteArray& piece : std::as_const(m_bodyPieces))
            body.append(piece);
    }
    clearBody();
    return body;
}

void HttpCall::finish(HttpResult result)
{
    if (m_finished)
        return;
    m_finished = true;
    m_timeout->stop();
    m_waitingToRetry = false;
    if (!result && !m_request.quietFailure)
        qCDebug(lcHttp) << "Request to" << loggable(m_request.url)
                        << "failed:" << excerptForLog(result.error().message);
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
        this, [this, result = std::move(result)]() mutable { finish(std::move(result)); }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------------------------------

HttpClient::HttpClient(QObject* parent) : QObject(parent)
{
}

HttpClient::~HttpClient()
{
    // The calls let their exchanges go before the transport that made them does.
    qDeleteAll(findChildren<HttpCall*>(Qt::FindDirectChildrenOnly));
}

HttpTransport* HttpClient::transport(QString* error)
{
    if (!m_transport && m_transportError.isEmpty()) {
        m_transport = loadHttpTransport(&m_transportError);
        if (!m_transport)
            qCWarning(lcHttp).noquote() << "No network requests can be made:" << m_transportError;
    }
    if (!m_transport && error)
        *error = m_transportError;
    return m_transport.get();
}

void* loadHttpTransportLibrary()
{
    const QByteArray path = AppPaths::kitLibrary("libtessarine_platform_http.so");
    // Kept for the life of the process: the transport's code runs until the program ends.
    return ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}

BackgroundLoad& httpTransportLoad()
{
    // The toolkit maps its TLS plug-in and the TLS libraries at the first secure connection; asked here
    // whether TLS is there, it maps them on the loading thread.
    static auto* load = new BackgroundLoad([] {
        if (void* handle = loadHttpTransportLibrary()) {
            if (const auto prepare = reinterpret_cast<HttpTransportPrepare>(::dlsym(handle, kHttpTransportPrepareName)))
                prepare();
        }
    });
    return *load;
}

std::unique_ptr<HttpTransport> loadHttpTransport(QString* error)
{
    void* handle = loadHttpTransportLibrary();
    if (!handle) {
        if (error)
            *error =
                QStringLiteral("The network library could not be loaded: %1").arg(QString::fromLocal8Bit(::dlerror()));
        return nullptr;
    }
    const auto entry = reinterpret_cast<HttpTransportEntry>(::dlsym(handle, kHttpTransportEntryName));
    if (!entry) {
        if (error)
            *error = QStringLiteral("The network library has no entry point");
        return nullptr;
    }
    return std::unique_ptr<HttpTransport>(entry());
}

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
    // and not before the program's first window has shown. The first one waits for the network
    // library and its TLS to be mapped on a worker, so the main thread's own load finds them in memory.
    StartGate::whenOpen(call, [call] { httpTransportLoad().whenDone(call, [call] { call->startAttempt(); }); });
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
    // The C parsers below would stop at a blank and judge only what comes before it.
    for (const QChar c : host) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f)
            return false;
    }
    QByteArray text = host.toLatin1();
    if (text.startsWith('[') && text.endsWith(']'))
        text = text.mid(1, text.size() - 2);
    in_addr v4{};
    // The shortened forms ("127.1") are what the system's resolver accepts, so they count as well.
    if (::inet_aton(text.constData(), &v4) != 0)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, text.constData(), &v6) != 1)
        return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6))
        return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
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

} // namespace tessarine::platform

#include "moc_HttpClient.cpp"
