#pragma once

#include "widgets/team/JiraRecords.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The rules behind the Jira widget's lists and its forward arrow: which query runs, how issues fall into
// projects and status columns, and which transitions move an issue forward. Pure functions; names are
// compared the way a file manager sorts (number-aware, in the user's language).
namespace tessarine::widgets::team {

// The custom query when it is not blank (trimmed), else the assigned-issues query with or without
// the Done category.
QString effectiveJql(const QString& customJql, bool includeDoneAssigned);

// "new", "indeterminate", "done" (any case) rank 0, 1, 2; anything else 99 for columns, -1 for moves.
int columnCategoryRank(const std::optional<QString>& categoryKey);
int forwardCategoryRank(const std::optional<QString>& categoryKey);

// The part of an issue key before its first "-", or the whole key.
QString jiraProjectKey(const QString& issueKey);

struct JiraStatusColumn {
    QString statusName;
    QList<JiraIssueItem> issues;
    friend bool operator==(const JiraStatusColumn&, const JiraStatusColumn&) = default;
};

struct JiraProjectGroup {
    QString projectKey;
    QList<JiraStatusColumn> columns;
    friend bool operator==(const JiraProjectGroup&, const JiraProjectGroup&) = default;
};

// Columns by category rank, then name; issues inside by key ("ABC-9" before "ABC-10").
QList<JiraStatusColumn> jiraStatusColumns(const QList<JiraIssueItem>& issues);
// Projects in plain code-point order of their keys, each with its columns.
QList<JiraProjectGroup> jiraProjectGroups(const QList<JiraIssueItem>& issues);

// The statuses of the issue's workflow as seen from the issue (normalised names: trimmed, lower case),
// by category rank, then name. Only meaningful when the issue's own category is known.
QStringList jiraStatusOrder(const JiraIssueItem& issue, const QList<JiraTransitionItem>& candidates);
// The transitions that lead past the issue's status, nearest first.
QList<JiraTransitionItem> orderedForwardTransitions(const QList<JiraTransitionItem>& transitions,
                                                    const JiraIssueItem& issue);
// The next stage: the first transition, in server order, to the nearest status past the issue's own.
std::optional<JiraTransitionItem> forwardTransition(const QList<JiraTransitionItem>& transitions,
                                                    const JiraIssueItem& issue);

// "Current → Target", or the transition's own name when it names no target.
QString transitionRouteLabel(const QString& currentStatusName, const JiraTransitionItem& transition);

} // namespace tessarine::widgets::team
