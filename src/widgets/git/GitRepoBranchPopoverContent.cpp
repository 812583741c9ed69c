/*
 * Shows repositories and branches in two lists and turns picks into calls on the manager. Picking
 * a repository only writes the selected path to the settings store and asks for a new repository
 * listing; the store's change notice then rebuilds both columns. Branches come first from the
 * manager's cache and then from an asynchronous listing, with a request number deciding which
 * answer may be shown. A row number is the only thing a list reports, so m_repos and m_branches
 * must match what the lists display.
 */
#include "widgets/git/GitRepoBranchPopoverContent.h"

#include "settings/WidgetSettingsStore.h"
#include "widgets/git/GitManager.h"
#include "widgets/git/GitOperationLine.h"
#include "widgets/git/GitPickerList.h"
#include "widgets/git/GitPopoverStyle.h"
#include "widgets/git/GitSettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace tessarine::widgets::git {

namespace {

// Takes the names by value, so the caller's list keeps its own order.
QStringList sortedBranches(QStringList names)
{
    // Plain code-point order: "Zeta" before "alpha", "v10" before "v2".
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

GitRepoBranchPopoverContent::GitRepoBranchPopoverContent(QList<RepoEntry> repos, std::function<void()> onDismiss,
                                                         GitManager& manager, QWidget* parent)
    : QWidget(parent), m_repos(std::move(repos)), m_onDismiss(std::move(onDismiss)), m_manager(manager)
{
    setObjectName(QStringLiteral("gitRepoBranchPopoverContent"));
    setMinimumSize(kWidth, kHeight);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    auto* columns = new QWidget(this);
    auto* row = new QHBoxLayout(columns);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(makeColumn(QStringLiteral("Repo"), &m_repoList, &m_repoMessage), 1);
    row->addWidget(makePopoverDivider(QFrame::VLine, columns));
    row->addWidget(makeColumn(QStringLiteral("Branch"), &m_branchList, &m_branchMessage), 1);
    frame->addWidget(columns, 1);

    // The operation under way or the last one's outcome, under both columns, only while there is one.
    m_operation = new GitOperationLine(m_manager, GitOperationLine::Shows::everything, this);
    // No top margin, because the columns above already end with 12 of their own.
    m_operation->setContentsMargins(12, 0, 12, 12);
    frame->addWidget(m_operation);

    // The row number is an index into m_repos, which rebuildRepoColumn() lists in the same order.
    // The range check drops a number that no longer fits, such as 3 after the list shrank to two
    // entries.
    connect(m_repoList, &GitPickerList::picked, this, [this](int index) {
        if (index >= 0 && index < m_repos.size())
            selectRepo(m_repos.at(index));
    });
    // Resolved against m_branches, the sorted list last handed to showBranches(), not against the
    // manager's own order.
    connect(m_branchList, &GitPickerList::picked, this, [this](int index) {
        if (index >= 0 && index < m_branches.size())
            selectBranch(m_branches.at(index));
    });

    settings::WidgetSettingsStore& store = m_manager.store();
    // The one path by which a new selection reaches the columns, whether it was made here through
    // selectRepo() or written to the store elsewhere.
    gitSettings::selectedRepoPath.onChange(store, this, [this] { rebuildColumns(); });
    connect(&m_manager, &GitManager::branchChanged, this, &GitRepoBranchPopoverContent::markCurrentBranch);
    // A new repository listing refreshes the left column only; the branches depend on the selected
    // path, which has its own notice above.
    connect(&m_manager, &GitManager::reposChanged, this, [this] {
        m_repos = m_manager.repos();
        rebuildRepoColumn();
    });
    // Fills the columns for the selection already stored, since the connections above report later
    // changes only.
    rebuildColumns();
}

// Builds one column from top to bottom: title, line, hidden message, list. The list and the label
// are handed back through `list` and `message`, and the column owns both. The title also chooses
// the object and accessible names, so changing the "Repo" text at the call means changing the
// comparison here too.
QWidget* GitRepoBranchPopoverContent::makeColumn(const QString& title, GitPickerList** list, QLabel** message)
{
    auto* column = new QWidget(this);
    // Two columns, their margins, spacing and the divider fit the popover's width.
    column->setMinimumWidth(230);
    // With the popover at 520, margins of 24 and two gaps of 12 leave 472; two columns at their
    // minimum take 460 of it, which leaves 12 for the divider.
    column->setMaximumWidth(260);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(makePopoverText(title, popoverSubheadlineFont(QFont::DemiBold), true, column));
    layout->addWidget(makePopoverDivider(QFrame::HLine, column));
    const bool repos = title == QStringLiteral("Repo");
    *message = makePopoverText(QString(), popoverCalloutFont(), true, column);
    (*message)->setObjectName(repos ? QStringLiteral("repoMessage") : QStringLiteral("branchMessage"));
    (*message)->hide();
    layout->addWidget(*message);
    *list = new GitPickerList(column);
    (*list)->setObjectName(repos ? QStringLiteral("repoList") : QStringLiteral("branchList"));
    (*list)->setAccessibleName(repos ? QStringLiteral("Repositories") : QStringLiteral("Branches"));
    layout->addWidget(*list, 1);
    return column;
}

// Lists the names in m_repos order and marks the one whose path equals the stored selection
// exactly. Without a selection, or when its repository is not listed, `checked` stays -1.
void GitRepoBranchPopoverContent::rebuildRepoColumn()
{
    const std::optional<QString> selected = gitSettings::selectedRepoPath.get(m_manager.store());
    QStringList names;
    names.reserve(m_repos.size());
    int checked = -1;
    for (qsizetype i = 0; i < m_repos.size(); ++i) {
        names.append(m_repos.at(i).name);
        if (selected && *selected == m_repos.at(i).path)
            checked = int(i);
    }
    m_repoList->setEntries(names, checked);
}

void GitRepoBranchPopoverContent::rebuildColumns()
{
    rebuildRepoColumn();
    const std::optional<QString> selected = gitSettings::selectedRepoPath.get(m_manager.store());
    if (!selected || selected->isEmpty()) {
        // Outdates a listing still under way. If request 4 is running, the number becomes 5 and
        // the answer to 4 is dropped, so it can't put branches back under "Select a repo".
        ++m_branchRequest;
        showBranches({});
        m_branchMessage->setText(QStringLiteral("Select a repo"));
        m_branchMessage->show();
        return;
    }
    // The last listing of this repository shows at once; git lists the branches again on a worker
    // and the column follows when that lands.
    const QStringList cached = m_manager.cachedBranchNames();
    if (!cached.isEmpty()) {
        showBranches(sortedBranches(cached));
        m_branchMessage->hide();
    }
    // The number tells which answer is the newest, while m_branchLoads counts the answers still
    // due; with two listings running, isLoadingBranches() stays true until both have landed.
    const quint64 request = ++m_branchRequest;
    ++m_branchLoads;
    QPointer<GitRepoBranchPopoverContent> self(this);
    m_manager.loadBranchNames(this, [self, request](const QStringList& names) {
        // Counted down before the check, because an outdated answer is a finished load too;
        // returning first would leave isLoadingBranches() true for good.
        --self->m_branchLoads;
        if (request != self->m_branchRequest)
            return;
        const QStringList sorted = sortedBranches(names);
        self->showBranches(sorted);
        // An empty listing replaces whatever the cache had shown, and only here is the repository
        // said to have no branches.
        self->m_branchMessage->setText(sorted.isEmpty() ? QStringLiteral("No branches found") : QString());
        self->m_branchMessage->setVisible(sorted.isEmpty());
        emit self->branchesLoaded();
    });
}

void GitRepoBranchPopoverContent::showBranches(const QStringList& names)
{
    // Stored together with the list's entries, so that a picked row finds its name. The current
    // branch's row is -1 when it isn't among the names, as with a detached HEAD.
    m_branches = names;
    m_branchList->setEntries(names, int(names.indexOf(m_manager.branch())));
}

void GitRepoBranchPopoverContent::markCurrentBranch()
{
    // Only the check mark moves; the rows stay and git isn't asked again.
    m_branchList->pickerModel().setChecked(int(m_branches.indexOf(m_manager.branch())));
}

QString GitRepoBranchPopoverContent::statusText() const
{
    return m_operation->text();
}

void GitRepoBranchPopoverContent::selectRepo(const RepoEntry& entry)
{
    // Stored first, so the listing below already runs with the new selection in place.
    gitSettings::setSelectedRepoPath(m_manager.store(), entry.path);
    // Listing again stores a fresh bookmark for the repository just picked; the manager reads its
    // status as the selection changes.
    m_manager.reloadRepos();
}

void GitRepoBranchPopoverContent::selectBranch(const QString& name)
{
    // The callback holds its own copy of the dismiss function and not `this`, so it doesn't depend
    // on the content still existing when the checkout ends. An empty function is skipped, since
    // calling one would throw.
    m_manager.checkout(name, [onDismiss = m_onDismiss] {
        if (onDismiss)
            onDismiss();
    });
}

QString GitRepoBranchPopoverContent::branchMessage() const
{
    return m_branchMessage->text();
}

} // namespace tessarine::widgets::git

#include "moc_GitRepoBranchPopoverContent.cpp"
