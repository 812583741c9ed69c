/*
 * Answers HTTP requests for the files of one folder, and only when they carry the expected basic
 * credentials. Every connection gets its own buffer, where incoming bytes collect until a request
 * head is complete; the head is then checked, recorded and answered on the same socket. All of
 * this runs from socket signals, so the owner's thread needs a running event loop.
 */
#include "askpass/BasicAuthFileServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpSocket>
#include <QUrl>

namespace tessarine::testing {

namespace {

// extraHeaders is either empty or whole lines ending in CRLF. The length lets a client keep the
// connection open and still tell where this body ends.
QByteArray response(const QByteArray& status, const QByteArray& extraHeaders, const QByteArray& body)
{
    return "HTTP/1.1 " + status + "\r\n" + extraHeaders + "Content-Length: " + QByteArray::number(body.size())
           + "\r\n\r\n" + body;
}

} // namespace

BasicAuthFileServer::BasicAuthFileServer(QString root, const QByteArray& user, const QByteArray& password)
    : m_root(QDir(root).canonicalPath()), m_expectedAuthorization("Basic " + (user + ':' + password).toBase64())
{
    connect(&m_server, &QTcpServer::newConnection, this, &BasicAuthFileServer::acceptConnections);
}

bool BasicAuthFileServer::listen()
{
    // Port 0 makes the system pick a free one, so baseUrl() is meaningful only after this
    // succeeds.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString BasicAuthFileServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

void BasicAuthFileServer::acceptConnections()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // Left as children of m_server, open sockets would be deleted with it, after m_buffers,
        // and their disconnected handler would touch the dead hash.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequests(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void BasicAuthFileServer::readRequests(QTcpSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    // git's dumb protocol only sends GETs without a body, so a request ends at its blank line.
    for (qsizetype end = buffer.indexOf("\r\n\r\n"); end >= 0; end = buffer.indexOf("\r\n\r\n")) {
        const QByteArray head = buffer.left(end);
        buffer.remove(0, end + 4);
        socket->write(respond(head));
    }
}

QByteArray BasicAuthFileServer::respond(const QByteArray& head)
{
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    QByteArray authorization;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "authorization")
            authorization = line.mid(colon + 1).trimmed();
    }
    // Recorded before the check, so a refused first try without credentials shows up as an empty
    // entry.
    m_authorizations.append(authorization);

    if (authorization != m_expectedAuthorization)
        return response("401 Unauthorized", "WWW-Authenticate: Basic realm=\"askpass-test\"\r\n", "denied\n");
    if (requestLine.size() != 3 || requestLine[0] != "GET")
        return response("405 Method Not Allowed", {}, {});
    return fileResponse(requestLine[1]);
}

QByteArray BasicAuthFileServer::fileResponse(const QByteArray& target)
{
    // The query is cut off before decoding, so "/r/info/refs?service=x" becomes "/r/info/refs"
    // while an encoded %3F stays in the name.
    const QString path =
        QUrl::fromPercentEncoding(target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')));
    // Cleaning after decoding resolves "..": with root "/srv/a", "/../b" becomes "/srv/b" and
    // misses the prefix "/srv/a/" tested below.
    const QString local = QDir::cleanPath(m_root + QLatin1Char('/') + path);
    const QFileInfo info(local);
    // Nothing outside the served folder, however the path is spelled.
    if (!local.startsWith(m_root + QLatin1Char('/')) || !info.isFile())
        return response("404 Not Found", {}, {});
    QFile file(local);
    if (!file.open(QIODevice::ReadOnly))
        return response("404 Not Found", {}, {});
    ++m_servedFiles;
    const QByteArray type = path.endsWith(QLatin1String("/info/refs")) ? "text/plain" : "application/octet-stream";
    return response("200 OK", "Content-Type: " + type + "\r\n", file.readAll());
}

} // namespace tessarine::testing

#include "moc_BasicAuthFileServer.cpp"
