#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

namespace tessarine::testing {

// Serves the files of one folder over HTTP/1.1 on 127.0.0.1, behind basic authentication: enough for
// git's dumb HTTP protocol to clone a bare repository that ran `git update-server-info`.
class BasicAuthFileServer : public QObject {
    Q_OBJECT

public:
    BasicAuthFileServer(QString root, const QByteArray& user, const QByteArray& password);

    bool listen();
    QString baseUrl() const;

    // The Authorization header of every request, empty when a request carried none.
    const QList<QByteArray>& authorizations() const { return m_authorizations; }
    int servedFileCount() const { return m_servedFiles; }

private:
    void acceptConnections();
    void readRequests(QTcpSocket* socket);
    QByteArray respond(const QByteArray& head);
    QByteArray fileResponse(const QByteArray& target);

    QTcpServer m_server;
    QString m_root;
    QByteArray m_expectedAuthorization;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<QByteArray> m_authorizations;
    int m_servedFiles = 0;
};

} // namespace tessarine::testing
