#pragma once

#include "platform/clock/Clock.h"
#include "widgets/team/GoogleWorkspaceRecords.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace tessarine::platform {
class SecretStore;
}

namespace tessarine::widgets::team {

// The three scopes, space-separated: calendar read, mail read, tasks read and write.
QString googleOAuthScopes();
// PKCE: 32 random bytes as unpadded base64url (43 characters), and its S256 challenge.
QString makeCodeVerifier();
QString makeCodeChallenge(const QString& verifier);
// The sign-in's `state`: 256 random bits, unpadded base64url.
QString makeOAuthState();
// One value percent-encoded the form way: letters, digits and "-._~" kept, everything else as upper-case
// %XX of its UTF-8 bytes.
QString formURLEncode(const QString& value);
// "name=encoded value" per pair, in the order given.
QStringList formURLEncodedPairs(const QList<std::pair<QString, QString>>& fields);
// The authorization address with its nine items (the eight of the flow plus `state`), or none.
std::optional<QUrl> buildAuthorizationURL(const GoogleEndpoints& endpoints, const QString& clientId,
                                          const QString& redirectUri, const QString& codeChallenge,
                                          const QString& state);

// The end of the browser step: the code the redirect carried, or why there is none.
struct GoogleRedirectOutcome {
    std::optional<QString> code;
    GoogleWorkspaceAPIError::Kind failure = GoogleWorkspaceAPIError::Kind::badOAuthRedirect;
};

// Waits on 127.0.0.1 (a free port) for the browser to come back to "/oauth2redirect" after the user
// consented. It answers only that path (anything else gets 404 and it keeps waiting), takes one callback
// whose `state` matches, then stops listening. A time-out or cancel() ends it as a cancelled sign-in.
class GoogleLoopbackListener : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxRequestBytes = 16 * 1024;

    GoogleLoopbackListener(QString expectedState, std::chrono::milliseconds timeout, QObject* parent = nullptr);
    ~GoogleLoopbackListener() override;

    // False when no loopback port could be bound.
    bool listen();
    // "http://127.0.0.1:<port>/oauth2redirect"
    QString redirectUri() const;
    void cancel();
    bool isFinished() const { return m_finished; }

signals:
    void finished(const tessarine::widgets::team::GoogleRedirectOutcome& outcome);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, int status, const QByteArray& reason, const QString& text);
    void finish(GoogleRedirectOutcome outcome);

    QString m_state;
    QTcpServer* m_server;
    QTimer* m_timer;
    bool m_finished = false;
};

// The refresh token's home: one item in the secret store. With no secret service it is kept for the
// running program only, never in a file.
//
// Views ask whether the user is signed in while they are built, so load never waits on the secret
// service: the first load asks it without waiting and answers "not signed in" until the answer is
// known, then onLoaded runs (only when a token was found, as only then does the answer change). The
// known answer is kept. A read the secret service left unanswered (a keyring still starting at login)
// is asked again by itself, sooner at first and then less often, as well as on the next load.
class GoogleRefreshTokenStore {
public:
    static constexpr const char* kService = "vantorel.Tessarine.googleWorkspace";
    static constexpr const char* kAccount = "oauthRefreshToken";
    static constexpr std::chrono::seconds kFirstRetry{2};
    static constexpr std::chrono::seconds kLongestRetry{60};
    static constexpr int kMaxRetries = 8;

    // `retry` spaces the reads asked again (a fake clock's queue in tests).
    explicit GoogleRefreshTokenStore(platform::SecretStore& secrets,
                                     platform::DelayScheduler retry = platform::scheduleOnTimer)
        : m_secrets(secrets), m_retry(std::move(retry))
    {
    }

    std::optional<QString> load();
    // A token replaces the stored one; none or an empty one deletes it.
    void save(const std::optional<QString>& token);
    // Whether the last save had to keep the token in memory because the secret service did not take it.
    bool isKeptForSessionOnly() const { return m_sessionToken.has_value(); }
    // Whether the secret service's answer is known (else load answers "none" for now).
    bool isKnown() const { return m_known || m_sessionToken.has_value(); }
    void setOnLoaded(std::function<void()> loaded) { m_onLoaded = std::move(loaded); }
    platform::SecretStore& secrets() const { return m_secrets; }

private:
    void startRead(bool insideLoad);
    void retryLater();

    platform::SecretStore& m_secrets;
    platform::DelayScheduler m_retry;
    int m_retries = 0;
    bool m_retryPending = false;
    // Counts the saves, so only the last one's answer decides where the token lives.
    quint64 m_saves = 0;
    std::optional<QString> m_sessionToken;
    std::optional<QString> m_token;
    bool m_known = false;
    bool m_reading = false;
    bool m_inLoad = false;
    std::function<void()> m_onLoaded;
    // Ends a pending read's answer with the store.
    QObject m_lifetime;
};

} // namespace tessarine::widgets::team
Q_DECLARE_METATYPE(tessarine::widgets::team::GoogleRedirectOutcome)
