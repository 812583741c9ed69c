/*
 * Drives tabs of a Chromium browser over its local debugging port. HTTP requests check that a
 * browser answers and list its pages; commands travel as numbered JSON messages over one
 * WebSocket, which opens when a command first needs it. isAppRunning must accept the browser's
 * socket address before a command can connect. Commands go through call, which parks each callback
 * in m_pending until an answer, a timeout, the tab's end or a lost connection settles it. Incoming
 * text is decoded on workers and then acted on in arrival order. Tab commands first obtain a
 * session, cached per target in m_sessions.
 */
#include "platform/browser/DevToolsAutomation.h"

#include "platform/clock/Clock.h"
#include "platform/net/HttpClient.h"
#include "platform/work/WorkerPool.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSet>
#include <QTimer>
#include <QWebSocket>

#include <memory>
#include <vector>

namespace tessarine::platform {

// With QtInfoMsg as the threshold, debug output in this category stays off unless logging rules
// enable it, while the port's state changes below are logged.
Q_LOGGING_CATEGORY(lcBrowser, "tessarine.video", QtInfoMsg)

namespace {

constexpr auto kLoopback = "127.0.0.1";

// Tells text that is not JSON (nullopt) from a document that parsed. Callers still have to check
// whether they got an object or an array.
std::optional<QJsonDocument> parseJson(const QByteArray& body)
{
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return doc;
}

// The answer of Runtime.evaluate in the page-script convention.
QString answerText(const QJsonObject& result, qint64 maxBytes)
{
    // A script that throws still gets a successful protocol reply, with the exception described
    // inside the result. It has to be looked for here, because the call itself did not fail.
    if (result.contains(QLatin1String("exceptionDetails")))
        return QStringLiteral("error");
    const QJsonObject value = result.value(QLatin1String("result")).toObject();
    if (value.value(QLatin1String("type")).toString() == QLatin1String("string")) {
        const QString text = value.value(QLatin1String("value")).toString();
        if (text.size() > maxBytes)
            return QStringLiteral("error");
        return text;
    }
    // A script without a value still reached its page.
    return QStringLiteral("missing value");
}

} // namespace

// Makes no contact with the browser. The HTTP client is kept by reference and must outlive this
// object.
DevToolsAutomation::DevToolsAutomation(HttpClient& http, Options options, QObject* parent)
    : QObject(parent), m_http(http), m_options(std::move(options))
{
}

// Closes the socket without settling outstanding work: callbacks still parked in m_pending or
// m_waitingForSocket are destroyed uncalled.
DevToolsAutomation::~DevToolsAutomation()
{
    if (m_socket) {
        // The handlers come off first, because abort can emit disconnected, and the drop handler
        // would then run callbacks in the middle of destruction.
        m_socket->disconnect(this);
        m_socket->abort();
        delete m_socket;
    }
}

QString DevToolsAutomation::launchCommand(int port)
{
    // $HOME is left for a shell to expand, so this text has to be run through a shell and not
    // passed as a plain argument list.
    return QStringLiteral(
               "chromium --remote-debugging-port=%1 --user-data-dir=\"$HOME/.config/tessarine-video-browser\"")
        .arg(port);
}

// Checks the scheme, credentials, port and host of the address the browser reports, before
// anything connects to it.
bool DevToolsAutomation::isAcceptableSocketUrl(const QUrl& socketUrl, int port)
{
    if (!socketUrl.isValid() || socketUrl.scheme() != QLatin1String("ws") || !socketUrl.userInfo().isEmpty())
        return false;
    // QUrl gives -1 for an address without an explicit port, so such an address is refused too.
    // With port 9222, an address naming 9223 fails here even on loopback.
    if (socketUrl.port() != port)
        return false;
    const QString host = socketUrl.host();
    if (host == QLatin1String("localhost"))
        return true;
    // QHostAddress parses literal addresses and does no name lookup. A host name other than
    // localhost therefore becomes a null address and is refused.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QUrl DevToolsAutomation::endpoint(const QString& path) const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QString::fromLatin1(kLoopback));
    // The port function is read for each request, so a changed setting applies to the next one.
    // The default stands in for a missing function, not for a value the function returns.
    url.setPort(m_options.port ? m_options.port() : kDefaultPort);
    url.setPath(path);
    return url;
}

QList<VideoBrowserKind> DevToolsAutomation::browserProbeOrder() const
{
    const QString front = m_options.frontmostAppId ? m_options.frontmostAppId().toLower() : QString();
    // The partial word matches both "chrome" and "chromium" in an id such as
    // "org.chromium.Chromium". An unknown application in front gives the other order.
    if (front.contains(QLatin1String("chrom")))
        return {VideoBrowserKind::chrome, VideoBrowserKind::safari};
    return {VideoBrowserKind::safari, VideoBrowserKind::chrome};
}

// Asks the browser for its version document and takes the socket address from it. Besides
// answering the question, success prepares m_socketUrl for connectBrowser. The callback may run
// before this method returns, as it does for another browser kind or during the quiet span.
void DevToolsAutomation::isAppRunning(VideoBrowserKind browser, std::function<void(bool)> done)
{
    if (browser != VideoBrowserKind::chrome) {
        done(false);
        return;
    }
    const Clock& clock = m_options.clock ? *m_options.clock : Clock::system();
    // With a refusal at 10000 ms and the default span of 5000, calls up to 14999 answer false
    // without a request, and the call at 15000 asks again. A new refusal then starts a new span.
    if (m_refusedAtMs && clock.monotonicMs() - *m_refusedAtMs < m_options.quietAfterRefusalMs) {
        done(false);
        return;
    }
    HttpRequest request(HttpMethod::Get, endpoint(QStringLiteral("/json/version")));
    request.timeout = std::chrono::milliseconds(m_options.runningCheckTimeoutMs);
    request.maxResponseBytes = 64 * 1024;
    request.quietFailure = true;
    const int port = m_options.port ? m_options.port() : kDefaultPort;
    // The clock is captured by reference, so one supplied in the options must live until the
    // answer arrives.
    m_http.send(
        std::move(request),
        [this, port, done, &clock](const HttpResult& result) {
            // Other kinds of HTTP failure still answer false below, but they do not start the
            // quiet span.
            const bool refused = !result && result.error().kind == HttpError::Kind::network;
            // Logging depends on the previous state, so repeated polling writes one line when the
            // port stops answering and one when it answers again. That is why m_refusedAtMs is
            // updated after these tests.
            if (refused && !m_refusedAtMs)
                qCInfo(lcBrowser, "No browser answers on debugging port %d: %s", port,
                       qUtf8Printable(result.error().message));
            else if (!refused && m_refusedAtMs)
                qCInfo(lcBrowser, "Something answers on debugging port %d again", port);
            m_refusedAtMs = refused ? std::optional(clock.monotonicMs()) : std::nullopt;
            if (!result) {
                done(false);
                return;
            }
            m_bytesReceived += result->body.size();
            const auto doc = parseJson(result->body);
            // A body that does not parse or lacks the field leaves an invalid address, which the
            // check below refuses.
            const QUrl socketUrl(doc ? doc->object().value(QLatin1String("webSocketDebuggerUrl")).toString()
                                     : QString());
            if (!isAcceptableSocketUrl(socketUrl, port)) {
                qCWarning(lcBrowser) << "refusing the browser's debugger address" << socketUrl.toDisplayString();
                done(false);
                return;
            }
            if (m_socketUrl != socketUrl && m_socket) {
                // Another browser now answers on the port.
                m_socket->disconnect(this);
                m_socket->abort();
                m_socket->deleteLater();
                m_socket = nullptr;
                m_connected = false;
                failAll();
            }
            // This is the one place that supplies the address for connectBrowser. The address
            // outlives a lost connection, so a later call can reconnect without another version
            // request.
            m_socketUrl = socketUrl;
            done(true);
        },
        this);
}

// Calls back at once when the socket is ready or no address is known. Otherwise the callback waits
// for the connection attempt to succeed, fail or time out.
void DevToolsAutomation::connectBrowser(std::function<void(bool)> done)
{
    if (m_socket && m_connected) {
        done(true);
        return;
    }
    if (!m_socketUrl.isValid()) {
        done(false);
        return;
    }
    // Queued before the socket test, so callers arriving during an attempt share it and do not
    // open a second socket.
    m_waitingForSocket.append(std::move(done));
    if (m_socket)
        return;
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // The extra 64 KiB leaves room for the JSON around a page's answer: the default limit of
    // 1048576 bytes gives a cap of 1114112.
    socket->setMaxAllowedIncomingMessageSize(quint64(m_options.maxAnswerBytes) + 64 * 1024);
    socket->setMaxAllowedIncomingFrameSize(quint64(m_options.maxAnswerBytes) + 64 * 1024);
    m_socket = socket;
    connect(socket, &QWebSocket::connected, this, [this, socket] {
        // A signal from a socket that has since been replaced must not change the state of the
        // current one.
        if (socket != m_socket)
            return;
        m_connected = true;
        // The list is emptied before the callbacks run, since they may come back into
        // connectBrowser and must not alter a list being walked.
        const auto waiting = std::exchange(m_waitingForSocket, {});
        for (const auto& callback : waiting)
            callback(true);
    });
    // However the connection ends or fails, every call waiting on it gets its answer.
    auto drop = [this, socket] {
        // An error and a disconnect can both be reported for one failure. The first clears
        // m_socket, so the second stops here.
        if (socket != m_socket)
            return;
        // The state is reset before failAll, so a callback that starts a new call opens a fresh
        // socket and does not use the dead one. Sessions go too, as they belong to the ended
        // connection.
        m_socket = nullptr;
        m_connected = false;
        m_sessions.clear();
        socket->disconnect(this);
        socket->abort();
        // Deletion is deferred because this code can be running inside one of the socket's own
        // signals.
        socket->deleteLater();
        failAll();
    };
    connect(socket, &QWebSocket::disconnected, this, drop);
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, drop);
    connect(socket, &QWebSocket::textMessageReceived, this, &DevToolsAutomation::onMessage);
    // The connection attempt is bounded like any call.
    QTimer::singleShot(m_options.callTimeoutMs, socket, [socket, drop] {
        // The socket is the timer's context, so deleting it cancels the check. If the connection
        // succeeded in time, this does nothing.
        if (socket->state() != QAbstractSocket::ConnectedState)
            drop();
    });
    // Opened last, when the handlers for success, failure and messages are all in place.
    socket->open(m_socketUrl);
}

// Settles everything outstanding with a failure: first the callers waiting for a connection, then
// the commands already sent.
void DevToolsAutomation::failAll()
{
    const auto waiting = std::exchange(m_waitingForSocket, {});
    for (const auto& callback : waiting)
        callback(false);
    // Moved out first, so a command issued from one of these callbacks lands in the new table and
    // is not failed by this pass.
    const auto pending = std::exchange(m_pending, {});
    for (const auto& entry : pending) {
        delete entry.timer;
        entry.done(std::nullopt);
    }
}

// Sends one command and matches its answer by id. The callback gets the result object, or nullopt
// for a failed connection, an error reply, a timeout or the end of the tab. An empty session id
// addresses the browser itself and not a tab.
void DevToolsAutomation::call(const QString& method, const QJsonObject& params, const QString& sessionId,
                              ResultCallback done)
{
    connectBrowser([this, method, params, sessionId, done](bool ok) {
        // The socket is tested again because an earlier callback in the same waiting list may have
        // caused it to be dropped.
        if (!ok || !m_socket) {
            done(std::nullopt);
            return;
        }
        const int id = m_nextId++;
        QJsonObject message{{QStringLiteral("id"), id},
                            {QStringLiteral("method"), method},
                            {QStringLiteral("params"), params}};
        if (!sessionId.isEmpty())
            message.insert(QStringLiteral("sessionId"), sessionId);
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, id] {
            // Taking the entry out makes a late answer find nothing, so the callback cannot run
            // twice.
            auto entry = m_pending.take(id);
            if (entry.timer) {
                // The timer is emitting its own signal here, so it is deleted later and not on the
                // spot.
                entry.timer->deleteLater();
                entry.done(std::nullopt);
            }
        });
        // Registered before sending, so the answer has an entry to find. The time limit starts
        // only now: with the defaults, a call that must first connect can take nearly 1500 ms for
        // that and 1500 ms more for its answer.
        m_pending.insert(id, {done, timer, sessionId});
        timer->start(m_options.callTimeoutMs);
        m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    });
}

// Runs on a worker and touches no member of the object. Anything other than a JSON object comes
// back with usable unset.
DevToolsAutomation::Message DevToolsAutomation::readMessage(const QString& text)
{
    Message read;
    const auto doc = parseJson(text.toUtf8());
    if (!doc || !doc->isObject())
        return read;
    const QJsonObject message = doc->object();
    read.usable = true;
    read.method = message.value(QLatin1String("method")).toString();
    // Of the browser's events, these two are the ones acted on, so their parameters are extracted
    // here. Other events keep just their method name and have no id.
    if (read.method == QLatin1String("Target.detachedFromTarget")
        || read.method == QLatin1String("Target.targetDestroyed")) {
        const QJsonObject params = message.value(QLatin1String("params")).toObject();
        read.targetId = params.value(QLatin1String("targetId")).toString();
        read.sessionId = params.value(QLatin1String("sessionId")).toString();
        return read;
    }
    if (message.contains(QLatin1String("id")))
        read.id = message.value(QLatin1String("id")).toInt();
    read.failed = message.contains(QLatin1String("error"));
    if (!read.failed)
        read.result = message.value(QLatin1String("result")).toObject();
    return read;
}

// Numbers each message on arrival, then restores that order after the parallel decoding.
void DevToolsAutomation::onMessage(const QString& text)
{
    m_bytesReceived += text.size();
    // A page's answer may be as large as the socket's cap: it is decoded away from the main thread.
    const quint64 number = m_messagesReceived++;
    runInBackground(
        this, [text] { return readMessage(text); },
        [this, number](Message message) {
            m_read.emplace(number, std::move(message));
            // If message 1 is decoded before message 0, it waits in m_read. When 0 arrives, the
            // loop acts on 0 and then 1, leaving m_nextToAct at 2.
            for (auto next = m_read.find(m_nextToAct); next != m_read.end(); next = m_read.find(m_nextToAct)) {
                const Message ready = std::move(next->second);
                m_read.erase(next);
                ++m_nextToAct;
                act(ready);
            }
        });
}

void DevToolsAutomation::act(const Message& message)
{
    // Unusable messages are dropped here and not before numbering, because a missing number would
    // hold back every later message.
    if (!message.usable)
        return;
    const QString& method = message.method;
    if (method == QLatin1String("Target.detachedFromTarget") || method == QLatin1String("Target.targetDestroyed")) {
        const QString& targetId = message.targetId;
        const QString& sessionId = message.sessionId;
        QStringList ended;
        for (auto it = m_sessions.begin(); it != m_sessions.end();) {
            // Either id is enough for a match, so an event that names just the target still finds
            // its session.
            if (it.key() == targetId || it.value() == sessionId) {
                ended.append(it.value());
                it = m_sessions.erase(it);
            } else {
                ++it;
            }
        }
        // The session may already be gone from m_sessions, as after a failed evaluate, while other
        // calls sent on it are still pending.
        if (!sessionId.isEmpty() && !ended.contains(sessionId))
            ended.append(sessionId);
        // A call the tab had not answered before it closed is never answered: it fails now rather than
        // at its time out.
        std::vector<Pending> unanswered;
        for (auto it = m_pending.begin(); it != m_pending.end();) {
            // Calls without a session belong to the browser and survive a tab's end.
            if (!it->sessionId.isEmpty() && ended.contains(it->sessionId)) {
                unanswered.push_back(std::move(*it));
                it = m_pending.erase(it);
            } else {
                ++it;
            }
        }
        // The callbacks run after the walk over m_pending, since they may issue new calls that
        // insert into it.
        for (const auto& entry : unanswered) {
            delete entry.timer;
            entry.done(std::nullopt);
        }
        return;
    }
    if (!message.id)
        return;
    auto entry = m_pending.take(*message.id);
    // A default entry has no timer, which means the id was already settled, for example by its
    // timeout.
    if (!entry.timer)
        return;
    delete entry.timer;
    if (message.failed)
        entry.done(std::nullopt);
    else
        entry.done(message.result);
}

// Lists the ids of open pages over HTTP, without needing the socket. A failure gives nullopt and a
// browser with no pages an empty list; the callers here treat both alike.
void DevToolsAutomation::pageTargets(std::function<void(std::optional<QStringList>)> done)
{
    HttpRequest request(HttpMethod::Get, endpoint(QStringLiteral("/json/list")));
    request.timeout = std::chrono::milliseconds(m_options.callTimeoutMs);
    request.maxResponseBytes = 4 * 1024 * 1024;
    m_http.sendParsed(
        std::move(request),
        [](const HttpResult& result) -> std::pair<qint64, std::optional<QStringList>> {
            if (!result)
                return {0, std::nullopt};
            const qint64 size = result->body.size();
            const auto doc = parseJson(result->body);
            if (!doc || !doc->isArray())
                return {size, std::nullopt};
            // The list comes most recently active first, so the first page is the tab in front.
            QStringList ids;
            for (const auto& value : doc->array()) {
                const QJsonObject target = value.toObject();
                if (target.value(QLatin1String("type")).toString() == QLatin1String("page"))
                    ids.append(target.value(QLatin1String("id")).toString());
            }
            // The size travels with the ids so that the byte counter is updated in the final
            // callback and not during parsing.
            return {size, ids};
        },
        [this, done](const std::pair<qint64, std::optional<QStringList>>& read) {
            m_bytesReceived += read.first;
            done(read.second);
        },
        this);
}

// Gives the cached session of a tab, or attaches to the tab and caches the new one. Failures are
// not cached, so the next request tries again.
void DevToolsAutomation::sessionFor(const QString& targetId, std::function<void(std::optional<QString>)> done)
{
    if (targetId.isEmpty()) {
        done(std::nullopt);
        return;
    }
    if (const auto it = m_sessions.constFind(targetId); it != m_sessions.cend()) {
        done(*it);
        return;
    }
    // With flatten set, the tab's messages share the browser's socket and are told apart by their
    // session id, which is what call and act rely on.
    call(QStringLiteral("Target.attachToTarget"),
         {{QStringLiteral("targetId"), targetId}, {QStringLiteral("flatten"), true}}, QString(),
         [this, targetId, done](std::optional<QJsonObject> result) {
             const QString session = result ? result->value(QLatin1String("sessionId")).toString() : QString();
             if (session.isEmpty()) {
                 done(std::nullopt);
                 return;
             }
             m_sessions.insert(targetId, session);
             done(session);
         });
}

// Runs a script in one tab and always ends in text: the script's string, "missing value" for
// another kind of result, or "error".
void DevToolsAutomation::evaluate(const QString& targetId, const QString& script, TextCallback done)
{
    sessionFor(targetId, [this, targetId, script, done](std::optional<QString> session) {
        if (!session) {
            done(QStringLiteral("error"));
            return;
        }
        // returnByValue makes the reply carry the value itself, which answerText reads, and not a
        // handle to an object in the page.
        call(QStringLiteral("Runtime.evaluate"),
             {{QStringLiteral("expression"), script},
              {QStringLiteral("returnByValue"), true},
              {QStringLiteral("userGesture"), true}},
             *session, [this, targetId, done](std::optional<QJsonObject> result) {
                 if (!result) {
                     // The session may be stale (tab closed or navigated away); attach afresh next time.
                     m_sessions.remove(targetId);
                     done(QStringLiteral("error"));
                     return;
                 }
                 done(answerText(*result, m_options.maxAnswerBytes));
             });
    });
}

void DevToolsAutomation::windowFor(const QString& targetId, std::function<void(std::optional<int>)> done)
{
    call(QStringLiteral("Browser.getWindowForTarget"), {{QStringLiteral("targetId"), targetId}}, QString(),
         [done](std::optional<QJsonObject> result) {
             if (!result || !result->contains(QLatin1String("windowId"))) {
                 done(std::nullopt);
                 return;
             }
             done(result->value(QLatin1String("windowId")).toInt());
         });
}

void DevToolsAutomation::runInFrontDocument(VideoBrowserKind browser, const QString& script, TextCallback done)
{
    if (browser != VideoBrowserKind::chrome) {
        // nullopt means this class does not serve that browser, unlike "error", which means the
        // attempt failed.
        done(std::nullopt);
        return;
    }
    pageTargets([this, script, done](std::optional<QStringList> pages) {
        if (!pages || pages->isEmpty()) {
            done(QStringLiteral("error"));
            return;
        }
        evaluate(pages->first(), script, done);
    });
}

void DevToolsAutomation::runInBrowserTab(VideoBrowserKind browser, const QString& script, const BrowserTabRef& tab,
                                         TextCallback done)
{
    if (browser != VideoBrowserKind::chrome) {
        done(std::nullopt);
        return;
    }
    // The target id alone identifies the tab; its window id is not used here.
    evaluate(tab.targetId, script, done);
}

void DevToolsAutomation::locateFrontTab(VideoBrowserKind browser,
                                        std::function<void(std::optional<BrowserTabRef>)> done)
{
    if (browser != VideoBrowserKind::chrome) {
        done(std::nullopt);
        return;
    }
    // Two steps: the first listed page is taken as the front tab, then its window is looked up. If
    // either fails, there is no tab to report.
    pageTargets([this, done](std::optional<QStringList> pages) {
        if (!pages || pages->isEmpty()) {
            done(std::nullopt);
            return;
        }
        const QString front = pages->first();
        windowFor(front, [front, done](std::optional<int> window) {
            if (!window) {
                done(std::nullopt);
                return;
            }
            done(BrowserTabRef{*window, front});
        });
    });
}

// Probes tabs one at a time and stops at the first answer that isPayload accepts. The windows of
// all pages are looked up before the first probe, since the order depends on how many tabs each
// window has.
void DevToolsAutomation::scanTabsForVideo(VideoBrowserKind browser, const QString& probeScript,
                                          std::function<bool(const QString&)> isPayload,
                                          std::function<void(std::optional<BrowserScanHit>)> done)
{
    if (browser != VideoBrowserKind::chrome) {
        done(std::nullopt);
        return;
    }
    pageTargets([this, probeScript, isPayload, done](std::optional<QStringList> pages) {
        if (!pages || pages->isEmpty()) {
            done(std::nullopt);
            return;
        }
        // Find every page's window, one call after another, then order the tabs: single-tab windows in
        // window order, then the tabs of the other windows, window by window.
        struct Scan {
            QStringList pages;
            QList<BrowserTabRef> located;
            QList<BrowserTabRef> order;
            qsizetype next = 0;
            std::function<void()> locateNext;
            std::function<void()> probeNext;
        };
        auto scan = std::make_shared<Scan>();
        scan->pages = *pages;
        // The steps refer to the scan weakly; the browser calls in flight keep it alive.
        const std::weak_ptr<Scan> weak = scan;
        scan->probeNext = [this, weak, probeScript, isPayload, done] {
            auto scan = weak.lock();
            if (!scan)
                return;
            if (scan->next >= scan->order.size()) {
                done(std::nullopt);
                return;
            }
            // The index moves on before the answer comes, so the next step probes the following
            // tab.
            const BrowserTabRef tab = scan->order.at(scan->next++);
            evaluate(tab.targetId, probeScript, [scan, tab, isPayload, done](std::optional<QString> answer) {
                // Failed probes arrive here as "error" or "missing value", so isPayload has to
                // reject those texts for the scan to continue.
                if (answer && isPayload(*answer)) {
                    done(BrowserScanHit{*answer, tab});
                    return;
                }
                scan->probeNext();
            });
        };
        scan->locateNext = [this, weak] {
            auto scan = weak.lock();
            if (!scan)
                return;
            // The count of located pages doubles as the index of the next page to look up; equal
            // sizes mean that all have been asked.
            if (scan->located.size() == scan->pages.size()) {
                QList<int> windows;
                QHash<int, QList<BrowserTabRef>> tabs;
                for (const auto& tab : scan->located) {
                    // A negative id marks a page whose window lookup failed, and such a page is
                    // not probed.
                    if (tab.windowId < 0)
                        continue;
                    // The separate list keeps windows in the order they were first seen, because
                    // QHash keeps none.
                    if (!tabs.contains(tab.windowId))
                        windows.append(tab.windowId);
                    tabs[tab.windowId].append(tab);
                }
                // For pages A, B, C and D in windows 1, 2, 1 and 3, this pass adds B and D and the
                // next adds A and C.
                for (int window : windows)
                    if (tabs.value(window).size() == 1)
                        scan->order.append(tabs.value(window));
                for (int window : windows)
                    if (tabs.value(window).size() > 1)
                        scan->order.append(tabs.value(window));
                scan->probeNext();
                return;
            }
            const QString target = scan->pages.at(scan->located.size());
            windowFor(target, [scan, target](std::optional<int> window) {
                // Appended even on failure: without an entry the index would not advance, and the
                // same page would be asked for again and again.
                scan->located.append(BrowserTabRef{window.value_or(-1), target});
                scan->locateNext();
            });
        };
        scan->locateNext();
    });
}

// Sends a capital N to the tab as a key press and then a release, through the protocol and not the
// desktop. It reports true once the browser has accepted both events.
void DevToolsAutomation::sendNextEpisodeKeystroke(VideoBrowserKind browser, const BrowserTabRef& tab,
                                                  std::function<void(bool)> done)
{
    if (browser != VideoBrowserKind::chrome) {
        done(false);
        return;
    }
    sessionFor(tab.targetId, [this, tab, done](std::optional<QString> session) {
        if (!session) {
            done(false);
            return;
        }
        auto key = [](const QString& type) {
            QJsonObject params{{QStringLiteral("type"), type},
                               {QStringLiteral("key"), QStringLiteral("N")},
                               {QStringLiteral("code"), QStringLiteral("KeyN")},
                               {QStringLiteral("windowsVirtualKeyCode"), 78},
                               {QStringLiteral("nativeVirtualKeyCode"), 78},
                               {QStringLiteral("modifiers"), 8}};
            // Only the press carries text; a release produces no character.
            if (type == QLatin1String("keyDown")) {
                params.insert(QStringLiteral("text"), QStringLiteral("N"));
                params.insert(QStringLiteral("unmodifiedText"), QStringLiteral("n"));
            }
            return params;
        };
        const QString sessionId = *session;
        call(QStringLiteral("Input.dispatchKeyEvent"), key(QStringLiteral("keyDown")), sessionId,
             [this, key, sessionId, done](std::optional<QJsonObject> down) {
                 if (!down) {
                     done(false);
                     return;
                 }
                 // The release is sent after the press has been acknowledged, which keeps the two
                 // in order. If the release fails the result is false, although the page may
                 // already have received the press.
                 call(QStringLiteral("Input.dispatchKeyEvent"), key(QStringLiteral("keyUp")), sessionId,
                      [done](std::optional<QJsonObject> up) { done(up.has_value()); });
             });
    });
}

} // namespace tessarine::platform

#include "moc_DevToolsAutomation.cpp"
