#pragma once

#include "platform/browser/BrowserAutomation.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <map>
#include <optional>

class QWebSocket;
class QTimer;

namespace tessarine::platform {

class Clock;
class HttpClient;

// The "chrome" browser through the DevTools protocol of a browser started with a remote-debugging port:
// `/json/version` and `/json/list` over HTTP, and one browser-level WebSocket carrying a flat session per
// tab. Only 127.0.0.1 is ever addressed, and a browser that names a socket on another host or port is
// refused, so nothing but the local browser the user started for this can be driven.
class DevToolsAutomation : public QObject, public BrowserAutomation {
    Q_OBJECT
public:
    struct Options {
        // The remote-debugging port, read at every call.
        std::function<int()> port;
        // The desktop entry id or window class of the application in front (empty when unknown).
        std::function<QString()> frontmostAppId;
        int runningCheckTimeoutMs = 300;
        int callTimeoutMs = 1500;
        // Longer page answers are refused as "error".
        qint64 maxAnswerBytes = 1024 * 1024;
        // After the port refused the connection (no browser listens), the running check answers "no"
        // without asking for this long: the video remote polls several times a second.
        int quietAfterRefusalMs = 5000;
        // Measures that span; the system clock when not set.
        const Clock* clock = nullptr;
    };

    DevToolsAutomation(HttpClient& http, Options options, QObject* parent = nullptr);
    ~DevToolsAutomation() override;

    static constexpr int kDefaultPort = 9222;
    // The preference holding the port.
    static QString portPreferenceKey() { return QStringLiteral("video.remoteDebuggingPort"); }
    // The one line that starts Chromium with the port and a profile of its own, never the user's
    // everyday profile (the port gives full control of the browser).
    static QString launchCommand(int port);

    QList<VideoBrowserKind> browserProbeOrder() const override;
    void isAppRunning(VideoBrowserKind browser, std::function<void(bool)> done) override;
    void runInFrontDocument(VideoBrowserKind browser, const QString& script, TextCallback done) override;
    void runInBrowserTab(VideoBrowserKind browser, const QString& script, const BrowserTabRef& tab,
                         TextCallback done) override;
    void locateFrontTab(VideoBrowserKind browser, std::function<void(std::optional<BrowserTabRef>)> done) override;
    void scanTabsForVideo(VideoBrowserKind browser, const QString& probeScript,
                          std::function<bool(const QString&)> isPayload,
                          std::function<void(std::optional<BrowserScanHit>)> done) override;
    void sendNextEpisodeKeystroke(VideoBrowserKind browser, const BrowserTabRef& tab,
                                  std::function<void(bool)> done) override;

    // Whether `socketUrl` (a browser's `webSocketDebuggerUrl`) is on loopback at exactly `port`.
    static bool isAcceptableSocketUrl(const QUrl& socketUrl, int port);

    // Bytes received over the socket and through HTTP since creation (for measurements).
    qint64 bytesReceived() const { return m_bytesReceived; }

private:
    using ResultCallback = std::function<void(std::optional<QJsonObject> result)>;
    struct Pending {
        ResultCallback done;
        QTimer* timer = nullptr;
        QString sessionId;
    };
    // What the main thread acts on of one message from the browser, read on a worker.
    struct Message {
        bool usable = false;
        QString method;
        // Of a tab's end: which tab and session ended.
        QString targetId;
        QString sessionId;
        std::optional<int> id;
        bool failed = false;
        QJsonObject result;
    };
    static Message readMessage(const QString& text);

    QUrl endpoint(const QString& path) const;
    void connectBrowser(std::function<void(bool)> done);
    void call(const QString& method, const QJsonObject& params, const QString& sessionId, ResultCallback done);
    void onMessage(const QString& text);
    void act(const Message& message);
    void failAll();
    void pageTargets(std::function<void(std::optional<QStringList>)> done);
    void sessionFor(const QString& targetId, std::function<void(std::optional<QString>)> done);
    void evaluate(const QString& targetId, const QString& script, TextCallback done);
    void windowFor(const QString& targetId, std::function<void(std::optional<int>)> done);

    HttpClient& m_http;
    Options m_options;
    QPointer<QWebSocket> m_socket;
    QUrl m_socketUrl;
    // When the port last refused the connection; unset while something answers on it.
    std::optional<qint64> m_refusedAtMs;
    bool m_connected = false;
    QList<std::function<void(bool)>> m_waitingForSocket;
    QHash<int, Pending> m_pending;
    QHash<QString, QString> m_sessions; // target id -> session id
    int m_nextId = 1;
    // Messages are read on workers, where their reads may end out of order; they are acted on in the
    // order the browser sent them: by number, each once the ones before it have been.
    quint64 m_messagesReceived = 0;
    quint64 m_nextToAct = 0;
    std::map<quint64, Message> m_read;
    qint64 m_bytesReceived = 0;
};

} // namespace tessarine::platform
