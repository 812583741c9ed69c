#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace tessarine::platform {

class HttpClient;

// The user's Chrome or Chromium tabs, reached through the browser's DevTools protocol on a debugging
// port on 127.0.0.1 that the user started the browser with (--remote-debugging-port). Nothing here
// starts a browser or opens a port; without one every call reports that no browser answered.
//
// Addresses reach the protocol only inside JSON or as a percent-encoded query, never spliced into text.
class BrowserTabs : public QObject {
    Q_OBJECT
public:
    // The preference key of the port; 0 or absent means no browser is reachable this way.
    static constexpr const char* kPortKey = "browser.remoteDebuggingPort";

    using PortSource = std::function<std::optional<quint16>()>;
    // The port is asked for at each call, so a changed setting takes effect at once.
    BrowserTabs(HttpClient& http, PortSource port, QObject* parent = nullptr);

    // The port from the preferences (TESSARINE_BROWSER_DEBUGGING_PORT overrides it), none when unset.
    static std::optional<quint16> configuredPort();

    std::optional<quint16> port() const { return m_port ? m_port() : std::nullopt; }
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // Finds the first page tab (in the browser's order) whose address contains one of the hosts (tried in
    // order for each tab), brings it forward and, when asked, points it at `url`; with no such tab it
    // opens `url` in a new one. `done(true)` when the browser did either; false when no browser answered.
    void focusOrOpen(const QUrl& url, const QStringList& hosts, bool navigateFound, std::function<void(bool)> done);

private:
    QUrl endpoint(quint16 port, const QString& path, const QString& query = {}) const;
    void navigate(quint16 port, const QUrl& socketUrl, const QUrl& url, std::function<void(bool)> done);

    HttpClient& m_http;
    PortSource m_port;
    std::chrono::milliseconds m_timeout = std::chrono::seconds(3);
};

} // namespace tessarine::platform
