#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <functional>
#include <utility>

class QTcpServer;
class QTcpSocket;

namespace tessarine::testing {

using HttpHeaderList = QList<std::pair<QByteArray, QByteArray>>;

struct RecordedRequest {
    QByteArray method;
    // As sent on the request line: path plus query.
    QByteArray target;
    HttpHeaderList headers;
    QByteArray body;
    // Which TCP connection carried it, counted from 1; equal numbers mean a reused connection.
    int connection = 0;

    QByteArray path() const;                      // target without the query
    QByteArray query() const;                     // after "?", empty when none
    QByteArray header(QByteArrayView name) const; // first match, case-insensitive
    bool hasHeader(QByteArrayView name) const;
};

struct ScriptedResponse {
    int status = 200;
    HttpHeaderList headers;
    QByteArray body;
    // How long the server waits before answering; the connection stays open meanwhile.
    std::chrono::milliseconds delay{0};
    // Close the connection after answering (sends "Connection: close").
    bool closeConnection = false;
    // Close the connection without answering at all (after the delay), as a crashed server would.
    bool hangUp = false;

    // Hostile shapes a real server shows when its link or its code misbehaves:
    // Sends the answer, status line and headers included, `dripBytes` at a time with `dripInterval`
    // between pieces. Zero sends it as fast as the client reads.
    std::chrono::milliseconds dripInterval{0};
    qsizetype dripBytes = 1;
    // Stops after this many bytes of the answer (headers included) and keeps the connection open
    // without sending another byte; -1 sends everything.
    qint64 stallAfterBytes = -1;
    // Appends this many bytes of `fillByte` to `body` while sending, with a Content-Length that counts
    // them: a huge answer the server never holds in memory.
    qint64 generatedBodyBytes = 0;
    char fillByte = 'x';

    static ScriptedResponse json(const QByteArray& body, int status = 200);
    static ScriptedResponse text(const QByteArray& body, int status = 200);
    static ScriptedResponse noAnswer();
    ScriptedResponse& header(QByteArray name, QByteArray value)
    {
        headers.append({std::move(name), std::move(value)});
        return *this;
    }
    ScriptedResponse& after(std::chrono::milliseconds wait)
    {
        delay = wait;
        return *this;
    }
    ScriptedResponse& dripped(std::chrono::milliseconds interval, qsizetype bytesPerPiece = 1)
    {
        dripInterval = interval;
        dripBytes = bytesPerPiece;
        return *this;
    }
    ScriptedResponse& stallingAfter(qint64 bytes)
    {
        stallAfterBytes = bytes;
        return *this;
    }
    ScriptedResponse& withGeneratedBody(qint64 bytes, char fill = 'x')
    {
        generatedBodyBytes = bytes;
        fillByte = fill;
        return *this;
    }
    bool isStreamed() const { return dripInterval.count() > 0 || stallAfterBytes >= 0 || generatedBodyBytes > 0; }
};

// An HTTP/1.1 server on 127.0.0.1 with a free port, for pointing clients at in tests. It runs on the
// thread's event loop, so a test must spin the loop (QSignalSpy::wait, testing::waitUntil, a blocking helper built on
// QEventLoop) while a client talks to it. Routes answer scripted responses; anything unmatched gets 404.
// Every request is recorded as it arrives, before any delay. Request bodies need a Content-Length; a
// chunked one is recorded without its body and answered 411.
class LoopbackHttpServer : public QObject {
    Q_OBJECT

public:
    using Predicate = std::function<bool(const RecordedRequest&)>;
    using Handler = std::function<ScriptedResponse(const RecordedRequest&)>;

    explicit LoopbackHttpServer(QObject* parent = nullptr);
    ~LoopbackHttpServer() override;

    bool isListening() const;
    quint16 port() const;
    // "http://127.0.0.1:<port>"
    QUrl baseUrl() const;
    // baseUrl() with `pathAndQuery` ("/a/b?x=1") appended.
    QUrl url(const QByteArray& pathAndQuery) const;

    // Routes added later take precedence, so a test can override an earlier answer.
    // `path` matches the path without query, unless it contains "?", then the whole target.
    // A method of "*" matches any method.
    void route(const QByteArray& method, const QByteArray& path, ScriptedResponse response);
    void route(const QByteArray& method, const QByteArray& path, Handler handler);
    void route(Predicate predicate, Handler handler);
    // Answers each response in turn; the last one repeats.
    void routeSequence(const QByteArray& method, const QByteArray& path, QList<ScriptedResponse> responses);
    // Answers with `status` and a Location header pointing at `target`.
    void redirect(const QByteArray& method, const QByteArray& path, const QUrl& target, int status = 302);
    void clearRoutes();

    QList<RecordedRequest> requests() const { return m_requests; }
    int requestCount() const { return static_cast<int>(m_requests.size()); }
    // Requests whose path (without query) equals `path`.
    QList<RecordedRequest> requestsTo(const QByteArray& path) const;
    const RecordedRequest& lastRequest() const { return m_requests.constLast(); }
    void clearRequests() { m_requests.clear(); }
    // Spins the event loop until at least `count` requests were recorded or the time is up.
    bool waitForRequests(int count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // TCP connections accepted so far.
    int connectionCount() const { return m_connectionCount; }
    // Bytes read from clients so far, complete requests or not.
    qint64 bytesReceived() const { return m_bytesReceived; }
    // Bytes of answers written so far (drips and generated bodies counted as they go out).
    qint64 bytesSent() const { return m_bytesSent; }

signals:
    void requestReceived(const tessarine::testing::RecordedRequest& request);

private:
    struct Route {
        Predicate matches;
        Handler answer;
    };
    struct Connection {
        int id = 0;
        QByteArray buffer;
        bool busy = false;
        bool closing = false;
        bool continueSent = false;
    };

    void onNewConnection();
    void processBuffer(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const RecordedRequest& request, const ScriptedResponse& response);
    void answerSent(QTcpSocket* socket, bool closeConnection);
    ScriptedResponse answerFor(const RecordedRequest& request);

    QTcpServer* m_server;
    QList<Route> m_routes;
    QList<RecordedRequest> m_requests;
    QHash<QTcpSocket*, Connection> m_connections;
    int m_connectionCount = 0;
    qint64 m_bytesReceived = 0;
    qint64 m_bytesSent = 0;
};

} // namespace tessarine::testing
