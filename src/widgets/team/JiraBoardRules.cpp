/*
 * Holds the rules for ordering a Jira board and for finding the transitions that take an issue
 * forward; the functions keep no state between calls. For the board, issues are grouped by project
 * and then by status, and sorted by category and name. For the forward step, forwardCandidates()
 * filters the transitions, statusOrder() puts the current and the reachable statuses in one line,
 * and the public functions pick what lies after the current one. Both sides rest on
 * forwardCategoryRank(), but treat an unknown category differently.
 */
#include "widgets/team/JiraBoardRules.h"

#include <QCollator>
#include <QHash>
#include <QLocale>

#include <algorithm>

namespace tessarine::widgets::team {

namespace {

// Number-aware and in the user's language, as a file manager sorts names; letters that differ only in
// case still order consistently.
QCollator standardCollator()
{
    // Numeric mode puts "AB-2" before "AB-10", which a comparison by character would reverse.
    QCollator collator{QLocale()};
    collator.setNumericMode(true);
    return collator;
}

QCollator caseInsensitiveCollator()
{
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// The form in which status names are compared for transitions: " In Progress " and "in progress"
// are the same status there. Board columns use the name as it is.
QString normalisedStatus(const QString& name)
{
    return name.trimmed().toLower();
}

std::optional<QString> lowered(const std::optional<QString>& key)
{
    return key ? std::optional<QString>(key->toLower()) : std::nullopt;
}

bool isKnownCategory(const std::optional<QString>& key)
{
    const auto lower = lowered(key);
    return lower && (*lower == u"new" || *lower == u"indeterminate" || *lower == u"done");
}

// Code points of the canonical (NFC) form, not UTF-16 units: the two differ above U+FFFF.
bool plainLess(const QString& a, const QString& b)
{
    // U+1F600 shows the difference: its first UTF-16 unit is D83D, which sorts before U+FF21,
    // while its code point sorts after it.
    const QList<uint> left = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> right = b.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(left.cbegin(), left.cend(), right.cbegin(), right.cend());
}

// What the forward rules need to know about an issue: its normalised status name, the rank of its
// category (-1 if unknown) and the transitions under consideration.
struct ForwardContext {
    QString current;
    int currentRank = -1;
    QList<JiraTransitionItem> candidates;
};

ForwardContext forwardCandidates(const QList<JiraTransitionItem>& transitions, const JiraIssueItem& issue)
{
    ForwardContext context;
    context.current = normalisedStatus(issue.statusName);
    context.currentRank = forwardCategoryRank(issue.statusCategoryKey);
    for (const JiraTransitionItem& transition : transitions) {
        if (normalisedStatus(transition.targetStatusName) == context.current)
            continue;
        // A move back to an earlier category is never forward; unknown categories get the benefit.
        const auto& category = transition.targetStatusCategoryKey;
        // From an indeterminate status (rank 1), a target in "new" (0) is dropped, while targets
        // in "indeterminate" (1) or "done" (2) stay. If the current rank is -1, no target is
        // dropped by this test.
        if (!category || !isKnownCategory(category) || forwardCategoryRank(category) >= context.currentRank)
            context.candidates.append(transition);
    }
    return context;
}

// Returns each normalised name once, the current status included, sorted by rank and then by name.
// If several candidates lead to the same name, the highest of their ranks counts.
QStringList statusOrder(const ForwardContext& context)
{
    QHash<QString, int> ranks{{context.current, context.currentRank}};
    QStringList names{context.current};
    for (const JiraTransitionItem& candidate : context.candidates) {
        const QString name = normalisedStatus(candidate.targetStatusName);
        const int rank = forwardCategoryRank(candidate.targetStatusCategoryKey);
        const auto it = ranks.find(name);
        if (it != ranks.end()) {
            *it = std::max(*it, rank);
        } else {
            ranks.insert(name, rank);
            names.append(name);
        }
    }
    const QCollator collator = standardCollator();
    std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        const int ra = ranks.value(a);
        const int rb = ranks.value(b);
        if (ra != rb)
            return ra < rb;
        return collator.compare(a, b) < 0;
    });
    return names;
}

} // namespace

// A custom query replaces the default entirely, so includeDoneAssigned has no effect beside one. A
// query of nothing but spaces counts as none.
QString effectiveJql(const QString& customJql, bool includeDoneAssigned)
{
    const QString custom = customJql.trimmed();
    if (!custom.isEmpty())
        return custom;
    if (includeDoneAssigned)
        return QStringLiteral("assignee = currentUser() ORDER BY updated DESC");
    return QStringLiteral("assignee = currentUser() AND statusCategory != Done ORDER BY updated DESC");
}

// Turns the -1 of an unknown or absent category into 99, so such columns stand after the done ones
// instead of before the new ones.
int columnCategoryRank(const std::optional<QString>& categoryKey)
{
    const int rank = forwardCategoryRank(categoryKey);
    return rank < 0 ? 99 : rank;
}

int forwardCategoryRank(const std::optional<QString>& categoryKey)
{
    const auto key = lowered(categoryKey);
    if (!key)
        return -1;
    if (*key == u"new")
        return 0;
    if (*key == u"indeterminate")
        return 1;
    if (*key == u"done")
        return 2;
    return -1;
}

QString jiraProjectKey(const QString& issueKey)
{
    // Cuts at the first dash: "PROJ-12" gives "PROJ", and a key without a dash is its own project.
    const qsizetype dash = issueKey.indexOf(u'-');
    return dash < 0 ? issueKey : issueKey.left(dash);
}

QList<JiraStatusColumn> jiraStatusColumns(const QList<JiraIssueItem>& issues)
{
    QList<JiraStatusColumn> columns;
    // Holds positions in columns as they are filled, so it is of no use once the columns are
    // sorted below.
    QHash<QString, qsizetype> indexByName;
    for (const JiraIssueItem& issue : issues) {
        const auto it = indexByName.constFind(issue.statusName);
        if (it == indexByName.cend()) {
            indexByName.insert(issue.statusName, columns.size());
            columns.append(JiraStatusColumn{issue.statusName, {issue}});
        } else {
            columns[*it].issues.append(issue);
        }
    }
    const QCollator collator = standardCollator();
    std::stable_sort(columns.begin(), columns.end(), [&](const JiraStatusColumn& a, const JiraStatusColumn& b) {
        // A column is created with its first issue, so first() has something to return. That
        // issue, the earliest in the input, sets the rank for the whole column, so the columns
        // must be sorted before the issues inside them are.
        const int ra = columnCategoryRank(a.issues.first().statusCategoryKey);
        const int rb = columnCategoryRank(b.issues.first().statusCategoryKey);
        if (ra != rb)
            return ra < rb;
        return collator.compare(a.statusName, b.statusName) < 0;
    });
    for (JiraStatusColumn& column : columns) {
        std::stable_sort(
            column.issues.begin(), column.issues.end(),
            [&](const JiraIssueItem& a, const JiraIssueItem& b) { return collator.compare(a.key, b.key) < 0; });
    }
    return columns;
}

// Projects are ordered by plainLess() and so come out the same in each language, unlike the
// columns and issues within them, which follow the user's locale.
QList<JiraProjectGroup> jiraProjectGroups(const QList<JiraIssueItem>& issues)
{
    QList<QString> keys;
    QHash<QString, QList<JiraIssueItem>> issuesByProject;
    for (const JiraIssueItem& issue : issues) {
        const QString project = jiraProjectKey(issue.key);
        auto it = issuesByProject.find(project);
        if (it == issuesByProject.end()) {
            keys.append(project);
            it = issuesByProject.insert(project, {});
        }
        it->append(issue);
    }
    std::stable_sort(keys.begin(), keys.end(), plainLess);
    QList<JiraProjectGroup> groups;
    groups.reserve(keys.size());
    for (const QString& key : keys)
        groups.append(JiraProjectGroup{key, jiraStatusColumns(issuesByProject.value(key))});
    return groups;
}

// Uses the candidates as they are passed, without the filter of forwardCandidates(). One that
// leads to the current status is merged with it and can raise its rank.
QStringList jiraStatusOrder(const JiraIssueItem& issue, const QList<JiraTransitionItem>& candidates)
{
    ForwardContext context;
    context.current = normalisedStatus(issue.statusName);
    context.currentRank = forwardCategoryRank(issue.statusCategoryKey);
    context.candidates = candidates;
    return statusOrder(context);
}

QList<JiraTransitionItem> orderedForwardTransitions(const QList<JiraTransitionItem>& transitions,
                                                    const JiraIssueItem& issue)
{
    const ForwardContext context = forwardCandidates(transitions, issue);
    // Without a known rank there is no place to measure from, so the candidates come back
    // unsorted, in the order they were given.
    if (context.candidates.isEmpty() || context.currentRank < 0)
        return context.candidates;

    const QStringList order = statusOrder(context);
    const qsizetype currentPosition = order.indexOf(context.current);
    QList<std::pair<qsizetype, JiraTransitionItem>> kept;
    for (const JiraTransitionItem& candidate : context.candidates) {
        const qsizetype position = order.indexOf(normalisedStatus(candidate.targetStatusName));
        // Take "In Progress" with targets Blocked, Review (both indeterminate) and Done. The order
        // is blocked, in progress, review, done, so the current position is 1; Blocked at 0 is
        // left out, and Review at 2 and Done at 3 are kept.
        if (position > currentPosition)
            kept.append({position, candidate});
    }
    const QCollator collator = caseInsensitiveCollator();
    std::stable_sort(kept.begin(), kept.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        // Equal positions mean names that differ only in case or outer spaces. If they compare
        // equal here too, the stable sort keeps the order they were given in.
        return collator.compare(a.second.targetStatusName, b.second.targetStatusName) < 0;
    });
    QList<JiraTransitionItem> result;
    result.reserve(kept.size());
    for (const auto& entry : kept)
        result.append(entry.second);
    return result;
}

std::optional<JiraTransitionItem> forwardTransition(const QList<JiraTransitionItem>& transitions,
                                                    const JiraIssueItem& issue)
{
    const ForwardContext context = forwardCandidates(transitions, issue);
    if (context.candidates.isEmpty())
        return std::nullopt;
    if (context.currentRank < 0)
        return context.candidates.first();

    const QStringList order = statusOrder(context);
    // Names after the current one all come from candidates, so the nearest one yields a result,
    // and of several transitions to it the first given wins. If the current status is last, the
    // loop does not run and there is no forward step.
    for (qsizetype position = order.indexOf(context.current) + 1; position < order.size(); ++position) {
        for (const JiraTransitionItem& candidate : context.candidates) {
            if (normalisedStatus(candidate.targetStatusName) == order.at(position))
                return candidate;
        }
    }
    return std::nullopt;
}

// Builds a label such as "To Do → Done", with outer spaces removed. With a blank target name there
// is no route to show, so the transition's own name is used.
QString transitionRouteLabel(const QString& currentStatusName, const JiraTransitionItem& transition)
{
    const QString target = transition.targetStatusName.trimmed();
    if (target.isEmpty())
        return transition.transitionName;
    return currentStatusName.trimmed() + QStringLiteral(" → ") + target;
}

} // namespace tessarine::widgets::team
