// Loading an issue's transitions and moving issues through their workflow.

#include "widgets/team/JiraManager.h"

#include "platform/log/LogCategories.h"
#include "platform/words/TextUnits.h"
#include "strip/TessarineNotificationManager.h"
#include "widgets/team/JiraBoardRules.h"

#include <QTextBoundaryFinder>

namespace tessarine::widgets::team {

namespace {

// The `done` callbacks default to empty and calling an empty std::function throws, so the endings
// below go through this check.
void call(const std::function<void()>& done)
{
    if (done)
        done();
}

// Grapheme clusters, so a flag or an accented letter is never cut in half.
QList<qsizetype> graphemeBoundaries(const QString& text)
{
    // The finder starts at 0 and moves before it reports, so 0 is not in the list. Each entry is
    // the end of one cluster and the size is the number of clusters: "abc" gives 1, 2, 3.
    QList<qsizetype> boundaries;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = finder.toNextBoundary(); at != -1; at = finder.toNextBoundary())
        boundaries.append(at);
    return boundaries;
}

} // namespace

QString jiraMoveAnnouncement(const QString& issueKey, const JiraIssueItem* issue)
{
    // The pointer is null when the refreshed list no longer holds the issue, and also after a
    // failed refresh, which empties the list.
    if (!issue)
        return issueKey + QStringLiteral(" updated");
    QString title = issue->summary.trimmed();
    // The placeholder counts as no title, so the message goes straight from the key to the status.
    if (title == u"(no summary)")
        title.clear();
    const QList<qsizetype> boundaries = graphemeBoundaries(title);
    // boundaries.at(38) is the end of the 39th cluster. A title of 42 clusters stays whole, while
    // one of 43 becomes 39 clusters and the ellipsis, so a cut always saves at least three.
    if (boundaries.size() >= 43)
        title = title.left(boundaries.at(38)) + QStringLiteral("…");
    QString message = jiraProjectKey(issueKey) + QStringLiteral(" - ") + issueKey;
    // The title and status come from Jira: a direction override in one must not turn the rest round.
    if (!title.isEmpty())
        message += QStringLiteral(" — ") + platform::isolatedText(title);
    return message + QStringLiteral(" → ") + platform::isolatedText(issue->statusName);
}

void JiraManager::loadTransitions(const QString& issueKey, std::function<void()> done,
                                  const JiraCancellationToken& cancellation)
{
    makeClient(
        [this, issueKey, done, cancellation](const JiraResult<JiraRESTClient>& client) {
            if (!client) {
                // An empty entry is stored on failure too, so listeners hear that the load has
                // ended. The loading mark is not set yet, so there is none to clear.
                storeTransitions(issueKey, {});
                qCCritical(platform::lcJira, "transitions client %s: %s", qUtf8Printable(issueKey),
                           qUtf8Printable(client.error().logText()));
                return call(done);
            }
            markLoadingTransitions(issueKey, true);
            auto finished = [this, issueKey, done](const JiraResult<QList<JiraTransitionDTO>>& reply) {
                QList<JiraTransitionItem> items;
                if (reply) {
                    for (const JiraTransitionDTO& transition : *reply)
                        items.append(makeJiraTransitionItem(transition));
                } else {
                    qCCritical(platform::lcJira, "transitions %s: %s", qUtf8Printable(issueKey),
                               qUtf8Printable(reply.error().logText()));
                }
                // The result is stored before `done` runs because continueForward reads it from
                // m_transitionsByIssue. After an error the list is still empty.
                storeTransitions(issueKey, items);
                markLoadingTransitions(issueKey, false);
                call(done);
            };
            // The token may have been cancelled while makeClient was looking up the cloud id.
            // Ending through the same handler clears the loading mark and runs `done`.
            if (cancellation && cancellation->isCancelled())
                return finished(std::unexpected(JiraError::transport(QStringLiteral("Request cancelled"))));
            auto request = client->fetchTransitions(issueKey, this, finished);
            // From here cancel() aborts this fetch instead of the cloud id lookup tracked earlier.
            if (cancellation)
                cancellation->track(request);
        },
        cancellation);
}

QList<JiraTransitionItem> JiraManager::forwardTransitions(const QString& issueKey) const
{
    // Nothing is fetched here: an issue whose transitions have not been loaded gives an empty
    // list.
    const JiraIssueItem* issue = findIssue(issueKey);
    if (!issue)
        return {};
    return orderedForwardTransitions(m_transitionsByIssue.value(issueKey), *issue);
}

void JiraManager::finishMove(const QString& issueKey, std::function<void()> done)
{
    // The loaded transitions were those offered from the status the issue has just left.
    dropTransitions(issueKey);
    // A refresh that began before the move would bring the issue back in its old place.
    startRefresh(
        [this, issueKey, done] {
            // The announcement looks the issue up in the refreshed list, so it names the new
            // status. The moving mark stays until then, and `done` comes last because it also
            // releases the hold taken by beginMove.
            announceMove(issueKey);
            markMoving(issueKey, false);
            call(done);
        },
        platform::SingleFlight::Join::never);
}

std::optional<std::function<void()>> JiraManager::beginMove(const QString& issueKey, std::function<void()> done)
{
    const platform::InFlight::Hold run = m_moves.begin(issueKey);
    if (!run) {
        // A refused move still runs its `done`. The empty result tells the caller to stop without
        // calling it again.
        call(done);
        return std::nullopt;
    }
    return [run, done] {
        // The hold ends before `done` runs, so `done` may itself start another move of the same
        // issue.
        run->end();
        call(done);
    };
}

void JiraManager::applyTransition(const QString& issueKey, const QString& transitionId, std::function<void()> done)
{
    // `done` is moved away here, so only the returned wrapper may be used afterwards.
    if (std::optional<std::function<void()>> held = beginMove(issueKey, std::move(done)))
        postMove(issueKey, transitionId, std::move(*held));
}

// The caller must already hold the move, with `done` as the wrapper from beginMove. Each way out
// has to run it, or later moves of this issue would be refused.
void JiraManager::postMove(const QString& issueKey, const QString& transitionId, std::function<void()> done)
{
    makeClient([this, issueKey, transitionId, done](const JiraResult<JiraRESTClient>& client) {
        if (!client) {
            setLastError(jiraFriendlyErrorMessage(client.error()));
            return call(done);
        }
        // The mark is set only once there is a client, so the failure above has nothing to undo.
        markMoving(issueKey, true);
        setLastError(std::nullopt);
        client->postTransition(issueKey, transitionId, this, [this, issueKey, done](const JiraResult<void>& posted) {
            if (!posted) {
                setLastError(jiraFriendlyErrorMessage(posted.error()));
                markMoving(issueKey, false);
                return call(done);
            }
            finishMove(issueKey, done);
        });
    });
}

void JiraManager::continueForward(const QString& issueKey, bool loaded, std::function<void()> done)
{
    const QList<JiraTransitionItem> transitions = m_transitionsByIssue.value(issueKey);
    const JiraIssueItem* issue = findIssue(issueKey);
    if (!issue)
        return call(done);
    if (transitions.isEmpty()) {
        // loadTransitions stores an empty list after an error as well, so this message replaces
        // the fetch error in that case.
        if (loaded)
            setLastError(QStringLiteral("No transitions available for %1.").arg(issueKey));
        return call(done);
    }
    // postMove is called directly because the hold is already taken: applyTransition would ask for
    // it again and be refused.
    if (const auto next = forwardTransition(transitions, *issue))
        return postMove(issueKey, next->transitionId, std::move(done));
    setLastError(QStringLiteral("No forward transition for %1.").arg(issueKey));
    call(done);
}

void JiraManager::moveForward(const QString& issueKey, std::function<void()> done)
{
    // The hold is taken before the transitions are loaded, so a second click during the fetch is
    // refused too.
    std::optional<std::function<void()>> held = beginMove(issueKey, std::move(done));
    if (!held)
        return;
    done = std::move(*held);
    if (!m_transitionsByIssue.value(issueKey).isEmpty())
        return continueForward(issueKey, false, std::move(done));
    loadTransitions(issueKey, [this, issueKey, done] { continueForward(issueKey, true, done); });
}

void JiraManager::moveIssue(const QString& issueKey, const QString& statusName, std::function<void()> done)
{
    std::optional<std::function<void()>> held = beginMove(issueKey, std::move(done));
    if (!held)
        return;
    done = std::move(*held);
    makeClient([this, issueKey, statusName, done](const JiraResult<JiraRESTClient>& client) {
        if (!client) {
            setLastError(jiraFriendlyErrorMessage(client.error()));
            return call(done);
        }
        // An issue already in the wanted status, whatever the letter case, ends here without a
        // request or an error.
        if (const JiraIssueItem* issue = findIssue(issueKey);
            issue && issue->statusName.compare(statusName, Qt::CaseInsensitive) == 0)
            return call(done);

        markMoving(issueKey, true);
        setLastError(std::nullopt);
        // The copy is captured by the reply handler, since the referenced result does not outlive
        // this callback and the post comes later.
        const JiraRESTClient rest = *client;
        rest.fetchTransitions(
            issueKey, this,
            [this, rest, issueKey, statusName, done](const JiraResult<QList<JiraTransitionDTO>>& transitions) {
                // Failures from here on share this ending, because the moving mark is now set and
                // must be removed.
                auto fail = [this, issueKey, done](const QString& message) {
                    setLastError(message);
                    markMoving(issueKey, false);
                    call(done);
                };
                if (!transitions)
                    return fail(jiraFriendlyErrorMessage(transitions.error()));
                const QString wanted = statusName.trimmed().toLower();
                const JiraTransitionDTO* match = nullptr;
                for (const JiraTransitionDTO& transition : *transitions) {
                    // The target status and its name are both optional, and a transition lacking
                    // either is skipped. Names are compared trimmed and lower-cased, so " In
                    // Review" matches "in review", and the first match wins.
                    if (transition.to && transition.to->name && transition.to->name->trimmed().toLower() == wanted) {
                        match = &transition;
                        break;
                    }
                }
                if (!match) {
                    return fail(
                        QStringLiteral(
                            "No workflow transition to “%1” for %2. Open the issue in Jira to see allowed moves.")
                            .arg(statusName, issueKey));
                }
                // `match` points into the reply, which lasts only for this handler, so the id is
                // used now and not captured.
                rest.postTransition(issueKey, match->id, this,
                                    [this, issueKey, done, fail](const JiraResult<void>& posted) {
                                        if (!posted)
                                            return fail(jiraFriendlyErrorMessage(posted.error()));
                                        finishMove(issueKey, done);
                                    });
            });
    });
}

void JiraManager::announceMove(const QString& issueKey)
{
    m_messages.show(jiraMoveAnnouncement(issueKey, findIssue(issueKey)), QStringLiteral("jira"), 2.4);
}

} // namespace tessarine::widgets::team
