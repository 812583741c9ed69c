/*
 * Starts a headless Chromium, learns its debugging port from a file in the profile, and talks to
 * it over one WebSocket. Commands go out through call(), which numbers them and waits until the
 * socket's handler has filed the answer with that number. Work inside a page goes through
 * evaluate(), which first attaches to the tab and reuses that session afterwards. start() must
 * have returned true before anything is sent, since it creates the socket.
 */
#include "ChromiumSession.h"

#include "support/OutsidePrograms.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>

namespace tessarine::widgets::media::testing {

ChromiumSession::ChromiumSession() = default;

// The order matters: the connection goes first, then the browser, and only then are the
// permissions changed, when nothing is writing to the profile any more. The profile directory
// itself is removed after this body, when the members are destroyed.
ChromiumSession::~ChromiumSession()
{
    // Null when start() was not called or gave up before connecting.
    if (m_socket)
        m_socket->abort();
    // The browser, with its zygotes, renderers and utility processes.
    tessarine::testing::endProgram(m_process);
    // The browser leaves some files read-only; make the profile removable before it goes.
    QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+w"), m_profile.path()});
}

bool ChromiumSession::available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty();
}

bool ChromiumSession::start()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (program.isEmpty()) {
        m_error = QStringLiteral("chromium is not installed");
        return false;
    }
    m_process.setProgram(program);
    // Port 0 lets the browser pick a free one, so sessions can run side by side; the choice is
    // then read from the profile. The fresh profile directory also keeps the browser apart from
    // one the user may have open.
    m_process.setArguments(
        {QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
         QStringLiteral("--no-first-run"), QStringLiteral("--no-default-browser-check"),
         QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
         QStringLiteral("--disable-sync"), QStringLiteral("--mute-audio"),
         QStringLiteral("--disable-features=Translate,MediaRouter,OptimizationHints"),
         QStringLiteral("--remote-debugging-port=0"), QStringLiteral("--remote-debugging-address=127.0.0.1"),
         QStringLiteral("--user-data-dir=") + m_profile.path(), QStringLiteral("about:blank")});
    // The browser's own complaints (no system bus, no GPU) are not the test's.
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start();
    if (!m_process.waitForStarted(tessarine::testing::kEventBoundMs)) {
        m_error = QStringLiteral("chromium did not start");
        return false;
    }
    // The browser writes the port once it listens: on two busy cores that can take tens of seconds.
    QString socketPath;
    const QString portFile = m_profile.filePath(QStringLiteral("DevToolsActivePort"));
    tessarine::testing::waitUntil([&] {
        // Ends the wait early when the browser has died; m_port is still 0 then, which the check
        // below turns into an error.
        if (m_process.state() == QProcess::NotRunning)
            return true;
        QFile file(portFile);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QList<QByteArray> lines = file.readAll().split('\n');
        // The file holds the port on its first line and the socket path on its second. It may be
        // seen half written, so anything shorter is tried again.
        if (lines.size() < 2 || lines.at(1).isEmpty())
            return false;
        m_port = lines.at(0).toInt();
        socketPath = QString::fromLatin1(lines.at(1));
        return m_port > 0;
    });
    // Reached with 0 both when the browser ended and when the wait ran out; the process state
    // tells the two apart.
    if (m_port <= 0) {
        m_error = m_process.state() == QProcess::NotRunning ? QStringLiteral("chromium ended as it started")
                                                            : QStringLiteral("no DevToolsActivePort");
        return false;
    }
    m_socket = std::make_unique<QWebSocket>();
    QObject::connect(m_socket.get(), &QWebSocket::textMessageReceived, [this](const QString& text) {
        const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
        // Only answers carry an id. Events the browser sends on its own have none and are dropped.
        if (message.contains(QLatin1String("id")))
            m_answers.insert(message.value(QLatin1String("id")).toInt(), message);
    });
    m_socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(m_port).arg(socketPath)));
    if (!tessarine::testing::waitUntil([&] { return m_socket->state() == QAbstractSocket::ConnectedState; })) {
        m_error = QStringLiteral("no DevTools connection");
        return false;
    }
    return true;
}

// Sends one command and waits for its answer. A timeout and an error reported by the browser both
// give nullopt, while a command with nothing to report gives an empty object.
std::optional<QJsonObject> ChromiumSession::call(const QString& method, const QJsonObject& params,
                                                 const QString& sessionId)
{
    // Each command gets a new number, so an answer that comes late cannot be taken for that of a
    // later command.
    const int id = m_nextId++;
    QJsonObject message{{QStringLiteral("id"), id},
                        {QStringLiteral("method"), method},
                        {QStringLiteral("params"), params}};
    // Names the attached tab the command is for; without it the command goes to the browser as a
    // whole.
    if (!sessionId.isEmpty())
        message.insert(QStringLiteral("sessionId"), sessionId);
    m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    if (!tessarine::testing::waitUntil([&] { return m_answers.contains(id); }))
        return std::nullopt;
    const QJsonObject answer = m_answers.take(id);
    if (answer.contains(QLatin1String("error")))
        return std::nullopt;
    return answer.value(QLatin1String("result")).toObject();
}

QString ChromiumSession::openTab(const QString& url, bool newWindow)
{
    const auto result = call(QStringLiteral("Target.createTarget"),
                             {{QStringLiteral("url"), url}, {QStringLiteral("newWindow"), newWindow}});
    const QString id = result ? result->value(QLatin1String("targetId")).toString() : QString();
    if (id.isEmpty())
        return {};
    // Wait until the page itself (not the blank page a new tab starts with) has loaded and run its scripts.
    const QString loaded =
        QStringLiteral("document.readyState==='complete'&&location.href===%1")
            .arg(QString::fromUtf8(QJsonDocument(QJsonArray{url}).toJson(QJsonDocument::Compact)).mid(1).chopped(1));
    // The URL is put into the script as a JSON string: as a one-element array it reads ["..."],
    // and cutting off the brackets leaves it quoted and escaped. It must equal location.href
    // exactly, so a bare host passed without its trailing slash does not match and the result is
    // empty. While the tab cannot be evaluated yet, the undefined value counts as false and the
    // wait goes on.
    if (!tessarine::testing::waitUntil([&] { return evaluate(id, loaded).toBool(); }))
        return {};
    return id;
}

void ChromiumSession::activate(const QString& targetId)
{
    call(QStringLiteral("Target.activateTarget"), {{QStringLiteral("targetId"), targetId}});
}

void ChromiumSession::closeTab(const QString& targetId)
{
    call(QStringLiteral("Target.closeTarget"), {{QStringLiteral("targetId"), targetId}});
    // The session ends with its tab, so its entry must not be reused.
    m_sessions.remove(targetId);
}

int ChromiumSession::windowOf(const QString& targetId)
{
    const auto result = call(QStringLiteral("Browser.getWindowForTarget"), {{QStringLiteral("targetId"), targetId}});
    // -1 stands for a tab whose window the browser could not name.
    return result ? result->value(QLatin1String("windowId")).toInt() : -1;
}

// Attaches on first use and remembers the session. With flatten set, the tab's commands share the
// one socket and are told apart by session id. A failed attach is not remembered, so the next call
// tries again, which openTab() relies on while it polls.
QString ChromiumSession::sessionFor(const QString& targetId)
{
    if (const auto it = m_sessions.constFind(targetId); it != m_sessions.cend())
        return *it;
    const auto result = call(QStringLiteral("Target.attachToTarget"),
                             {{QStringLiteral("targetId"), targetId}, {QStringLiteral("flatten"), true}});
    const QString session = result ? result->value(QLatin1String("sessionId")).toString() : QString();
    if (!session.isEmpty())
        m_sessions.insert(targetId, session);
    return session;
}

// Gives an undefined value when the tab cannot be attached or the call fails, so a caller cannot
// tell that from an expression that is itself undefined.
QJsonValue ChromiumSession::evaluate(const QString& targetId, const QString& expression)
{
    const QString session = sessionFor(targetId);
    if (session.isEmpty())
        return {};
    const auto result =
        call(QStringLiteral("Runtime.evaluate"),
             {{QStringLiteral("expression"), expression}, {QStringLiteral("returnByValue"), true}}, session);
    if (!result)
        return {};
    // The answer wraps the value once more: for 1+1, call() returns
    // {"result":{"type":"number","value":2,...}}, and 2 is taken out. Because of returnByValue,
    // objects arrive as plain JSON rather than as handles.
    return result->value(QLatin1String("result")).toObject().value(QLatin1String("value"));
}

} // namespace tessarine::widgets::media::testing
