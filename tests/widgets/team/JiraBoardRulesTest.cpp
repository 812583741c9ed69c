/*
 * Checks the rules behind a Jira board by handing hand-built values to free functions and
 * comparing what comes back, with no network and no event loop. Issues and transitions come from
 * the fixture's small builders, and results are reduced to lists of keys or ids so that a
 * comparison covers content and order at once. The fixture's shared state is the default QLocale,
 * which is changed before a test and put back after it. The last test runs outside the fixture: it
 * converts single transitions and puts nothing in order.
 */
#include "widgets/team/JiraBoardRules.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace tessarine::widgets::team {
namespace {

// Name order depends on the language: every test here runs in US English.
class JiraBoardRulesTest : public ::testing::Test {
protected:
    // The default locale belongs to the whole process, so this must run before any rule that
    // compares names, and TearDown() must undo it for the tests that follow.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(m_previous); }

    // Fills the two fields these tests do not care about: the summary is made from the key and the
    // last member stays empty. A category of std::nullopt stands for an issue whose category is
    // not known.
    static JiraIssueItem issue(const QString& key, const QString& status, std::optional<QString> category)
    {
        return JiraIssueItem{key, QStringLiteral("Summary of ") + key, status, std::move(category), std::nullopt};
    }
    // With no name given, the transition is called like its target, so a case only spells out a
    // name where the name matters, as in RowLabels.
    static JiraTransitionItem to(const QString& id, const QString& target, std::optional<QString> category,
                                 const QString& name = {})
    {
        return JiraTransitionItem{id, name.isEmpty() ? target : name, target, std::move(category)};
    }
    // Keeps the order of the input, so comparing two lists also checks the sorting. A failure then
    // prints short ids instead of whole structs.
    static QStringList ids(const QList<JiraTransitionItem>& transitions)
    {
        QStringList list;
        for (const auto& t : transitions)
            list.append(t.transitionId);
        return list;
    }
    static QStringList keys(const QList<JiraIssueItem>& issues)
    {
        QStringList list;
        for (const auto& i : issues)
            list.append(i.key);
        return list;
    }

private:
    // A default-constructed QLocale takes the default in force at that moment. GoogleTest builds
    // the fixture before it calls SetUp(), so this holds the locale from before the switch.
    QLocale m_previous;
};

TEST_F(JiraBoardRulesTest, EffectiveQuery)
{
    struct Case {
        QString custom;
        bool includeDone;
        QString expected;
    };
    const QString open = QStringLiteral("assignee = currentUser() AND statusCategory != Done ORDER BY updated DESC");
    const QString all = QStringLiteral("assignee = currentUser() ORDER BY updated DESC");
    // A blank query counts as none, even one of spaces and a line break, and only then does
    // includeDone choose between the two built-in queries. A query of the user's own is trimmed
    // and otherwise left alone: "project = ABC" with includeDone false gains no filter on done
    // issues.
    const QList<Case> cases = {
        {QString(), false, open},
        {QString(), true, all},
        {QStringLiteral("  \n "), true, all},
        {QStringLiteral("  project = ABC \n"), true, QStringLiteral("project = ABC")},
        {QStringLiteral("project = ABC"), false, QStringLiteral("project = ABC")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.custom.toStdString());
        EXPECT_EQ(effectiveJql(c.custom, c.includeDone), c.expected);
    }
}

TEST_F(JiraBoardRulesTest, CategoryRanksAndProjectKeys)
{
    // The two ranks agree for the three known categories and part ways for anything else. An
    // unknown or absent category gets 99 as a column, which sorts it behind 0, 1 and 2, but -1 as
    // a forward rank, below them.
    struct Case {
        std::optional<QString> key;
        int column;
        int forward;
    };
    // The mixed letter cases are deliberate input: "Indeterminate" and "DONE" must rank like their
    // lower-case forms.
    for (const Case& c : QList<Case>{{QStringLiteral("new"), 0, 0},
                                     {QStringLiteral("Indeterminate"), 1, 1},
                                     {QStringLiteral("DONE"), 2, 2},
                                     {QStringLiteral("undefined"), 99, -1},
                                     {std::nullopt, 99, -1}}) {
        EXPECT_EQ(columnCategoryRank(c.key), c.column);
        EXPECT_EQ(forwardCategoryRank(c.key), c.forward);
    }
    EXPECT_EQ(jiraProjectKey(QStringLiteral("ABC-12")), QStringLiteral("ABC"));
    // The project ends at the first hyphen, so "A-B-3" gives "A" and not "A-B". A key without a
    // hyphen is its own project.
    EXPECT_EQ(jiraProjectKey(QStringLiteral("A-B-3")), QStringLiteral("A"));
    EXPECT_EQ(jiraProjectKey(QStringLiteral("SOLO")), QStringLiteral("SOLO"));
}

TEST_F(JiraBoardRulesTest, ColumnsByCategoryThenNameWithKeysInNumberOrder)
{
    // The input order matches neither the expected column order nor the expected key order, so a
    // function that merely kept it would fail. ABC-10 stands before ABC-9 for the same reason.
    const QList<JiraIssueItem> issues = {
        issue(QStringLiteral("ABC-10"), QStringLiteral("Review"), QStringLiteral("indeterminate")),
        issue(QStringLiteral("ABC-3"), QStringLiteral("Done"), QStringLiteral("done")),
        issue(QStringLiteral("ABC-9"), QStringLiteral("Review"), QStringLiteral("indeterminate")),
        issue(QStringLiteral("ABC-1"), QStringLiteral("Triage"), std::nullopt),
        issue(QStringLiteral("ABC-2"), QStringLiteral("Backlog"), QStringLiteral("new")),
        issue(QStringLiteral("ABC-4"), QStringLiteral("Building"), QStringLiteral("indeterminate")),
        issue(QStringLiteral("ABC-5"), QStringLiteral("review"), QStringLiteral("indeterminate")),
    };
    const QList<JiraStatusColumn> columns = jiraStatusColumns(issues);
    QStringList names;
    for (const auto& column : columns)
        names.append(column.statusName);
    // new, then the in-progress columns by name (grouped as written, so two "review" columns), done,
    // and last a column whose first issue has no category.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Backlog"), QStringLiteral("Building"), QStringLiteral("review"),
                                  QStringLiteral("Review"), QStringLiteral("Done"), QStringLiteral("Triage")}));
    // Column 3 is "Review" with the capital. Its keys are compared by number: as plain text
    // "ABC-10" would come before "ABC-9", because '1' sorts before '9'. ABC-5 is missing here
    // since its status is written "review".
    EXPECT_EQ(keys(columns.at(3).issues), (QStringList{QStringLiteral("ABC-9"), QStringLiteral("ABC-10")}));
}

TEST_F(JiraBoardRulesTest, ProjectGroupsInPlainKeyOrder)
{
    // "abc-2" and "ABC-2" differ only in letter case and must land in separate groups. In project
    // ABC the issue in progress is listed before the one to do, so the column order below cannot
    // come from the input.
    const QList<JiraIssueItem> issues = {
        issue(QStringLiteral("XYZ-1"), QStringLiteral("To Do"), QStringLiteral("new")),
        issue(QStringLiteral("abc-2"), QStringLiteral("To Do"), QStringLiteral("new")),
        issue(QStringLiteral("ABC-2"), QStringLiteral("In Progress"), QStringLiteral("indeterminate")),
        issue(QStringLiteral("SOLO"), QStringLiteral("To Do"), QStringLiteral("new")),
        issue(QStringLiteral("ABC-1"), QStringLiteral("To Do"), QStringLiteral("new")),
    };
    const QList<JiraProjectGroup> groups = jiraProjectGroups(issues);
    QStringList projects;
    for (const auto& group : groups)
        projects.append(group.projectKey);
    // Upper case before lower case: plain code-point order, not the language's.
    EXPECT_EQ(projects, (QStringList{QStringLiteral("ABC"), QStringLiteral("SOLO"), QStringLiteral("XYZ"),
                                     QStringLiteral("abc")}));
    // An ASSERT rather than an EXPECT: the lines below index columns 0 and 1, and at() needs an
    // index inside the list.
    ASSERT_EQ(groups.first().columns.size(), 2);
    EXPECT_EQ(groups.first().columns.at(0).statusName, QStringLiteral("To Do"));
    EXPECT_EQ(keys(groups.first().columns.at(0).issues), QStringList{QStringLiteral("ABC-1")});
    EXPECT_EQ(groups.first().columns.at(1).statusName, QStringLiteral("In Progress"));
}

TEST_F(JiraBoardRulesTest, ForwardMovesFromAnIssuesPointOfView)
{
    // Shared by the first two cases and by the status order at the end. Transition 51 leads to "
    // in progress ", which trimmed and compared without letter case is the status "In Progress"
    // itself, so it is no move for an issue already there.
    const QList<JiraTransitionItem> workflow = {
        to(QStringLiteral("11"), QStringLiteral("To Do"), QStringLiteral("new")),
        to(QStringLiteral("21"), QStringLiteral("Blocked"), QStringLiteral("indeterminate")),
        to(QStringLiteral("31"), QStringLiteral("In Review"), QStringLiteral("indeterminate")),
        to(QStringLiteral("41"), QStringLiteral("Done"), QStringLiteral("done")),
        to(QStringLiteral("51"), QStringLiteral(" in progress "), QStringLiteral("indeterminate")),
    };
    // An empty next means that no stage lies ahead; it must go together with an empty ordered
    // list, as two of the cases show.
    struct Case {
        const char* name;
        JiraIssueItem issue;
        QList<JiraTransitionItem> transitions;
        QStringList ordered;
        std::optional<QString> next;
    };
    // In the first case the in-progress names sort as Blocked, In Progress, In Review. From In
    // Progress, 11 lies in an earlier category, 21 sorts before the issue's own status and 51 is
    // that status, which leaves 31 and then 41 in the done category. In the "Step" case a plain
    // text sort would put "Step 10" before "Step 2"; ordering by number gives 2, 9, 10.
    const QList<Case> cases = {
        {"in progress: Blocked sorts before it and drops out",
         issue(QStringLiteral("A-1"), QStringLiteral("In Progress"), QStringLiteral("indeterminate")),
         workflow,
         {QStringLiteral("31"), QStringLiteral("41")},
         QStringLiteral("31")},
        {"unknown category: every move to another status, in server order",
         issue(QStringLiteral("A-1"), QStringLiteral("In Progress"), std::nullopt),
         workflow,
         {QStringLiteral("11"), QStringLiteral("21"), QStringLiteral("31"), QStringLiteral("41")},
         QStringLiteral("11")},
        {"done with only moves back: nothing ahead",
         issue(QStringLiteral("A-1"), QStringLiteral("Done"), QStringLiteral("done")),
         {to(QStringLiteral("11"), QStringLiteral("To Do"), QStringLiteral("new")),
          to(QStringLiteral("12"), QStringLiteral("In Progress"), QStringLiteral("indeterminate"))},
         {},
         std::nullopt},
        {"two transitions to one status: both listed, the first one sent is next",
         issue(QStringLiteral("A-1"), QStringLiteral("To Do"), QStringLiteral("new")),
         {to(QStringLiteral("8"), QStringLiteral("Doing"), QStringLiteral("indeterminate")),
          to(QStringLiteral("7"), QStringLiteral("doing"), QStringLiteral("indeterminate"))},
         {QStringLiteral("8"), QStringLiteral("7")},
         QStringLiteral("8")},
        {"a target of unknown category is not forward for a known category",
         issue(QStringLiteral("A-1"), QStringLiteral("To Do"), QStringLiteral("new")),
         {to(QStringLiteral("1"), QStringLiteral("Parked"), QStringLiteral("custom")),
          to(QStringLiteral("2"), QStringLiteral("Doing"), QStringLiteral("indeterminate"))},
         {QStringLiteral("2")},
         QStringLiteral("2")},
        {"... but is for an unknown one",
         issue(QStringLiteral("A-1"), QStringLiteral("To Do"), QStringLiteral("custom")),
         {to(QStringLiteral("1"), QStringLiteral("Parked"), QStringLiteral("custom")),
          to(QStringLiteral("2"), QStringLiteral("Doing"), QStringLiteral("indeterminate"))},
         {QStringLiteral("1"), QStringLiteral("2")},
         QStringLiteral("1")},
        {"next stage is the nearest status, names ordered by number",
         issue(QStringLiteral("A-1"), QStringLiteral("Step 1"), QStringLiteral("indeterminate")),
         {to(QStringLiteral("10"), QStringLiteral("Step 10"), QStringLiteral("indeterminate")),
          to(QStringLiteral("9"), QStringLiteral("Step 9"), QStringLiteral("indeterminate")),
          to(QStringLiteral("2"), QStringLiteral("Step 2"), QStringLiteral("indeterminate"))},
         {QStringLiteral("2"), QStringLiteral("9"), QStringLiteral("10")},
         QStringLiteral("2")},
        {"no transitions",
         issue(QStringLiteral("A-1"), QStringLiteral("To Do"), QStringLiteral("new")),
         {},
         {},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both functions get the same transitions and issue, so the full order and the single next
        // move are checked against each other as well as against the table.
        EXPECT_EQ(ids(orderedForwardTransitions(c.transitions, c.issue)), c.ordered);
        const auto next = forwardTransition(c.transitions, c.issue);
        // Reduces the found transition to its id and keeps "none" apart from an empty id.
        EXPECT_EQ(next ? std::optional<QString>(next->transitionId) : std::nullopt, c.next);
    }
    // The order holds the issue's own status too: "in progress" is in none of the three
    // transitions passed, yet it appears between "blocked" and "in review". Names come back in
    // lower case, which is the form used for matching.
    EXPECT_EQ(
        jiraStatusOrder(issue(QStringLiteral("A-1"), QStringLiteral("In Progress"), QStringLiteral("indeterminate")),
                        {workflow.at(1), workflow.at(2), workflow.at(3)}),
        (QStringList{QStringLiteral("blocked"), QStringLiteral("in progress"), QStringLiteral("in review"),
                     QStringLiteral("done")}));
}

TEST_F(JiraBoardRulesTest, RowLabels)
{
    // Both ends of the route are trimmed, and the transition's own name "Finish" does not show as
    // long as the target is known.
    EXPECT_EQ(
        transitionRouteLabel(QStringLiteral(" In Progress "), to(QStringLiteral("1"), QStringLiteral(" Done "),
                                                                 QStringLiteral("done"), QStringLiteral("Finish"))),
        QStringLiteral("In Progress → Done"));
    // With an empty target there is no route to draw, so the label is the transition's name alone,
    // without the arrow or the current status.
    EXPECT_EQ(
        transitionRouteLabel(QStringLiteral("In Progress"),
                             JiraTransitionItem{QStringLiteral("1"), QStringLiteral("Move"), QString(), std::nullopt}),
        QStringLiteral("Move"));
}

TEST(JiraTransitionItems, NamesFallBackToTheTarget)
{
    struct Case {
        JiraTransitionDTO dto;
        JiraTransitionItem expected;
    };
    using Target = JiraTransitionDTO::Target;
    // The name is chosen in steps: the trimmed name if something is left of it, else an arrow and
    // the target, else the word "Move". The third case reaches the last step because its name is
    // only spaces and it has no target; its target name is then an empty string, while its
    // category is std::nullopt.
    const QList<Case> cases = {
        {{QStringLiteral("1"), QStringLiteral("  Start work "),
          Target{QStringLiteral(" In Progress "), QStringLiteral("3"), QStringLiteral("indeterminate")}},
         {QStringLiteral("1"), QStringLiteral("Start work"), QStringLiteral("In Progress"),
          QStringLiteral("indeterminate")}},
        {{QStringLiteral("2"), std::nullopt, Target{QStringLiteral("Done"), std::nullopt, QStringLiteral("done")}},
         {QStringLiteral("2"), QStringLiteral("→ Done"), QStringLiteral("Done"), QStringLiteral("done")}},
        {{QStringLiteral("3"), QStringLiteral("  "), std::nullopt},
         {QStringLiteral("3"), QStringLiteral("Move"), QString(), std::nullopt}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(makeJiraTransitionItem(c.dto), c.expected);
}

} // namespace
} // namespace tessarine::widgets::team
