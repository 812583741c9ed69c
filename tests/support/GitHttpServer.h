#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

namespace tessarine::testing {

// git's smart HTTP protocol on 127.0.0.1: every request that carries the right basic credentials is
// handed to `git http-backend` (as CGI) for the bare repositories under `root`, so clones, fetches,
// pulls and pushes work for real; any other request gets 401 with a challenge. Runs in the test's event
// loop, so git has to run in another process or thread.
class GitHttpServer : public QObject {
    Q_OBJECT

public:
    GitHttpServer(QString root, const QByteArray& user, const QByteArray& password);

    bool listen();
    // "http://127.0.0.1:<port>/<name>" for a repository folder under the root.
    QString urlOf(const QString& repositoryName) const;

    // The Authorization header of every request, empty when a request carried none.
    const QList<QByteArray>& authorizations() const { return m_authorizations; }
    // How many requests were let through to git.
    int acceptedCount() const { return m_accepted; }

private:
    struct Request {
        QByteArray method;
        QByteArray path;
        QByteArray query;
        QHash<QByteArray, QByteArray> headers;
        QByteArray body;
    };

    void acceptConnections();
    void readRequest(QTcpSocket* socket);
    // A whole request when the buffer holds one; none while more bytes are due.
    static std::optional<Request> parse(const QByteArray& buffer);
    QByteArray respond(const Request& request);
    QByteArray runBackend(const Request& request);

    QTcpServer m_server;
    QString m_root;
    QByteArray m_user;
    QByteArray m_expectedAuthorization;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<QByteArray> m_authorizations;
    int m_accepted = 0;
};

} // namespace tessarine::testing
