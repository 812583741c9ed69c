#pragma once

#include "platform/work/InFlight.h"
#include "platform/work/SingleFlight.h"
#include "widgets/team/JiraRESTClient.h"
#include "widgets/team/JiraRecords.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tessarine::settings {
class WidgetSettingsStore;
}
namespace tessarine::strip {
class TessarineNotificationManager;
}

namespace tessarine::widgets::team {

// The cloud id resolved for a scoped token and the lower-cased site host it belongs to.
struct JiraCloudIdCache {
    QString canonicalSite;
    QString cloudId;
    friend bool operator==(const JiraCloudIdCache&, const JiraCloudIdCache&) = default;
};

// Lets a caller stop an operation that belongs to something going away (a strip item whose selected
// issue changed): the request in flight is aborted and the operation ends through its failure path.
class JiraCancellation {
public:
    void cancel();
    bool isCancelled() const { return m_cancelled; }
    void track(QPointer<platform::HttpCall> call);

private:
    bool m_cancelled = false;
    QPointer<platform::HttpCall> m_call;
};
using JiraCancellationToken = std::shared_ptr<JiraCancellation>;

// The Jira widget's state: the issues of the user's search, the account, the transitions loaded per
// issue and the moves under way. No timer: the list changes only when someone asks for a refresh, or
// when the API token arrives from the secret store after the start. One refresh is in flight at a
// time: asking again while one runs waits for it, unless the settings changed or an issue was moved,
// when a new one takes over. Operations take an optional `done`, run once when the operation has ended
// (refreshes and moves run to their end even when whoever started them has gone).
class JiraManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(std::optional<QString> lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(std::optional<qint64> lastSearchTotal READ lastSearchTotal NOTIFY lastSearchTotalChanged)
    Q_PROPERTY(std::optional<QString> myAccountLabel READ myAccountLabel NOTIFY myAccountLabelChanged)
    Q_PROPERTY(
        QString jiraScopedCacheSettingsKey READ jiraScopedCacheSettingsKey NOTIFY jiraScopedCacheSettingsKeyChanged)

public:
    using UrlOpener = std::function<void(const QUrl&)>;

    // The most items a list of the answers holds: a search asks for at most 50 issues, so only a
    // service that answers more than it was asked for reaches it; the views count what they leave out.
    static constexpr qsizetype kMaxListedItems = 50;

    JiraManager(settings::WidgetSettingsStore& store, platform::HttpClient& http,
                strip::TessarineNotificationManager& messages, JiraConnection connection, UrlOpener openUrl,
                QObject* parent = nullptr);
    ~JiraManager() override;

    const QList<JiraIssueItem>& issues() const { return m_issues; }
    bool isLoading() const { return m_isLoading; }
    std::optional<QString> lastError() const { return m_lastError; }
    const QSet<QString>& movingIssueKeys() const { return m_movingIssueKeys; }
    std::optional<qint64> lastSearchTotal() const { return m_lastSearchTotal; }
    std::optional<QString> myAccountLabel() const { return m_myAccountLabel; }
    const QHash<QString, QList<JiraTransitionItem>>& transitionsByIssue() const { return m_transitionsByIssue; }
    const QSet<QString>& loadingTransitionKeys() const { return m_loadingTransitionKeys; }
    std::optional<JiraCloudIdCache> jiraScopedCloudIdCache() const { return m_cloudIdCache; }
    QString jiraScopedCacheSettingsKey() const { return m_cacheSettingsKey; }

    settings::WidgetSettingsStore& store() const { return m_store; }
    const JiraConnection& connection() const { return m_connection; }

    // Whether the settings hold a usable site, email and token.
    bool isConfigured() const;
    void openJiraSite() const;
    void openJiraIssue(const QString& issueKey) const;

    // The issue list and what depends on it.
    void refreshJira(std::function<void()> done = {});
    void makeClient(JiraCallback<JiraRESTClient> done, const JiraCancellationToken& cancellation = {});
    QList<JiraIssueItem> activeIssues() const;
    std::optional<JiraIssueItem> selectedIssue() const;
    void keepSelectedIssueValid();
    QStringList activeStatusNames() const;
    QList<JiraIssueItem> activeIssuesInStatus(const QString& statusName) const;

    // Transitions and moves.
    void loadTransitions(const QString& issueKey, std::function<void()> done = {},
                         const JiraCancellationToken& cancellation = {});
    QList<JiraTransitionItem> forwardTransitions(const QString& issueKey) const;
    // One move of an issue is under way at a time: another asked for meanwhile (a second click on the
    // forward arrow) is refused and its `done` runs at once.
    void applyTransition(const QString& issueKey, const QString& transitionId, std::function<void()> done = {});
    void moveForward(const QString& issueKey, std::function<void()> done = {});
    void moveIssue(const QString& issueKey, const QString& statusName, std::function<void()> done = {});
    void announceMove(const QString& issueKey);

signals:
    void issuesChanged();
    void isLoadingChanged();
    void lastErrorChanged();
    void movingIssueKeysChanged();
    void lastSearchTotalChanged();
    void myAccountLabelChanged();
    void transitionsByIssueChanged();
    void loadingTransitionKeysChanged();
    void jiraScopedCloudIdCacheChanged();
    void jiraScopedCacheSettingsKeyChanged();

private:
    void setIssues(const QList<JiraIssueItem>& issues);
    void setLoading(bool loading);
    void setLastError(const std::optional<QString>& error);
    void setLastSearchTotal(const std::optional<qint64>& total);
    void setMyAccountLabel(const std::optional<QString>& label);
    void setTransitionsByIssue(const QHash<QString, QList<JiraTransitionItem>>& transitions);
    void storeTransitions(const QString& issueKey, const QList<JiraTransitionItem>& transitions);
    void dropTransitions(const QString& issueKey);
    void setCloudIdCache(const std::optional<JiraCloudIdCache>& cache);
    void markMoving(const QString& issueKey, bool moving);
    void markLoadingTransitions(const QString& issueKey, bool loading);
    void startRefresh(std::function<void()> done, platform::SingleFlight::Join join);
    void failRefresh(quint64 run, const std::optional<QString>& error, bool clearAccountLabel);
    void refreshWhenTokenArrives(const QString& key);
    void continueForward(const QString& issueKey, bool loaded, std::function<void()> done);
    // The issue's move starts, and `done` wrapped to end it; none when one is under way already.
    std::optional<std::function<void()>> beginMove(const QString& issueKey, std::function<void()> done);
    void postMove(const QString& issueKey, const QString& transitionId, std::function<void()> done);
    void finishMove(const QString& issueKey, std::function<void()> done);
    const JiraIssueItem* findIssue(const QString& issueKey) const;

    settings::WidgetSettingsStore& m_store;
    platform::HttpClient& m_http;
    strip::TessarineNotificationManager& m_messages;
    JiraConnection m_connection;
    UrlOpener m_openUrl;
    platform::SingleFlight m_flight;
    bool m_arrivalRefreshQueued = false;

    QList<JiraIssueItem> m_issues;
    bool m_isLoading = false;
    std::optional<QString> m_lastError;
    QSet<QString> m_movingIssueKeys;
    platform::InFlight m_moves;
    std::optional<qint64> m_lastSearchTotal;
    std::optional<QString> m_myAccountLabel;
    QHash<QString, QList<JiraTransitionItem>> m_transitionsByIssue;
    QSet<QString> m_loadingTransitionKeys;
    std::optional<JiraCloudIdCache> m_cloudIdCache;
    QString m_cacheSettingsKey;
};

// The strip message after a move: "PROJ - KEY — title → Status", the title cut to 39 characters and
// "…" from 43 characters on (counted as the user sees them), or "KEY updated" for an issue no longer listed.
QString jiraMoveAnnouncement(const QString& issueKey, const JiraIssueItem* issue);

} // namespace tessarine::widgets::team
