/*
 * Brings a web address up in a browser through its remote-debugging port on 127.0.0.1. The work is
 * a chain of asynchronous steps: list the tabs, then either activate the first page that shows one
 * of the hosts or open a new tab with the address. An activated tab is sent to the address over
 * its own WebSocket when the caller asks for that. Each step starts from the answer to the one
 * before, and a failed step ends the chain with done(false). The port is read once at the start
 * and carried along, so one run never mixes two ports.
 */
#include "platform/browser/BrowserTabs.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/net/HttpClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebSocket>

#include <memory>

namespace tessarine::platform {

namespace {

constexpr quint64 kNavigateAnswerBytes = 64 * 1024;

// The range is checked before the cast, which would otherwise wrap 65537 to port 1. Zero, the
// default of an unset setting, means no port.
std::optional<quint16> portFrom(qint64 value)
{
    if (value <= 0 || value > 65535)
        return std::nullopt;
    return static_cast<quint16>(value);
}

// The browser's page that shows one of `hosts`: its id as one path segment (none when it cannot be
// one) and its debugging socket. `found` is false when no page shows any of them.
struct ShownTab {
    bool found = false;
    std::optional<QString> id;
    QUrl socket;
};

// The first matching page in the browser's own order wins, whichever host it matches.
ShownTab tabShowing(const QJsonArray& tabs, const QStringList& hosts)
{
    for (const QJsonValue& value : tabs) {
        const QJsonObject tab = value.toObject();
        if (tab.value(QStringLiteral("type")).toString() != QStringLiteral("page"))
            continue;
        const QString address = tab.value(QStringLiteral("url")).toString();
        for (const QString& host : hosts) {
            // Every string contains the empty one, so an empty host would match any page.
            if (host.isEmpty() || !address.contains(host))
                continue;
            return {true, HttpClient::encodePathSegment(tab.value(QStringLiteral("id")).toString()),
                    QUrl(tab.value(QStringLiteral("webSocketDebuggerUrl")).toString())};
        }
    }
    return {};
}

} // namespace

BrowserTabs::BrowserTabs(HttpClient& http, PortSource port, QObject* parent)
    : QObject(parent), m_http(http), m_port(std::move(port))
{
}

std::optional<quint16> BrowserTabs::configuredPort()
{
    bool ok = false;
    const qint64 fromEnvironment = qEnvironmentVariableIntValue("TESSARINE_BROWSER_DEBUGGING_PORT", &ok);
    // A number in the environment decides alone, even one out of range: 0 there gives no port and
    // does not fall back to the setting.
    if (ok)
        return portFrom(fromEnvironment);
    return portFrom(UserDefaults::shared().integer(QString::fromLatin1(kPortKey), 0));
}

QUrl BrowserTabs::endpoint(quint16 port, const QString& path, const QString& query) const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port);
    url.setPath(path);
    // The query arrives percent-encoded already; strict mode takes it so, without the corrections
    // of the tolerant mode.
    if (!query.isEmpty())
        url.setQuery(query, QUrl::StrictMode);
    return url;
}

void BrowserTabs::focusOrOpen(const QUrl& url, const QStringList& hosts, bool navigateFound,
                              std::function<void(bool)> done)
{
    // Without a port or a valid address, `done` runs at once, inside this call.
    const auto current = port();
    if (!current || !url.isValid())
        return done(false);
    const quint16 p = *current;
    HttpRequest list(HttpMethod::Get, endpoint(p, QStringLiteral("/json/list")));
    list.timeout = m_timeout;
    list.maxResponseBytes = 4 * 1024 * 1024;
    // Callbacks that touch members test `self` first; the one for a new tab only calls `done` and
    // needs no test.
    QPointer<BrowserTabs> self(this);
    m_http.sendParsed(
        std::move(list),
        [hosts](const HttpResult& result) -> std::optional<ShownTab> {
            // No value means the list could not be had and ends in done(false); a value with
            // `found` false leads to a new tab instead.
            if (!result)
                return std::nullopt;
            return tabShowing(QJsonDocument::fromJson(result->body).array(), hosts);
        },
        [this, self, p, url, navigateFound, done](const std::optional<ShownTab>& shown) {
            if (!self || !shown)
                return done(false);
            if (shown->found) {
                // The tab is there but cannot be addressed, so this fails rather than open a
                // second one.
                if (!shown->id)
                    return done(false);
                HttpRequest activate(HttpMethod::Get, endpoint(p, QStringLiteral("/json/activate/") + *shown->id));
                activate.timeout = m_timeout;
                m_http.send(
                    std::move(activate),
                    [this, self, p, socket = shown->socket, url, navigateFound, done](const HttpResult& activated) {
                        if (!self || !activated)
                            return done(false);
                        // Bringing the tab to the front was all that was asked; its page stays as
                        // it is.
                        if (!navigateFound)
                            return done(true);
                        navigate(p, socket, url, done);
                    },
                    this);
                return;
            }
            // No tab shows the application: a new one with the address.
            const QString query = QString::fromLatin1(QUrl::toPercentEncoding(url.toString(QUrl::FullyEncoded)));
            // The address is the whole query, so it was encoded once more: a "%20" in it went in
            // as "%2520" and an "&" as "%26", and decoding once gives the address back.
            HttpRequest open(HttpMethod::Put, endpoint(p, QStringLiteral("/json/new"), query));
            open.timeout = m_timeout;
            m_http.send(
                std::move(open), [done](const HttpResult& opened) { done(opened.has_value()); }, this);
        },
        this);
}

// Sends one command once connected, then waits for the first of three endings: the answer with its
// id, a socket error or the timeout. A socket address without an explicit port is refused too, as
// its port() is -1.
void BrowserTabs::navigate(quint16 port, const QUrl& socketUrl, const QUrl& url, std::function<void(bool)> done)
{
    // The tab's socket must be the browser's own, on this machine and this port.
    if (socketUrl.scheme() != QStringLiteral("ws") || !HttpClient::isLoopbackHost(socketUrl.host())
        || socketUrl.port() != port)
        return done(false);
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // Only the small answer to the one command is read, on the main thread: anything larger ends the
    // connection rather than be decoded here.
    socket->setMaxAllowedIncomingMessageSize(kNavigateAnswerBytes);
    socket->setMaxAllowedIncomingFrameSize(kNavigateAnswerBytes);
    // Shared because `finish` is copied into three handlers, which must all see the same flag.
    auto finished = std::make_shared<bool>(false);
    auto finish = [socket, finished, done](bool ok) {
        if (*finished)
            return;
        *finished = true;
        // The flag is already set, so a signal raised by closing cannot run `done` twice. Deletion
        // is deferred because this can run inside one of the socket's own signals.
        socket->close();
        socket->deleteLater();
        done(ok);
    };
    const QByteArray command =
        QJsonDocument(
            QJsonObject{
                {QStringLiteral("id"), 1},
                {QStringLiteral("method"), QStringLiteral("Page.navigate")},
                {QStringLiteral("params"), QJsonObject{{QStringLiteral("url"), url.toString(QUrl::FullyEncoded)}}},
            })
            .toJson(QJsonDocument::Compact);
    connect(socket, &QWebSocket::connected, socket,
            [socket, command] { socket->sendTextMessage(QString::fromUtf8(command)); });
    connect(socket, &QWebSocket::textMessageReceived, socket, [finish](const QString& message) {
        // A message without an id reads as 0 and is passed over; the wait goes on.
        if (QJsonDocument::fromJson(message.toUtf8()).object().value(QStringLiteral("id")).toInt() == 1)
            finish(true);
    });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), socket, [finish] { finish(false); });
    // With the socket as context, the timer's call is dropped once the socket is deleted.
    QTimer::singleShot(m_timeout, socket, [finish] { finish(false); });
    // Opened last, when every handler is in place.
    socket->open(socketUrl);
}

} // namespace tessarine::platform

#include "moc_BrowserTabs.cpp"
