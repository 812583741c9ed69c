#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QList>
#include <QString>

#include <expected>
#include <optional>

// The Jira widget's value records and the wire records of the Jira Cloud REST API it reads. Decoding
// is strict where the API's shape is promised: a required field that is missing or of the wrong kind,
// or an optional one of the wrong kind, makes the whole reply undecodable; absent and null optional
// fields are fine and unknown fields are ignored.
namespace tessarine::widgets::team {

struct JiraIssueItem {
    QString key;
    QString summary;
    QString statusName;
    std::optional<QString> statusCategoryKey;
    std::optional<QString> issueTypeName;

    friend bool operator==(const JiraIssueItem&, const JiraIssueItem&) = default;
};

struct JiraTransitionItem {
    QString transitionId;
    QString transitionName;
    QString targetStatusName;
    std::optional<QString> targetStatusCategoryKey;

    friend bool operator==(const JiraTransitionItem&, const JiraTransitionItem&) = default;
};

size_t qHash(const JiraIssueItem& item, size_t seed = 0);
size_t qHash(const JiraTransitionItem& item, size_t seed = 0);

// One transition of the transitions reply, as sent.
struct JiraTransitionDTO {
    struct Target {
        std::optional<QString> name;
        std::optional<QString> id;
        std::optional<QString> statusCategoryKey;
    };
    QString id;
    std::optional<QString> name;
    std::optional<Target> to;
};

struct JiraSearchResult {
    QList<JiraIssueItem> issues;
    qint64 total = 0;
};

struct JiraMyselfDTO {
    std::optional<QString> displayName;
    std::optional<QString> emailAddress;
};

// Why a body could not be read as the record asked for; shown to the user as the platform's usual text.
struct JiraDecodingError {
    QString detail; // for the log only
};

template <typename T>
using JiraDecoded = std::expected<T, JiraDecodingError>;

// "(no summary)" for a blank or missing summary, "Unknown" status without a status object.
JiraDecoded<JiraSearchResult> decodeJiraSearchReply(const QByteArray& body);
JiraDecoded<JiraMyselfDTO> decodeJiraMyself(const QByteArray& body);
JiraDecoded<QList<JiraTransitionDTO>> decodeJiraTransitions(const QByteArray& body);
// The "cloudId" of the tenant-info document, as sent.
JiraDecoded<QString> decodeJiraTenantInfo(const QByteArray& body);
// The first "errorMessages" entry of an error body, when the body decodes as one and that entry is not
// empty. An "errors" object whose values are not lists of texts makes the body undecodable.
std::optional<QString> jiraErrorBodyMessage(const QByteArray& body);

// The request bodies, serialised without options.
QByteArray encodeJiraSearchRequest(const QString& jql, qint64 maxResults);
QByteArray encodeJiraTransitionPost(const QString& transitionId);

// The record built from one transition of the reply: the trimmed name, else "→ " and the target,
// else "Move"; the trimmed target name ("" without one) and its category key as sent.
JiraTransitionItem makeJiraTransitionItem(const JiraTransitionDTO& transition);

} // namespace tessarine::widgets::team
