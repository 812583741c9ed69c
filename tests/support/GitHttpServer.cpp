/*
 * Bridges HTTP on a loopback socket to `git http-backend`. Bytes gather per socket in m_buffers
 * until parse finds a whole request; respond then checks the credentials, and runBackend turns the
 * request into environment variables and standard input, and the program's output into an HTTP
 * response. Each connection gets one answer and is then closed. runBackend blocks the server's
 * thread while it waits for git, so other connections are served only afterwards.
 */
#include "support/GitHttpServer.h"

#include "support/WaitUntil.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpSocket>

#include <optional>

namespace tessarine::testing {

namespace {

// A chunked body decoded; none while it is incomplete.
std::optional<QByteArray> dechunk(const QByteArray& data)
{
    // Each chunk is a size line in hex, the data and a CRLF. For "5\r\nhello\r\n0\r\n\r\n" the
    // first pass reads 5, moves `at` to 3, takes "hello" and moves on to 10; the second reads 0,
    // moves to 13, finds the closing CRLF there and returns "hello".
    QByteArray body;
    qsizetype at = 0;
    for (;;) {
        const qsizetype lineEnd = data.indexOf("\r\n", at);
        if (lineEnd < 0)
            return std::nullopt;
        bool ok = false;
        // Anything after a semicolon is a chunk extension and is dropped: "1a;x=y" gives 26.
        const qsizetype size = data.mid(at, lineEnd - at).split(';').first().trimmed().toLongLong(&ok, 16);
        // An empty body, unlike none, ends the wait: more bytes would not make this size readable.
        if (!ok)
            return QByteArray();
        at = lineEnd + 2;
        if (size == 0)
            return data.indexOf("\r\n", at) >= 0 ? std::optional<QByteArray>(body) : std::nullopt;
        // The 2 is the CRLF after the data, so a chunk that lacks just its line end still waits.
        if (data.size() < at + size + 2)
            return std::nullopt;
        body.append(data.mid(at, size));
        at += size + 2;
    }
}

QByteArray statusLine(int code)
{
    switch (code) {
    case 200:
        return "HTTP/1.1 200 OK";
    case 401:
        return "HTTP/1.1 401 Unauthorized";
    case 403:
        return "HTTP/1.1 403 Forbidden";
    case 404:
        return "HTTP/1.1 404 Not Found";
    default:
        return "HTTP/1.1 " + QByteArray::number(code) + " Status";
    }
}

} // namespace

// The expected header is built once and compared byte for byte: user "a" with password "b" gives
// "Basic YTpi".
GitHttpServer::GitHttpServer(QString root, const QByteArray& user, const QByteArray& password)
    : m_root(std::move(root)), m_user(user), m_expectedAuthorization("Basic " + (user + ':' + password).toBase64())
{
    connect(&m_server, &QTcpServer::newConnection, this, &GitHttpServer::acceptConnections);
}

bool GitHttpServer::listen()
{
    // Port 0 lets the system pick a free port, so urlOf gives a usable address only after this has
    // succeeded.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString GitHttpServer::urlOf(const QString& repositoryName) const
{
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_server.serverPort()).arg(repositoryName);
}

void GitHttpServer::acceptConnections()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The entry must go with the socket, or a later socket at the same address would start
            // with old bytes. deleteLater is used because the socket is still emitting this
            // signal.
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

std::optional<GitHttpServer::Request> GitHttpServer::parse(const QByteArray& buffer)
{
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return std::nullopt;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    // A malformed request line gives an empty request instead of none, so the client gets an
    // answer (401, as it has no credentials) and isn't left waiting.
    if (requestLine.size() < 2)
        return Request{};
    Request request;
    request.method = requestLine[0];
    const QByteArray target = requestLine[1];
    const qsizetype question = target.indexOf('?');
    request.path = question < 0 ? target : target.left(question);
    request.query = question < 0 ? QByteArray() : target.mid(question + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Header names ignore case in HTTP, so they are stored in lower case and must be looked up
        // that way. When a name repeats, the last value wins.
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    const QByteArray rest = buffer.mid(headEnd + 4);
    if (request.headers.value("transfer-encoding").toLower() == "chunked") {
        const std::optional<QByteArray> body = dechunk(rest);
        if (!body)
            return std::nullopt;
        request.body = *body;
    } else {
        // No length counts as 0, so a GET is whole as soon as its blank line has arrived.
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        if (rest.size() < length)
            return std::nullopt;
        request.body = rest.left(length);
    }
    return request;
}

void GitHttpServer::readRequest(QTcpSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer.append(socket->readAll());
    const std::optional<Request> request = parse(buffer);
    if (!request)
        return;
    // Done before the socket is closed: disconnecting can emit disconnected at once, and that
    // handler removes the entry `buffer` refers to.
    buffer.clear();
    socket->write(respond(*request));
    socket->flush();
    socket->disconnectFromHost();
}

QByteArray GitHttpServer::respond(const Request& request)
{
    const QByteArray authorization = request.headers.value("authorization");
    // Logged before the check, so refused requests count too. git usually tries without
    // credentials first and repeats after the 401, which leaves an empty entry before the filled
    // one.
    m_authorizations.append(authorization);
    if (authorization != m_expectedAuthorization) {
        return statusLine(401)
               + "\r\nWWW-Authenticate: Basic realm=\"git\"\r\nContent-Length: 0\r\n"
                 "Connection: close\r\n\r\n";
    }
    ++m_accepted;
    return runBackend(request);
}

QByteArray GitHttpServer::runBackend(const Request& request)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GIT_PROJECT_ROOT"), m_root);
    // Without this, http-backend serves only repositories that hold a git-daemon-export-ok file.
    environment.insert(QStringLiteral("GIT_HTTP_EXPORT_ALL"), QStringLiteral("1"));
    environment.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    environment.insert(QStringLiteral("REQUEST_METHOD"), QString::fromLatin1(request.method));
    environment.insert(QStringLiteral("PATH_INFO"), QString::fromUtf8(QByteArray::fromPercentEncoding(request.path)));
    environment.insert(QStringLiteral("QUERY_STRING"), QString::fromLatin1(request.query));
    environment.insert(QStringLiteral("CONTENT_TYPE"), QString::fromLatin1(request.headers.value("content-type")));
    // Taken from the decoded body, as a chunked request carries no length of its own.
    environment.insert(QStringLiteral("CONTENT_LENGTH"), QString::number(request.body.size()));
    // http-backend accepts pushes by default only when REMOTE_USER is set, so pushes depend on
    // this line.
    environment.insert(QStringLiteral("REMOTE_USER"), QString::fromLatin1(m_user));
    environment.insert(QStringLiteral("REMOTE_ADDR"), QStringLiteral("127.0.0.1"));
    environment.insert(QStringLiteral("GATEWAY_INTERFACE"), QStringLiteral("CGI/1.1"));
    // git may gzip a request body; the backend unpacks it only when told of the encoding here.
    if (request.headers.contains("content-encoding"))
        environment.insert(QStringLiteral("HTTP_CONTENT_ENCODING"),
                           QString::fromLatin1(request.headers.value("content-encoding")));
    if (request.headers.contains("git-protocol"))
        environment.insert(QStringLiteral("GIT_PROTOCOL"), QString::fromLatin1(request.headers.value("git-protocol")));

    QProcess backend;
    backend.setProcessEnvironment(environment);
    backend.start(QStringLiteral("git"), {QStringLiteral("http-backend")});
    if (!backend.waitForStarted(kEventBoundMs))
        return statusLine(500) + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    backend.write(request.body);
    // Closing the channel gives git the end of its input once the body is written; a program
    // reading to the end would otherwise hang.
    backend.closeWriteChannel();
    backend.waitForFinished(60000);
    const QByteArray output = backend.readAllStandardOutput();

    // CGI output: header lines, a blank line, the body.
    qsizetype split = output.indexOf("\r\n\r\n");
    qsizetype bodyStart = split + 4;
    if (split < 0) {
        split = output.indexOf("\n\n");
        bodyStart = split + 2;
    }
    if (split < 0)
        return statusLine(500) + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    // CGI sends a Status line only when the result isn't 200. "Status: 404 Not Found" becomes 404
    // for the status line and is left out of the headers passed on.
    int status = 200;
    QByteArray headers;
    for (const QByteArray& rawLine : output.left(split).split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.toLower().startsWith("status:"))
            status = line.mid(7).trimmed().split(' ').first().toInt();
        else if (!line.isEmpty())
            headers += line + "\r\n";
    }
    const QByteArray body = output.mid(bodyStart);
    return statusLine(status) + "\r\n" + headers + "Content-Length: " + QByteArray::number(body.size())
           + "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace tessarine::testing

#include "moc_GitHttpServer.cpp"
