#pragma once

#include "platform/work/InFlight.h"
#include "platform/work/SingleFlight.h"
#include "widgets/team/GoogleOAuth.h"
#include "widgets/team/GoogleRESTClient.h"
#include "widgets/team/GoogleWorkspaceRecords.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace tessarine::platform {
class Clock;
class HttpClient;
} // namespace tessarine::platform
namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::team {

// Everything the Google Workspace widget shows: the account, the next events, priority mail, the
// inbox's unread count and the open tasks, with sign-in, loading and error state. A cycle every 120 s
// (and on demand) renews the access token when needed, runs the five fetches together and publishes
// their results in one step. Every property signals only when its value really changed.
//
// A sign-out starts a new generation: whatever was begun before it (a cycle, a renewal, a sign-in's
// exchange) publishes nothing when it ends, not even an access token.
class GoogleWorkspaceManager : public QObject {
    Q_OBJECT
public:
    // Hands the authorization address to the user's browser; false when nothing could open it.
    using BrowserOpener = std::function<bool(const QUrl&)>;

    struct Services {
        settings::WidgetSettingsStore& store;
        platform::HttpClient& http;
        GoogleRefreshTokenStore& refreshTokens;
        platform::Clock& clock;
        GoogleEndpoints endpoints;
        BrowserOpener openBrowser;
    };

    static constexpr std::chrono::seconds kRefreshInterval{120};
    static constexpr std::chrono::seconds kDefaultSignInTimeout{300};
    // The most rows a list of the answers shows: each request asks for at most 20, so only a service
    // that answers more than it was asked for reaches it, and the rest are counted, not drawn.
    static constexpr qsizetype kMaxListedItems = 20;

    explicit GoogleWorkspaceManager(Services services, QObject* parent = nullptr);
    ~GoogleWorkspaceManager() override;

    // The timer and one refresh on the next turn of the event loop, as the program's instance has them.
    void startRefreshing();

    std::optional<QString> accountEmail() const { return m_accountEmail; }
    const QList<GoogleWorkspaceCalendarEvent>& upcomingEvents() const { return m_upcomingEvents; }
    const QList<GoogleWorkspaceMailPreview>& priorityMail() const { return m_priorityMail; }
    qint64 unreadInboxCount() const { return m_unreadInboxCount; }
    const QList<GoogleWorkspaceTaskItem>& tasks() const { return m_tasks; }
    bool isLoading() const { return m_isLoading; }
    std::optional<QString> lastError() const { return m_lastError; }
    bool isSigningIn() const { return m_isSigningIn; }
    const QSet<QString>& completingTaskIds() const { return m_completingTaskIds; }
    std::optional<QString> accessToken() const { return m_accessToken; }
    std::optional<QDateTime> accessTokenExpiry() const { return m_accessTokenExpiry; }
    std::optional<QString> tasksListId() const { return m_tasksListId; }

    settings::WidgetSettingsStore& store() const { return m_services.store; }
    platform::Clock& clock() const { return m_services.clock; }
    const GoogleEndpoints& endpoints() const { return m_services.endpoints; }
    GoogleRefreshTokenStore& refreshTokens() const { return m_services.refreshTokens; }

    // The stored refresh token; signed in while there is one.
    std::optional<QString> loadRefreshToken() const;
    bool isSignedIn() const { return loadRefreshToken().has_value(); }
    // Whether the refresh token lives only as long as this program (no secret service answered).
    bool isRefreshTokenSessionOnly() const { return m_services.refreshTokens.isKeptForSessionOnly(); }

    // Each operation ends by calling `done` once (also when it changed nothing).
    void refresh(std::function<void()> done = {});
    void startBrowserSignIn(std::function<void()> done = {});
    // Ends a running sign-in as cancelled: no error shown, nothing logged.
    void cancelSignIn();
    void signOut();
    // One completion of a task is under way at a time: another asked for meanwhile is refused and its
    // `done` runs at once.
    void completeTask(const GoogleWorkspaceTaskItem& task, std::function<void()> done = {});

    void setSignInTimeout(std::chrono::milliseconds timeout) { m_signInTimeout = timeout; }
    GoogleRESTClient& client() { return m_client; }
    // The address the running sign-in waits on, for tests; empty when none runs.
    QString pendingRedirectUri() const;

signals:
    void accountEmailChanged();
    void upcomingEventsChanged();
    void priorityMailChanged();
    void unreadInboxCountChanged();
    void tasksChanged();
    void isLoadingChanged();
    void lastErrorChanged();
    void isSigningInChanged();
    void completingTaskIdsChanged();
    void accessTokenChanged();
    void tasksListIdChanged();
    // The refresh token was stored or removed.
    void signedInChanged();

private:
    struct Cycle;
    using Done = std::function<void(const std::optional<GoogleWorkspaceAPIError>&)>;

    // A usable access token, renewed with the refresh token when it is missing or about to expire, or
    // always when `afterRefusal` (the API refused the one held). Google refusing the renewal signs out:
    // "invalid_grant" always, any refusal of a renewal made after a 401.
    void ensureAccessToken(const QString& clientId, const QString& refreshToken, quint64 generation, Done done,
                           bool afterRefusal = false);
    void exchangeAuthorizationCode(const QString& code, const QString& verifier, const QString& clientId,
                                   const QString& redirectUri, quint64 generation, Done done);
    void startRefresh(std::function<void()> done, platform::SingleFlight::Join join);
    void refreshWhenCredentialsArrive();
    // `renewed`: the token was renewed after a 401 in this cycle; a second 401 signs out.
    void runFetches(quint64 generation, quint64 run, bool renewed);
    // After a 401: the refused token is dropped, a new one asked for, and `next` runs with the outcome.
    void renewAfterRefusal(quint64 generation, Done next);
    // A 401 with a token renewed a moment ago: the sign-in no longer works.
    void signOutAfterRefusal(const GoogleWorkspaceAPIError& error);
    void finishSignIn(const std::optional<GoogleWorkspaceAPIError>& error, quint64 generation,
                      std::function<void()> done);
    void fail(const GoogleWorkspaceAPIError& error);
    void setAccess(const QString& token, double expiresInSeconds);
    void saveRefreshToken(const std::optional<QString>& token);
    QString trimmedClientId() const;
    QString trimmedClientSecret() const;

    void setAccountEmail(const std::optional<QString>& value);
    void setUpcomingEvents(const QList<GoogleWorkspaceCalendarEvent>& value);
    void setPriorityMail(const QList<GoogleWorkspaceMailPreview>& value);
    void setUnreadInboxCount(qint64 value);
    void setTasks(const QList<GoogleWorkspaceTaskItem>& value);
    void setLoading(bool value);
    void setLastError(const std::optional<QString>& value);
    void setSigningIn(bool value);
    void setCompletingTaskIds(const QSet<QString>& value);
    void setAccessToken(const std::optional<QString>& token, const std::optional<QDateTime>& expiry);
    void setTasksListId(const std::optional<QString>& value);

    Services m_services;
    GoogleRESTClient m_client;
    QTimer* m_timer = nullptr;
    std::chrono::milliseconds m_signInTimeout = kDefaultSignInTimeout;
    quint64 m_generation = 0;
    // One cycle in flight: a request while one runs waits for it, unless the credentials changed or a
    // task was just completed, when a new cycle takes over.
    platform::SingleFlight m_flight;
    platform::InFlight m_completions;
    bool m_arrivalRefreshQueued = false;
    // The failure last logged at full level: the same one again (every refresh while it lasts) is
    // logged at debug level only.
    QString m_lastLoggedFailure;

    std::optional<QString> m_accountEmail;
    QList<GoogleWorkspaceCalendarEvent> m_upcomingEvents;
    QList<GoogleWorkspaceMailPreview> m_priorityMail;
    qint64 m_unreadInboxCount = 0;
    QList<GoogleWorkspaceTaskItem> m_tasks;
    bool m_isLoading = false;
    std::optional<QString> m_lastError;
    bool m_isSigningIn = false;
    QSet<QString> m_completingTaskIds;
    std::optional<QString> m_accessToken;
    std::optional<QDateTime> m_accessTokenExpiry;
    std::optional<QString> m_tasksListId;
    QPointer<GoogleLoopbackListener> m_pendingAuthSession;
};

} // namespace tessarine::widgets::team
