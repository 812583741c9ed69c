// HttpClient's transport over the toolkit's network access manager. Built as a library of its own that
// nothing links: HttpClient loads it with the first request.
#include "platform/net/HttpTransport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QSslSocket>

namespace tessarine::platform {

namespace {

class NetworkExchange final : public QObject, public HttpExchange {
public:
    NetworkExchange(QNetworkReply* reply, Events events) : m_reply(reply), m_events(std::move(events))
    {
        connect(reply, &QNetworkReply::redirected, this, [this](const QUrl& target) {
            if (m_events.redirected)
                m_events.redirected(target);
        });
        connect(reply, &QNetworkReply::readyRead, this, [this] {
            if (m_events.readyRead)
                m_events.readyRead();
        });
        connect(reply, &QNetworkReply::finished, this, [this] {
            if (m_events.finished)
                m_events.finished();
        });
    }

    ~NetworkExchange() override { release(); }

    QUrl url() const override { return m_reply ? m_reply->url() : m_ended.url; }

    std::optional<int> status() const override
    {
        if (!m_reply)
            return m_ended.status;
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return std::nullopt;
        return status.toInt();
    }

    HttpHeaders headers() const override
    {
        if (!m_reply)
            return m_ended.headers;
        HttpHeaders headers;
        for (const auto& pair : m_reply->rawHeaderPairs())
            headers.append({pair.first, pair.second});
        return headers;
    }

    QByteArray readAll() override
    {
        if (!m_reply)
            return {};
        // Asking for exactly what waits lets the toolkit hand over the piece it was given rather than
        // copy it into fresh memory on this thread (megabytes of page faults for a large answer).
        return m_reply->read(m_reply->bytesAvailable());
    }
    bool failed() const override { return m_ended.broken || (m_reply && m_reply->error() != QNetworkReply::NoError); }
    QString errorString() const override { return m_reply ? m_reply->errorString() : m_ended.errorString; }

    // The reply is let go rather than aborted: abort() records a cancellation as the reply's error, and
    // an error the toolkit had already queued for it (a 401 it read to the end, say) then arrives as a
    // second one, which the toolkit reports as an internal fault. A reply being deleted stops its
    // transfer and hears nothing more. What the caller may still ask of the exchange is kept.
    void abort() override
    {
        if (!m_reply)
            return;
        m_ended = Ended{url(), status(), headers(), true, QStringLiteral("Operation canceled")};
        release();
        if (m_events.finished)
            m_events.finished();
    }

    void allowRedirect() override
    {
        if (m_reply)
            emit m_reply->redirectAllowed();
    }

    // The reply is let go at once, so no event follows; this object only goes later, as the caller may
    // be inside one of its events.
    void dispose() override
    {
        release();
        deleteLater();
    }

private:
    // What the exchange answers once its reply is gone.
    struct Ended {
        QUrl url;
        std::optional<int> status;
        HttpHeaders headers;
        bool broken = false;
        QString errorString;
    };

    void release()
    {
        if (!m_reply)
            return;
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        // Deleting the reply ends its transfer; it is not aborted first (see abort()).
        reply->deleteLater();
    }

    QPointer<QNetworkReply> m_reply;
    Events m_events;
    Ended m_ended;
};

class NetworkTransport final : public HttpTransport {
public:
    HttpExchangeHandle start(HttpMethod method, const QUrl& target, const HttpHeaders& headers, const QByteArray& body,
                             qint64 readBufferBytes, HttpExchange::Events events) override
    {
        QNetworkRequest request(target);
        for (const auto& [name, value] : headers)
            request.setRawHeader(name, value);
        // Each hop is judged by the caller, so credentials never leave the origin they were meant for.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);

        QNetworkReply* reply = nullptr;
        switch (method) {
        case HttpMethod::Get:
            reply = body.isEmpty() ? m_manager.get(request) : m_manager.sendCustomRequest(request, "GET", body);
            break;
        case HttpMethod::Head:
            reply = m_manager.head(request);
            break;
        // A custom request sends the body as given: post() and put() would invent a form content type.
        case HttpMethod::Post:
            reply = m_manager.sendCustomRequest(request, "POST", body);
            break;
        case HttpMethod::Put:
            reply = m_manager.sendCustomRequest(request, "PUT", body);
            break;
        case HttpMethod::Delete:
            reply = body.isEmpty() ? m_manager.deleteResource(request)
                                   : m_manager.sendCustomRequest(request, "DELETE", body);
            break;
        case HttpMethod::Patch:
            reply = m_manager.sendCustomRequest(request, "PATCH", body);
            break;
        }
        // The toolkit stops reading from the socket while this much waits unread.
        reply->setReadBufferSize(readBufferBytes);
        return HttpExchangeHandle(new NetworkExchange(reply, std::move(events)));
    }

private:
    QNetworkAccessManager m_manager;
};

} // namespace

} // namespace tessarine::platform

extern "C" Q_DECL_EXPORT tessarine::platform::HttpTransport* tessarine_http_transport()
{
    return new tessarine::platform::NetworkTransport;
}

extern "C" Q_DECL_EXPORT void tessarine_http_prepare()
{
    // Loads the TLS plug-in and the TLS libraries behind it; the toolkit's TLS statics are reentrant.
    (void)QSslSocket::supportsSsl();
}
