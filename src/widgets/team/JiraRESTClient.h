#pragma once

#include "platform/net/HttpClient.h"
#include "widgets/team/JiraRecords.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <expected>
#include <functional>
#include <optional>

namespace tessarine::widgets::team {

// What can go wrong talking to Jira. The first four are the API's own errors with fixed texts; the
// others carry the description the platform gives (a timeout, a refused connection, a reply that does
// not decode).
struct JiraError {
    enum class Kind { http, scopedResolveFailed, notConfigured, invalidURL, transport, decoding };

    Kind kind = Kind::transport;
    // http: the reply's status, -1 when the reply was not an HTTP reply.
    int status = 0;
    // http and scopedResolveFailed: the server's message; transport and decoding: the description.
    // Short enough for a tooltip: a server's page never lands here.
    std::optional<QString> message;
    // For the log only: an excerpt of what the server answered, or why a reply did not decode.
    std::optional<QString> detail;

    static JiraError http(int status, std::optional<QString> message);
    static JiraError scopedResolveFailed(std::optional<QString> message);
    static JiraError notConfigured() { return {Kind::notConfigured, 0, std::nullopt, std::nullopt}; }
    static JiraError invalidURL() { return {Kind::invalidURL, 0, std::nullopt, std::nullopt}; }
    static JiraError transport(const QString& description) { return {Kind::transport, 0, description, std::nullopt}; }
    static JiraError decoding(std::optional<QString> detail = std::nullopt);

    bool isJiraAPIError() const { return kind != Kind::transport && kind != Kind::decoding; }
    // The user text (for the API's errors, the fixed texts of jiraErrorDescription).
    QString description() const;
    // One log line: the description and, when known, the excerpt of the server's answer.
    QString logText() const;
};

QString jiraErrorDescription(const JiraError& error);
// The text the manager shows: the error's own text, except that Jira's own 401 and a platform error
// mentioning "401" or "Unauthorized" become the credentials hint.
QString jiraFriendlyErrorMessage(const JiraError& error);

template <typename T>
using JiraResult = std::expected<T, JiraError>;
template <typename T>
using JiraCallback = std::function<void(const JiraResult<T>&)>;
using JiraDone = std::function<void(const JiraResult<void>&)>;
// What a reply is read as, on a worker: the body (or the failure) in, the operation's result out.
template <typename T>
using JiraReader = std::function<JiraResult<T>(const JiraResult<QByteArray>&)>;

// Where Jira requests go besides the user's own site, and how long each may take. The addresses are
// configuration: the program reads them from TESSARINE_JIRA_GATEWAY_URL and TESSARINE_JIRA_PRODUCT_URL,
// and TESSARINE_JIRA_URL sends what would go to the user's site to another origin (a proxy, a fake
// server). Plain http is accepted only for this machine, since requests carry the user's credentials.
struct JiraConnection {
    QUrl gateway{QStringLiteral("https://api.atlassian.com")};
    QUrl productPage{QStringLiteral("https://www.atlassian.com/software/jira")};
    std::optional<QUrl> siteOrigin;
    std::chrono::milliseconds requestTimeout = std::chrono::seconds(60);

    static JiraConnection fromEnvironment();
    // `url` on the user's site, moved to siteOrigin when one is set.
    QUrl onSite(const QUrl& url) const;
};

// Site and credential helpers, all pure.
// "https://" and the bare host of the typed site, or none (blank, no host, or a host that itself
// begins with "http" typed without a scheme).
std::optional<QString> canonicalJiraSite(const QString& siteText);
QString jiraSiteHostKey(const QString& address);
bool isJiraConfigured(const QString& siteURL, const QString& email, const QString& apiToken);
std::expected<QString, JiraError> jiraBasicAuthHeader(const QString& email, const QString& token);
// The settings a cached cloud id belongs to. Kept as a SHA-256 digest, so the token itself never sits
// in an observable value: equal settings give equal digests, which is all a comparison needs.
QString jiraScopedCacheKey(const QString& siteURL, const QString& email, const QString& apiToken, bool scoped);
// The address "Open Jira" opens: the canonical site, else the product page.
QUrl jiraSiteURLToOpen(const QString& siteURL, const JiraConnection& connection);
// The canonical site with "/browse/<key>" as its path; none without a site or a usable key. The key is
// set as a path, never parsed, so it cannot reach the query, the fragment or another host.
std::optional<QUrl> jiraIssueURL(const QString& siteURL, const QString& issueKey);

// Resolves the cloud id of a site for scoped tokens; sends no credentials.
QPointer<platform::HttpCall> resolveJiraCloudId(platform::HttpClient& http, const JiraConnection& connection,
                                                const QString& canonicalSite, QObject* context,
                                                JiraCallback<QString> done);

// One Jira Cloud REST v3 client, built for each operation from the settings of that moment.
class JiraRESTClient {
public:
    struct Root {
        enum class Kind { direct, scoped };
        Kind kind = Kind::direct;
        // direct: the canonical site without surrounding "/"; scoped: the cloud id.
        QString value;

        static Root direct(QString sitePrefix) { return {Kind::direct, std::move(sitePrefix)}; }
        static Root scoped(QString cloudId) { return {Kind::scoped, std::move(cloudId)}; }
        friend bool operator==(const Root&, const Root&) = default;
    };

    JiraRESTClient(Root root, QString authHeader, platform::HttpClient& http, JiraConnection connection);

    const Root& root() const { return m_root; }
    const QString& authHeader() const { return m_authHeader; }

    // `path` has no leading "/" and is already encoded (issue keys through jiraIssuePath).
    std::expected<QUrl, JiraError> jiraURL(const QString& path) const;
    // "rest/api/3/issue/" + the key as one encoded segment + `suffix`; "", "." and ".." are refused.
    static std::expected<QString, JiraError> jiraIssuePath(const QString& issueKey, const QString& suffix);

    // Each operation calls `done` once, on the main thread, unless `context` is destroyed first. The
    // returned call (null once finished) can be aborted, which ends the operation as a transport error.
    template <typename T>
    QPointer<platform::HttpCall> jiraRequest(const QString& path, platform::HttpMethod method,
                                             const std::optional<QByteArray>& body, QObject* context,
                                             JiraReader<T> read, JiraCallback<T> done) const;
    QPointer<platform::HttpCall> myself(QObject* context, JiraCallback<QString> done) const;
    QPointer<platform::HttpCall> searchIssues(const QString& jql, qint64 maxResults, QObject* context,
                                              JiraCallback<JiraSearchResult> done) const;
    QPointer<platform::HttpCall> fetchTransitions(const QString& issueKey, QObject* context,
                                                  JiraCallback<QList<JiraTransitionDTO>> done) const;
    QPointer<platform::HttpCall> postTransition(const QString& issueKey, const QString& transitionId, QObject* context,
                                                JiraDone done) const;

private:
    Root m_root;
    QString m_authHeader;
    platform::HttpClient* m_http;
    JiraConnection m_connection;
};

} // namespace tessarine::widgets::team
