/*
 * Runs a small HTTP/1.1 server on the loopback address, which answers from scripted routes and
 * records what it was asked. Bytes from a socket gather in its connection's buffer until
 * processBuffer can cut out a whole request, answerFor picks the route, respond writes the answer
 * and answerSent frees the connection for its next request. Everything runs on the event loop of
 * the server's thread, so a test must keep that loop turning, as waitForRequests does. A
 * connection's entry goes when its socket disconnects, so code that may have closed a socket looks
 * the entry up again.
 */
#include "support/LoopbackHttpServer.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

namespace tessarine::testing {

namespace {

// Large enough for any header block a test sends; a client beyond it is broken or hostile.
constexpr qsizetype kMaxHeaderBytes = 64 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

bool hasHeaderIn(const HttpHeaderList& headers, QByteArrayView name)
{
    for (const auto& header : headers) {
        if (QByteArrayView(header.first).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Writes one answer piece by piece: dripped on a timer, or as the client drains it, optionally
// stopping for good part-way. Lives on the socket, so a client that hangs up ends it.
class AnswerWriter : public QObject {
public:
    // `sent` hears the size of each piece handed to the socket; `done` runs once the whole answer
    // is handed over, and not at all after a stall.
    AnswerWriter(QTcpSocket* socket, QByteArray head, const ScriptedResponse& response,
                 std::function<void(qint64)> sent, std::function<void()> done)
        : QObject(socket)
        , m_socket(socket)
        , m_pending(std::move(head))
        , m_generatedLeft(std::max<qint64>(0, response.generatedBodyBytes))
        , m_fill(response.fillByte)
        , m_stallAfter(response.stallAfterBytes)
        , m_dripBytes(std::max<qsizetype>(1, response.dripBytes))
        , m_sentCallback(std::move(sent))
        , m_done(std::move(done))
    {
        if (response.dripInterval.count() > 0) {
            auto* timer = new QTimer(this);
            timer->setInterval(response.dripInterval);
            connect(timer, &QTimer::timeout, this, [this] { writePiece(m_dripBytes); });
            timer->start();
        } else {
            // Each time the socket gets bytes out, pump() tops it up again.
            connect(socket, &QTcpSocket::bytesWritten, this, &AnswerWriter::pump);
        }
        // The first piece goes out at once; a dripped answer then waits an interval per piece.
        QMetaObject::invokeMethod(
            this,
            [this, dripping = response.dripInterval.count() > 0] { dripping ? void(writePiece(m_dripBytes)) : pump(); },
            Qt::QueuedConnection);
    }

private:
    // Keeps a few pieces in flight, so a fast client is not held up and a slow one is not flooded.
    void pump()
    {
        // Pieces are added while less than 256 KiB waits in the socket, so at most just under 320
        // KiB is queued at once.
        constexpr qint64 kChunk = 64 * 1024;
        while (!m_finished && m_socket->bytesToWrite() < 4 * kChunk) {
            if (!writePiece(kChunk))
                return;
        }
    }

    // False once nothing more will be written (done, or stalled).
    bool writePiece(qint64 size)
    {
        // A finished writer stays on the socket and still hears its signals; this makes them
        // harmless to later answers on the same connection.
        if (m_finished)
            return false;
        // The limit counts the head too. With a limit of 100000 and pieces of 65536, the first
        // piece is whole, the second is cut to 34464 and the third comes to 0, which stalls. A
        // negative limit means no stall; 0 sends nothing at all.
        if (m_stallAfter >= 0)
            size = std::min(size, m_stallAfter - m_sent);
        if (size <= 0) {
            stop();
            return false;
        }
        // The head and scripted body go first, and generated bytes fill up what is left of the
        // piece. With 200 bytes pending and a size of 65536, the fill is 65336 bytes if that many
        // remain.
        QByteArray piece = m_pending.left(size);
        m_pending.remove(0, piece.size());
        const qint64 fill = std::min(size - piece.size(), m_generatedLeft);
        if (fill > 0) {
            piece.append(QByteArray(fill, m_fill));
            m_generatedLeft -= fill;
        }
        // Empty only when both sources have run out, so the end is noticed on the call after the
        // last piece.
        if (piece.isEmpty()) {
            m_finished = true;
            m_done();
            return false;
        }
        m_socket->write(piece);
        m_sent += piece.size();
        m_sentCallback(piece.size());
        return true;
    }

    // A stall: nothing more is sent, the connection stays open until the client gives up.
    void stop()
    {
        // m_done is not called, so the connection stays busy and any further request on it waits
        // in the buffer.
        m_finished = true;
        for (auto* timer : findChildren<QTimer*>())
            timer->stop();
    }

    // Also the parent of this object, so it outlives the writer.
    QTcpSocket* m_socket;
    QByteArray m_pending;
    qint64 m_generatedLeft;
    char m_fill;
    qint64 m_stallAfter;
    qsizetype m_dripBytes;
    qint64 m_sent = 0;
    bool m_finished = false;
    std::function<void(qint64)> m_sentCallback;
    std::function<void()> m_done;
};

} // namespace

// The target up to the first question mark: "/a?b=1" gives "/a".
QByteArray RecordedRequest::path() const
{
    const qsizetype question = target.indexOf('?');
    return question < 0 ? target : target.left(question);
}

// What follows the first question mark, still encoded. A target with no query and one ending in
// "?" both give an empty result.
QByteArray RecordedRequest::query() const
{
    const qsizetype question = target.indexOf('?');
    return question < 0 ? QByteArray() : target.mid(question + 1);
}

// The first match wins when a header is repeated. An absent header and an empty one look the same
// here; hasHeader() tells them apart.
QByteArray RecordedRequest::header(QByteArrayView name) const
{
    for (const auto& [key, value] : headers) {
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool RecordedRequest::hasHeader(QByteArrayView name) const
{
    return hasHeaderIn(headers, name);
}

ScriptedResponse ScriptedResponse::json(const QByteArray& body, int status)
{
    ScriptedResponse response;
    response.status = status;
    response.body = body;
    response.header("Content-Type", "application/json");
    return response;
}

ScriptedResponse ScriptedResponse::text(const QByteArray& body, int status)
{
    ScriptedResponse response;
    response.status = status;
    response.body = body;
    response.header("Content-Type", "text/plain; charset=utf-8");
    return response;
}

// respond() aborts the connection for this one, without writing a status line.
ScriptedResponse ScriptedResponse::noAnswer()
{
    ScriptedResponse response;
    response.hangUp = true;
    return response;
}

// ---------------------------------------------------------------------------------------------------

LoopbackHttpServer::LoopbackHttpServer(QObject* parent) : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::onNewConnection);
    // Port 0 lets the system pick a free port, so servers running at the same time do not collide;
    // port() tells which one it was.
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qWarning("LoopbackHttpServer: cannot listen on 127.0.0.1: %s", qPrintable(m_server->errorString()));
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // Disconnecting first matters: abort() emits disconnected, whose handler would remove the
    // entry from m_connections while this loop walks it.
    for (auto it = m_connections.keyBegin(); it != m_connections.keyEnd(); ++it) {
        (*it)->disconnect(this);
        (*it)->abort();
    }
}

bool LoopbackHttpServer::isListening() const
{
    return m_server->isListening();
}

quint16 LoopbackHttpServer::port() const
{
    return m_server->serverPort();
}

QUrl LoopbackHttpServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

// The text is appended directly after the port, so it must begin with a slash.
QUrl LoopbackHttpServer::url(const QByteArray& pathAndQuery) const
{
    return QUrl(baseUrl().toString() + QString::fromUtf8(pathAndQuery), QUrl::TolerantMode);
}

void LoopbackHttpServer::route(const QByteArray& method, const QByteArray& path, ScriptedResponse response)
{
    route(method, path, [response](const RecordedRequest&) { return response; });
}

void LoopbackHttpServer::route(const QByteArray& method, const QByteArray& path, Handler handler)
{
    // A path with a query must equal the whole target, while one without ignores the query. "/a"
    // matches "/a?x=1", but "/a?x=1" does not match "/a?x=2".
    const bool withQuery = path.contains('?');
    route(
        [method, path, withQuery](const RecordedRequest& request) {
            const bool methodMatches = method == "*" || request.method.compare(method, Qt::CaseInsensitive) == 0;
            return methodMatches && (withQuery ? request.target : request.path()) == path;
        },
        std::move(handler));
}

void LoopbackHttpServer::route(Predicate predicate, Handler handler)
{
    // Order counts: answerFor() searches from the end, so a later route overrides an earlier one
    // for the same request.
    m_routes.append(Route{std::move(predicate), std::move(handler)});
}

void LoopbackHttpServer::routeSequence(const QByteArray& method, const QByteArray& path,
                                       QList<ScriptedResponse> responses)
{
    // Keeps the index below valid: an empty list would make it -1.
    if (responses.isEmpty())
        responses.append(ScriptedResponse{});
    // Shared, because answerFor() copies the route before calling it; a counter held by value
    // would advance only in the copy.
    auto next = std::make_shared<qsizetype>(0);
    route(method, path, [responses = std::move(responses), next](const RecordedRequest&) {
        // The last response repeats once the list is used up: three responses are served as 0, 1,
        // 2, 2 and so on.
        const qsizetype index = std::min(*next, responses.size() - 1);
        ++*next;
        return responses.at(index);
    });
}

void LoopbackHttpServer::redirect(const QByteArray& method, const QByteArray& path, const QUrl& target, int status)
{
    ScriptedResponse response;
    response.status = status;
    response.header("Location", target.toEncoded());
    route(method, path, std::move(response));
}

void LoopbackHttpServer::clearRoutes()
{
    // Until new routes are added, requests get the 404 of answerFor(). The recorded requests stay.
    m_routes.clear();
}

// Compares without the query, so a `path` that contains a question mark matches nothing. The
// result keeps the order of arrival.
QList<RecordedRequest> LoopbackHttpServer::requestsTo(const QByteArray& path) const
{
    QList<RecordedRequest> matching;
    for (const RecordedRequest& request : m_requests) {
        if (request.path() == path)
            matching.append(request);
    }
    return matching;
}

// Turns a nested event loop so the server can work while the test waits. Returns at once if enough
// requests are already recorded, and false if the time runs out first.
bool LoopbackHttpServer::waitForRequests(int count, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    while (requestCount() < count && !deadline.hasExpired()) {
        QEventLoop loop;
        // Wakes at least every 50 ms to check again, or sooner when less time remains: 120 ms left
        // gives waits of up to 50, 50 and 20.
        QTimer::singleShot(std::min<qint64>(deadline.remainingTime(), 50), &loop, &QEventLoop::quit);
        connect(this, &LoopbackHttpServer::requestReceived, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return requestCount() >= count;
}

void LoopbackHttpServer::onNewConnection()
{
    // One signal may stand for several waiting clients, so all are taken.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // Ids count from 1 and are copied into each request, which shows whether a client reused
        // its connection.
        m_connections.insert(socket, Connection{++m_connectionCount, {}, false, false, false});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { processBuffer(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_connections.remove(socket);
            // Deleted later because the socket is still emitting this signal.
            socket->deleteLater();
        });
    }
}

void LoopbackHttpServer::processBuffer(QTcpSocket* socket)
{
    // May be called from a queued call, after the connection has gone.
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    // Nothing new may have arrived when answerSent() calls this; the request is then already in
    // the buffer.
    const QByteArray arrived = socket->readAll();
    m_bytesReceived += arrived.size();
    it->buffer += arrived;

    // One request at a time per connection: a pipelined or early second request waits in the buffer
    // until the first one's (possibly delayed) answer went out.
    while (!it->busy && !it->closing) {
        const qsizetype headerEnd = it->buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            // abort() removes the entry through the disconnected signal, so `it` must not be used
            // afterwards.
            if (it->buffer.size() > kMaxHeaderBytes)
                socket->abort();
            return;
        }
        // Splitting on the line feed leaves a carriage return on each line, which trimmed() takes
        // off.
        const QList<QByteArray> lines = it->buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        if (requestLine.size() < 3) {
            // Stops the loop from reading further requests, while disconnectFromHost() still sends
            // what was written before it closes.
            it->closing = true;
            socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }

        RecordedRequest request;
        request.method = requestLine.at(0);
        request.target = requestLine.at(1);
        request.connection = it->id;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }

        if (request.header("Transfer-Encoding").toLower().contains("chunked")) {
            // Chunked request bodies are not decoded; saying so beats misreading the chunks as requests.
            m_requests.append(request);
            emit requestReceived(request);
            it->closing = true;
            socket->write("HTTP/1.1 411 Length Required\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        // A missing or unreadable length counts as 0, and a negative one is raised to 0.
        const qsizetype bodyLength = std::max<qsizetype>(0, request.header("Content-Length").toLongLong());
        // The 4 is the blank line's "\r\n\r\n". With headerEnd at 60 and a body of 10, 74 bytes
        // are needed. Until then nothing is recorded or removed, and the head is parsed afresh
        // when more bytes arrive.
        if (it->buffer.size() < headerEnd + 4 + bodyLength) {
            if (request.header("Expect").compare("100-continue", Qt::CaseInsensitive) == 0 && !it->continueSent) {
                // The same head may be parsed several times while its body comes in; the flag
                // keeps the interim answer to one per request.
                it->continueSent = true;
                socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            }
            return;
        }
        request.body = it->buffer.mid(headerEnd + 4, bodyLength);
        it->buffer.remove(0, headerEnd + 4 + bodyLength);
        it->continueSent = false;

        const bool clientCloses =
            request.header("Connection").compare("close", Qt::CaseInsensitive) == 0 || requestLine.at(2) == "HTTP/1.0";
        // Recorded before it is answered, so a handler already finds the request in the list, and
        // waitForRequests() can return while a delayed answer is still pending.
        m_requests.append(request);
        emit requestReceived(request);

        ScriptedResponse response = answerFor(request);
        response.closeConnection = response.closeConnection || clientCloses;
        // Held until answerSent(), so a delayed or streamed answer ends this loop and keeps
        // answers in request order.
        it->busy = true;
        if (response.delay.count() <= 0) {
            respond(socket, request, response);
        } else {
            // The client may hang up during the delay; the pointer is then null and the answer is
            // dropped.
            QPointer<QTcpSocket> guarded(socket);
            QTimer::singleShot(response.delay, Qt::PreciseTimer, this, [this, guarded, request, response] {
                if (guarded)
                    respond(guarded, request, response);
            });
            return;
        }
        // respond() may have closed the socket and so removed the entry, which would leave the old
        // iterator dangling.
        it = m_connections.find(socket);
        if (it == m_connections.end())
            return;
    }
}

void LoopbackHttpServer::respond(QTcpSocket* socket, const RecordedRequest& request, const ScriptedResponse& response)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    if (response.hangUp) {
        it->closing = true;
        socket->abort();
        return;
    }

    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    // A HEAD request gets the headers alone.
    const bool withBody = request.method != "HEAD";
    const qint64 generated = withBody ? std::max<qint64>(0, response.generatedBodyBytes) : 0;
    // A scripted Content-Length is kept as it stands, so a test can announce a length other than
    // the one sent. Otherwise a body of 10 with 1000 generated bytes gives 1010.
    if (!hasHeaderIn(response.headers, "Content-Length"))
        out += "Content-Length: " + QByteArray::number(response.body.size() + generated) + "\r\n";
    out += response.closeConnection ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    out += "\r\n";
    if (withBody)
        out += response.body;

    if (response.isStreamed()) {
        ScriptedResponse shape = response;
        // Zero for HEAD, so the writer adds no generated bytes after the head.
        shape.generatedBodyBytes = generated;
        QPointer<QTcpSocket> guarded(socket);
        new AnswerWriter(
            socket, std::move(out), shape, [this](qint64 bytes) { m_bytesSent += bytes; },
            [this, guarded, close = response.closeConnection] {
                if (guarded)
                    answerSent(guarded, close);
            });
        return;
    }
    socket->write(out);
    m_bytesSent += out.size();
    answerSent(socket, response.closeConnection);
}

// Plain and streamed answers both end here, once all their bytes are handed to the socket. Either
// the connection closes, leaving any buffered request unread, or it becomes free for the next one.
void LoopbackHttpServer::answerSent(QTcpSocket* socket, bool closeConnection)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    it->busy = false;
    if (closeConnection) {
        it->closing = true;
        socket->disconnectFromHost();
        return;
    }
    // A request that arrived while the connection was busy brings no further readyRead, so it is
    // picked up here. The call is queued because this may run inside processBuffer()'s own loop.
    if (!it->buffer.isEmpty())
        QMetaObject::invokeMethod(
            this,
            [this, guarded = QPointer<QTcpSocket>(socket)] {
                if (guarded)
                    processBuffer(guarded);
            },
            Qt::QueuedConnection);
}

ScriptedResponse LoopbackHttpServer::answerFor(const RecordedRequest& request)
{
    // Newest first, so a test can override a general route by adding another later.
    for (qsizetype i = m_routes.size() - 1; i >= 0; --i) {
        // A copy: a handler may add or clear routes.
        const Route route = m_routes.at(i);
        if (route.matches(request))
            return route.answer(request);
    }
    return ScriptedResponse::text("Not Found", 404);
}

} // namespace tessarine::testing

#include "moc_LoopbackHttpServer.cpp"
