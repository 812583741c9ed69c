#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "platform/clock/Clock.h"
#include "platform/work/WorkerPool.h"

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

class QTimer;

namespace tessarine::platform {

enum class HttpMethod { Get, Post, Put, Patch, Delete, Head };

using HttpHeader = std::pair<QByteArray, QByteArray>;
using HttpHeaders = QList<HttpHeader>;

// Waiting out "429 Too Many Requests" is opt-in: only the clients whose services rate-limit that way
// ask for it. Both bounds exist so a misbehaving server cannot park a request for ever.
struct TooManyRequestsPolicy {
    int maxRetries = 5;
    std::chrono::milliseconds maxWait = std::chrono::seconds(60);
};

struct HttpRequest {
    // Every answer is read into memory, so none may be unbounded: an API reply is far smaller.
    static constexpr qint64 kDefaultMaxResponseBytes = 16 * 1024 * 1024;
    // Error bodies are only read for a message; a server's 50 MB error page is cut to its start.
    static constexpr qint64 kMaxErrorBodyBytes = 64 * 1024;

    HttpMethod method = HttpMethod::Get;
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    // Total time each attempt may take, from sending to the answer's last byte. It does not restart
    // while bytes trickle in, so a server that drips its answer cannot hold a request for ever. Zero or
    // less means the 60 s default.
    std::chrono::milliseconds timeout = std::chrono::seconds(60);
    // A request with an "Authorization" header or user info in its URL counts as credentialed anyway;
    // this marks the others (a token in a custom header or in the body).
    bool carriesCredentials = false;
    std::optional<TooManyRequestsPolicy> tooManyRequests;
    // Largest successful answer accepted; zero or less means kDefaultMaxResponseBytes. An error
    // answer (non-2xx) is kept only up to kMaxErrorBodyBytes, whatever this says.
    qint64 maxResponseBytes = 0;
    // An expected failure (asking whether anything listens on a local port) is the caller's to
    // report, not logged here: it may come every few seconds for as long as nothing listens.
    bool quietFailure = false;
    // A successful answer's body is left in `HttpResponse::bodyPieces` for the caller to put together
    // (sendParsed does it on its worker), so the main thread never copies megabytes of it.
    bool bodyInPieces = false;

    HttpRequest() = default;
    HttpRequest(HttpMethod m, QUrl u) : method(m), url(std::move(u)) {}

    HttpRequest& header(QByteArray name, QByteArray value)
    {
        headers.append({std::move(name), std::move(value)});
        return *this;
    }
    bool isCredentialed() const;
};

struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    QByteArray body;
    // Instead of `body`, only when the request asked for `bodyInPieces`: the body as it was read.
    QByteArrayList bodyPieces;
    // The address that answered, after any redirects.
    QUrl url;

    // `bodyPieces` put together into `body`.
    void joinBody();

    // First header of that name, compared case-insensitively; empty when absent.
    QByteArray header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;
};

struct HttpError {
    // invalidUrl: the request cannot be sent as given (not an absolute http or https address, or a header
    // name or value with a line break). network covers connection, upload and download failures.
    enum class Kind { invalidUrl, timeout, httpStatus, network, redirectRefused, cancelled };

    Kind kind = Kind::network;
    QString message;
    // Set for httpStatus, so callers can read a server's error body (at most
    // HttpRequest::kMaxErrorBodyBytes of it; `bodyTruncated` says when it was cut).
    std::optional<HttpResponse> response;
    bool bodyTruncated = false;

    int status() const { return response ? response->status : 0; }
};

using HttpResult = std::expected<HttpResponse, HttpError>;
using HttpCallback = std::function<void(const HttpResult&)>;

class HttpClient;
class HttpExchange;
class HttpTransport;

// One request in flight, owned by its client. Keep it in a QPointer: it deletes itself after finishing.
class HttpCall : public QObject {
    Q_OBJECT

public:
    ~HttpCall() override;

    // Ends the call with `cancelled`, also while it waits out a 429. The callback still runs once.
    void abort();
    bool isFinished() const { return m_finished; }
    const HttpRequest& request() const { return m_request; }
    // Waiting out a 429 before the next attempt.
    bool isWaitingToRetry() const { return m_waitingToRetry; }

signals:
    void finished();

private:
    friend class HttpClient;
    HttpCall(HttpClient& client, HttpRequest request, HttpCallback callback, QObject* context);

    void startAttempt();
    void onRedirected(const QUrl& target);
    void onReplyFinished();
    void onReadyRead();
    void onTimeout();
    std::chrono::milliseconds effectiveTimeout() const;
    qint64 bodyLimit(int status) const;
    HttpResponse responseOf(HttpExchange& exchange, int status);
    void appendBody(QByteArray piece);
    void clearBody();
    QByteArray takeBody();
    QByteArrayList takeBodyPieces();
    void finish(HttpResult result);
    void finishLater(HttpResult result);

    HttpClient& m_client;
    HttpRequest m_request;
    HttpCallback m_callback;
    QPointer<QObject> m_context;
    bool m_hasContext = false;
    // Disposed of, never deleted: it may be inside one of its own events.
    HttpExchange* m_exchange = nullptr;
    QTimer* m_timeout = nullptr;
    // The answer so far, drained from the reply as it arrives so its size is known at every moment. Kept
    // as the pieces read and joined once at the end: growing one array read by read copied megabytes
    // again and again on the main thread.
    QByteArrayList m_bodyPieces;
    qint64 m_bodySize = 0;
    bool m_bodyTruncated = false;
    bool m_waitingToRetry = false;
    std::optional<HttpError> m_endReason;
    int m_retries = 0;
    bool m_finished = false;
};

// Every network request of the program goes through here: one place for timeouts, status handling,
// rate-limit waits and the rule that credentials never follow a redirect to another origin.
// Main thread only. Destroying the client drops its calls in flight without running their callbacks.
//
//   const QUrl base = HttpClient::baseUrlFromEnvironment(u"jira"_s, kDefaultJiraUrl);
//   const auto url = HttpClient::appendingPathSegments(base, {u"rest"_s, u"api"_s, u"3"_s, u"issue"_s, key});
//   if (!url) return fail(...);                       // the key was "", "." or ".."
//   HttpRequest request(HttpMethod::Get, *url);
//   request.header("Authorization", authHeader).header("Accept", "application/json");
//   request.tooManyRequests = TooManyRequestsPolicy{};  // only for services that rate-limit with 429
//   m_http.sendParsed(std::move(request), [](const HttpResult& result) { return decodeIssue(result); },
//                     [this](IssueOrError issue) { ... }, this);     // decoded on a worker, kept on the main thread
class HttpClient : public QObject {
    Q_OBJECT

public:
    explicit HttpClient(QObject* parent = nullptr);
    ~HttpClient() override;

    static HttpClient& shared();

    // The callback runs exactly once on the main thread, never from inside send(), unless `context`
    // is given and destroyed first. A non-2xx status ends as `httpStatus` with the response attached.
    HttpCall* send(HttpRequest request, HttpCallback callback, QObject* context = nullptr);

    // How a service's answer is read: `parse` gets the result (success or failure) on a worker, where an
    // answer up to its cap can take seconds to decode, and returns what the program keeps of it; `done`
    // gets that on the main thread, once, unless `context` is given and destroyed first. The main thread
    // never holds the answer's bytes, so what it gets back is never the body or a document of it.
    template <typename Parse, typename Done>
    HttpCall* sendParsed(HttpRequest request, Parse parse, Done done, QObject* context = nullptr);

    // Runs a nested event loop until the result arrives. For tests and command-line tools only.
    HttpResult sendAndWait(HttpRequest request);

    // Data used as one path segment (an issue key, a file id): fully percent-encoded, so "/", "?" and
    // "#" cannot change which resource is asked for. Empty, "." and ".." are refused.
    static std::optional<QString> encodePathSegment(const QString& value);
    // `base` with each segment encoded and appended to its path; nullopt when a segment is refused.
    static std::optional<QUrl> appendingPathSegments(const QUrl& base, const QStringList& segments);

    // The wait a "Retry-After" value asks for: the whole value must be a decimal number of seconds.
    // Negative waits act as 0 and long ones are capped; dates, units and non-finite numbers give nullopt.
    static std::optional<std::chrono::milliseconds> retryAfterDelay(QByteArrayView value,
                                                                    std::chrono::milliseconds maxWait);

    // Scheme, host and port compared, with the scheme's default port filled in.
    static bool sameOrigin(const QUrl& a, const QUrl& b);

    // "TESSARINE_<SERVICE>_URL" (service upper-cased, "-" and " " as "_") when set to an absolute https
    // address, or an http one on this machine (loopback), else `fallback`: an override never sends a
    // request in the clear across the network. A set but unusable value is logged and ignored.
    static QUrl baseUrlFromEnvironment(const QString& service, const QUrl& fallback);
    // The same for an explicitly named variable; nullopt when unset or unusable.
    static std::optional<QUrl> urlFromEnvironment(const char* variable);
    // Whether the host is this machine: "localhost", 127.0.0.0/8 or ::1.
    static bool isLoopbackHost(const QString& host);

    // Test seam: requests addressed to `host` (any scheme and port) go to `origin` instead, path and
    // query kept, with the original host in their "Host" header so a fake server can tell services
    // apart. Lets a test reach a loopback server through addresses the code builds itself.
    void setHostOverride(const QString& host, const QUrl& origin);
    void clearHostOverrides();
    // Where a request for `url` really goes.
    QUrl effectiveUrl(const QUrl& url) const;
    // `url` with the scheme, host and port of `origin`; path, query and fragment kept.
    static QUrl withOrigin(const QUrl& url, const QUrl& origin);

    // How 429 waits are timed; a precise timer unless a test hands in a fake clock's queue.
    void setRetryScheduler(DelayScheduler scheduler);

private:
    friend class HttpCall;
    // Loaded with the first request; null when the network library cannot be loaded.
    HttpTransport* transport(QString* error);

    std::unique_ptr<HttpTransport> m_transport;
    QString m_transportError;
    QHash<QString, QUrl> m_hostOverrides;
    DelayScheduler m_retryScheduler;
};

template <typename Parse, typename Done>
HttpCall* HttpClient::sendParsed(HttpRequest request, Parse parse, Done done, QObject* context)
{
    using Parsed = std::decay_t<std::invoke_result_t<Parse&, const HttpResult&>>;
    static_assert(
        !std::is_same_v<Parsed,
                        HttpResult> && !std::is_same_v<Parsed, HttpResponse> && !std::is_same_v<Parsed, QByteArray>,
        "parse the answer in `parse`: the main thread gets only what is kept of it");
    auto parser = std::make_shared<Parse>(std::move(parse));
    auto deliver = std::make_shared<Done>(std::move(done));
    request.bodyInPieces = true;
    // Without a context the client stands in for one: it outlives every call it makes.
    QPointer<QObject> guard(context ? context : this);
    return send(
        std::move(request),
        [guard, parser, deliver](const HttpResult& result) {
            if (!guard)
                return;
            runInBackground(
                guard.data(),
                [parser, result = HttpResult(result)]() mutable -> Parsed {
                    if (result)
                        result->joinBody();
                    return (*parser)(result);
                },
                [deliver](Parsed parsed) { (*deliver)(std::move(parsed)); });
        },
        context);
}

} // namespace tessarine::platform
