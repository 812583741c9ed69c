#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QWebSocket>

#include <memory>
#include <optional>

namespace tessarine::widgets::media::testing {

// A headless Chromium on a free remote-debugging port with a throw-away profile, and a small
// DevTools client of the test's own to set tabs up and read pages back. Stopped with the object, with
// every process it started. Waits end on what they wait for, within the test kit's bound: a browser on
// two busy cores takes tens of seconds to start.
class ChromiumSession {
public:
    ChromiumSession();
    ~ChromiumSession();

    // Whether a browser to start is installed.
    static bool available();
    // False (with the reason in `error()`) when the browser could not be started.
    bool start();
    QString error() const { return m_error; }
    int port() const { return m_port; }

    // A page tab at `url`, in a new window when asked, once its page has loaded; its target id, empty when
    // the tab did not open or its page did not load.
    QString openTab(const QString& url, bool newWindow);
    void activate(const QString& targetId);
    void closeTab(const QString& targetId);
    int windowOf(const QString& targetId);
    // Evaluates an expression in the tab and returns its value.
    QJsonValue evaluate(const QString& targetId, const QString& expression);

    std::optional<QJsonObject> call(const QString& method, const QJsonObject& params, const QString& sessionId = {});

private:
    QString sessionFor(const QString& targetId);

    QTemporaryDir m_profile;
    QProcess m_process;
    std::unique_ptr<QWebSocket> m_socket;
    int m_port = 0;
    int m_nextId = 1;
    QString m_error;
    QHash<int, QJsonObject> m_answers;
    QHash<QString, QString> m_sessions;
};

} // namespace tessarine::widgets::media::testing
