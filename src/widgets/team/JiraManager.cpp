/*
 * Holds the state of the Jira widget and refreshes it in one chain: startRefresh takes a run from
 * m_flight, makeClient turns the stored settings into a client, then the account is asked for and
 * the issues are searched. Each reply first checks that its run is still current, so a superseded
 * refresh leaves the state alone. State is written through small setters that emit the matching
 * signal, and the active, selected and per-status lists are computed from m_issues on demand. The
 * transition and move operations also use makeClient, so they share its cached cloud id.
 */
#include "widgets/team/JiraManager.h"

#include "platform/log/LogCategories.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/TessarineNotificationManager.h"
#include "widgets/team/JiraBoardRules.h"
#include "widgets/team/JiraSettings.h"

#include <QTimer>

namespace tessarine::widgets::team {

void JiraCancellation::cancel()
{
    // The flag is never reset, so a request tracked after the cancel is aborted as well. One
    // operation can send several in turn, such as a cloud id lookup followed by a fetch.
    m_cancelled = true;
    if (m_call)
        m_call->abort();
}

void JiraCancellation::track(QPointer<platform::HttpCall> call)
{
    // Only the latest request is kept. The QPointer turns null when the call object is deleted,
    // hence the null checks before abort().
    m_call = std::move(call);
    if (m_cancelled && m_call)
        m_call->abort();
}

// The store, the HTTP client and the notification manager are held by reference and must outlive
// this object.
JiraManager::JiraManager(settings::WidgetSettingsStore& store, platform::HttpClient& http,
                         strip::TessarineNotificationManager& messages, JiraConnection connection, UrlOpener openUrl,
                         QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_http(http)
    , m_messages(messages)
    , m_connection(std::move(connection))
    , m_openUrl(std::move(openUrl))
{
    connect(&m_store, &settings::WidgetSettingsStore::credentialArrived, this, &JiraManager::refreshWhenTokenArrives);
}

void JiraManager::refreshWhenTokenArrives(const QString& key)
{
    // Only a Jira that had nothing to ask with until now has anything new to show.
    if (key != u"jira.apiToken" || m_arrivalRefreshQueued)
        return;
    m_arrivalRefreshQueued = true;
    // The zero timer runs the refresh from the event loop, after the store has finished delivering
    // its signal. Several arrivals before that give one refresh, and the flag is cleared first so
    // a later arrival can queue another.
    QTimer::singleShot(0, this, [this] {
        m_arrivalRefreshQueued = false;
        // The token alone is not enough, as the site or the email may still be unset.
        if (isConfigured())
            refreshJira();
    });
}

JiraManager::~JiraManager() = default;

bool JiraManager::isConfigured() const
{
    return isJiraConfigured(jiraSettings::siteURL.get(m_store), jiraSettings::email.get(m_store),
                            m_store.jiraApiToken());
}

void JiraManager::openJiraSite() const
{
    if (m_openUrl)
        m_openUrl(jiraSiteURLToOpen(jiraSettings::siteURL.get(m_store), m_connection));
}

void JiraManager::openJiraIssue(const QString& issueKey) const
{
    if (const auto url = jiraIssueURL(jiraSettings::siteURL.get(m_store), issueKey); url && m_openUrl)
        m_openUrl(*url);
}

// ---- State --------------------------------------------------------------------------------------

void JiraManager::setIssues(const QList<JiraIssueItem>& issues)
{
    // An equal list is dropped without a signal, so a refresh that brings nothing new does not
    // make the views rebuild.
    if (m_issues == issues)
        return;
    m_issues = issues;
    emit issuesChanged();
}

void JiraManager::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void JiraManager::setLastError(const std::optional<QString>& error)
{
    if (m_lastError == error)
        return;
    m_lastError = error;
    emit lastErrorChanged();
}

void JiraManager::setLastSearchTotal(const std::optional<qint64>& total)
{
    if (m_lastSearchTotal == total)
        return;
    m_lastSearchTotal = total;
    emit lastSearchTotalChanged();
}

void JiraManager::setMyAccountLabel(const std::optional<QString>& label)
{
    if (m_myAccountLabel == label)
        return;
    m_myAccountLabel = label;
    emit myAccountLabelChanged();
}

void JiraManager::setTransitionsByIssue(const QHash<QString, QList<JiraTransitionItem>>& transitions)
{
    if (m_transitionsByIssue == transitions)
        return;
    m_transitionsByIssue = transitions;
    emit transitionsByIssueChanged();
}

void JiraManager::storeTransitions(const QString& issueKey, const QList<JiraTransitionItem>& transitions)
{
    // Unlike the setters above, this emits even when the list is the same, so a load that ends
    // with nothing is still announced.
    m_transitionsByIssue.insert(issueKey, transitions);
    emit transitionsByIssueChanged();
}

void JiraManager::dropTransitions(const QString& issueKey)
{
    m_transitionsByIssue.remove(issueKey);
    emit transitionsByIssueChanged();
}

void JiraManager::setCloudIdCache(const std::optional<JiraCloudIdCache>& cache)
{
    // Every assignment announces itself, equal or not.
    m_cloudIdCache = cache;
    emit jiraScopedCloudIdCacheChanged();
}

void JiraManager::markMoving(const QString& issueKey, bool moving)
{
    if (moving)
        m_movingIssueKeys.insert(issueKey);
    else
        m_movingIssueKeys.remove(issueKey);
    emit movingIssueKeysChanged();
}

void JiraManager::markLoadingTransitions(const QString& issueKey, bool loading)
{
    if (loading)
        m_loadingTransitionKeys.insert(issueKey);
    else
        m_loadingTransitionKeys.remove(issueKey);
    emit loadingTransitionKeysChanged();
}

const JiraIssueItem* JiraManager::findIssue(const QString& issueKey) const
{
    // The pointer refers into m_issues and is good only until the list is next replaced. Callers
    // look the issue up again after a reply instead of keeping it.
    for (const JiraIssueItem& issue : m_issues) {
        if (issue.key == issueKey)
            return &issue;
    }
    return nullptr;
}

// ---- Client -------------------------------------------------------------------------------------

void JiraManager::makeClient(JiraCallback<JiraRESTClient> done, const JiraCancellationToken& cancellation)
{
    // `done` may run before this method returns: unusable settings, an unscoped token and a cached
    // cloud id all answer at once. Only the cloud id lookup answers later.
    const QString site = jiraSettings::siteURL.get(m_store);
    const QString email = jiraSettings::email.get(m_store);
    const QString token = m_store.jiraApiToken();
    const bool scoped = jiraSettings::useScopedApiToken.get(m_store);

    const QString cacheKey = jiraScopedCacheKey(site, email, token, scoped);
    // The key is built from the site, email, token and scoped flag, so changing one of them drops
    // the cloud id found with the old settings.
    if (cacheKey != m_cacheSettingsKey) {
        setCloudIdCache(std::nullopt);
        m_cacheSettingsKey = cacheKey;
        emit jiraScopedCacheSettingsKeyChanged();
    }

    const auto canonical = canonicalJiraSite(site);
    if (!canonical)
        return done(std::unexpected(JiraError::invalidURL()));
    const auto header = jiraBasicAuthHeader(email, token);
    if (!header)
        return done(std::unexpected(header.error()));
    const QString hostKey = jiraSiteHostKey(*canonical);

    if (!scoped) {
        // Slashes are stripped from both ends only: "/a/b/" becomes "a/b".
        QString prefix = *canonical;
        while (prefix.startsWith(u'/'))
            prefix.remove(0, 1);
        while (prefix.endsWith(u'/'))
            prefix.chop(1);
        // An unscoped token talks to the site directly and needs no cloud id, so none is kept.
        setCloudIdCache(std::nullopt);
        return done(JiraRESTClient(JiraRESTClient::Root::direct(prefix), *header, m_http, m_connection));
    }

    // Shared by the cached and the looked-up id. On the cached path `cloudId` refers into
    // m_cloudIdCache itself, which stays valid because the assignment writes an equal value over
    // it.
    auto finish = [this, hostKey, header = *header, done](const QString& cloudId) {
        setCloudIdCache(JiraCloudIdCache{hostKey, cloudId});
        done(JiraRESTClient(JiraRESTClient::Root::scoped(cloudId), header, m_http, m_connection));
    };
    // The host is compared as well, so an id is never used for a site other than the one it was
    // resolved for.
    if (m_cloudIdCache && m_cloudIdCache->canonicalSite == hostKey)
        return finish(m_cloudIdCache->cloudId);

    auto call =
        resolveJiraCloudId(m_http, m_connection, *canonical, this, [finish, done](const JiraResult<QString>& cloudId) {
            if (!cloudId)
                return done(std::unexpected(cloudId.error()));
            finish(*cloudId);
        });
    // This lets cancel() reach the lookup. The caller tracks its own request once it has the
    // client.
    if (cancellation)
        cancellation->track(call);
}

// ---- Refresh ------------------------------------------------------------------------------------

void JiraManager::failRefresh(quint64 run, const std::optional<QString>& error, bool clearAccountLabel)
{
    // A failed refresh empties the list rather than leaving old issues beside an error. It does
    // not touch the stored selection, which can therefore apply again after the next successful
    // refresh.
    setIssues({});
    setLastSearchTotal(std::nullopt);
    // The label is kept when only the search failed, since the account request of the same run had
    // already succeeded.
    if (clearAccountLabel)
        setMyAccountLabel(std::nullopt);
    setLastError(error);
    setLoading(false);
    // The run is finished last, so the callbacks waiting on it see the final state.
    m_flight.finish(run);
}

void JiraManager::refreshJira(std::function<void()> done)
{
    // With unchanged settings this waits for a refresh already running instead of starting a
    // second one.
    startRefresh(std::move(done), platform::SingleFlight::Join::sameInputs);
}

void JiraManager::startRefresh(std::function<void()> done, platform::SingleFlight::Join join)
{
    // These are the settings that decide the answer. One that affects the search but is left out
    // here would let a caller join a refresh still using its old value.
    const QByteArray inputs = platform::SingleFlight::inputsOf(
        {jiraSettings::siteURL.get(m_store), jiraSettings::email.get(m_store), m_store.jiraApiToken(),
         jiraSettings::useScopedApiToken.get(m_store) ? QStringLiteral("scoped") : QString(),
         jiraSettings::jql.get(m_store),
         jiraSettings::includeDoneAssigned.get(m_store) ? QStringLiteral("done") : QString(),
         QString::number(jiraSettings::maxIssues.get(m_store))});
    // Without an id the request has joined the running refresh, and `done` now waits for that one.
    const std::optional<quint64> id = m_flight.request(inputs, std::move(done), join);
    if (!id)
        return;
    const quint64 run = *id;
    setLoading(true);
    setLastError(std::nullopt);

    makeClient([this, run](const JiraResult<JiraRESTClient>& client) {
        // A newer run owns the state by now, including the loading flag, so this one leaves
        // without clearing or finishing anything.
        if (!m_flight.isCurrent(run))
            return;
        if (!client) {
            const JiraError& error = client.error();
            // Nothing usable to ask with: an empty list and no complaint, the settings page says why.
            if (error.kind == JiraError::Kind::notConfigured || error.kind == JiraError::Kind::invalidURL) {
                failRefresh(run, std::nullopt, true);
            } else {
                qCCritical(platform::lcJira, "Jira client: %s", qUtf8Printable(error.logText()));
                failRefresh(run, jiraFriendlyErrorMessage(error), true);
            }
            return;
        }
        const JiraRESTClient rest = *client;
        // The account is asked for first, so a rejected login ends the refresh before a search is
        // sent.
        rest.myself(this, [this, rest, run](const JiraResult<QString>& label) {
            if (!m_flight.isCurrent(run))
                return;
            if (!label) {
                qCCritical(platform::lcJira, "%s", qUtf8Printable(label.error().logText()));
                return failRefresh(run, jiraFriendlyErrorMessage(label.error()), true);
            }
            setMyAccountLabel(*label);
            const QString jql =
                effectiveJql(jiraSettings::jql.get(m_store), jiraSettings::includeDoneAssigned.get(m_store));
            rest.searchIssues(jql, jiraSettings::maxIssues.get(m_store), this,
                              [this, run](const JiraResult<JiraSearchResult>& result) {
                                  if (!m_flight.isCurrent(run))
                                      return;
                                  if (!result) {
                                      qCCritical(platform::lcJira, "%s", qUtf8Printable(result.error().logText()));
                                      return failRefresh(run, jiraFriendlyErrorMessage(result.error()), false);
                                  }
                                  // The cut limits only the list, while the total is stored as the
                                  // service gave it: an answer with 60 issues lists the first 50.
                                  setIssues(result->issues.mid(0, kMaxListedItems));
                                  setLastSearchTotal(result->total);
                                  // Transitions depend on an issue's status, which may have
                                  // changed with the new list. They are loaded again when needed,
                                  // as moveForward does.
                                  setTransitionsByIssue({});
                                  // This must follow setIssues, because it checks the stored key
                                  // against the new list.
                                  keepSelectedIssueValid();
                                  setLoading(false);
                                  m_flight.finish(run);
                              });
        });
    });
}

// ---- Derived lists ------------------------------------------------------------------------------

QList<JiraIssueItem> JiraManager::activeIssues() const
{
    QList<JiraIssueItem> active;
    for (const JiraIssueItem& issue : m_issues) {
        // An issue without a category counts as active. Lower-casing leaves out "Done" as well as
        // "done".
        if (!issue.statusCategoryKey || issue.statusCategoryKey->toLower() != u"done")
            active.append(issue);
    }
    return active;
}

std::optional<JiraIssueItem> JiraManager::selectedIssue() const
{
    // Falls back to the first active issue without storing that choice; keepSelectedIssueValid is
    // what writes it.
    const QList<JiraIssueItem> active = activeIssues();
    if (active.isEmpty())
        return std::nullopt;
    if (const auto stored = jiraSettings::selectedIssueKey.get(m_store)) {
        for (const JiraIssueItem& issue : active) {
            if (issue.key == *stored)
                return issue;
        }
    }
    return active.first();
}

void JiraManager::keepSelectedIssueValid()
{
    const QList<JiraIssueItem> active = activeIssues();
    if (const auto stored = jiraSettings::selectedIssueKey.get(m_store)) {
        for (const JiraIssueItem& issue : active) {
            if (issue.key == *stored)
                return;
        }
    }
    // Reached when no key is stored or its issue is no longer active. If A-1 was selected and is
    // now done while A-2 is the first active issue, A-2 is stored; with no active issues the
    // selection is cleared.
    jiraSettings::selectedIssueKey.set(m_store,
                                       active.isEmpty() ? std::nullopt : std::optional<QString>(active.first().key));
}

QStringList JiraManager::activeStatusNames() const
{
    QStringList names;
    for (const JiraIssueItem& issue : activeIssues()) {
        // Names keep the order in which they first appear: Review, To Do, Review gives Review, To
        // Do.
        if (!names.contains(issue.statusName))
            names.append(issue.statusName);
    }
    return names;
}

QList<JiraIssueItem> JiraManager::activeIssuesInStatus(const QString& statusName) const
{
    QList<JiraIssueItem> matching;
    for (const JiraIssueItem& issue : activeIssues()) {
        // The comparison is exact, including letter case, so pass a name as activeStatusNames
        // returns it.
        if (issue.statusName == statusName)
            matching.append(issue);
    }
    return matching;
}

} // namespace tessarine::widgets::team

#include "moc_JiraManager.cpp"
