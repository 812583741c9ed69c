#pragma once

#include "widgets/git/GitScope.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;

namespace tessarine::widgets::git {

class GitManager;
class GitOperationLine;
class GitPickerList;

// Two columns side by side: the repositories found under the watched folders, and the local branches
// of the selected one. Picking a repository selects it and keeps the popover open; picking a branch
// checks it out and closes the popover once that is done. Below them, the operation under way or the
// last one's outcome, with Cancel for a push, pull or fetch.
class GitRepoBranchPopoverContent : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 520;
    static constexpr int kHeight = 320;

    GitRepoBranchPopoverContent(QList<RepoEntry> repos, std::function<void()> onDismiss, GitManager& manager,
                                QWidget* parent = nullptr);

    void selectRepo(const RepoEntry& entry);
    void selectBranch(const QString& name);

    // The two columns (for tests and accessibility): the names they list and the current one's row.
    GitPickerList* repoList() const { return m_repoList; }
    GitPickerList* branchList() const { return m_branchList; }
    QStringList branchNames() const { return m_branches; }
    // "Select a repo" / "No branches found" when the branch column shows a message instead of rows.
    QString branchMessage() const;
    // Whether the branch column waits for git's listing.
    bool isLoadingBranches() const { return m_branchLoads > 0; }
    // The last operation's outcome under the columns ("" while idle).
    QString statusText() const;
    GitOperationLine* operationLine() const { return m_operation; }

signals:
    // A listing of the branches has landed and the column shows it.
    void branchesLoaded();

private:
    void rebuildColumns();
    void rebuildRepoColumn();
    void showBranches(const QStringList& names);
    void markCurrentBranch();
    QWidget* makeColumn(const QString& title, GitPickerList** list, QLabel** message);

    QList<RepoEntry> m_repos;
    QStringList m_branches;
    std::function<void()> m_onDismiss;
    GitManager& m_manager;
    GitPickerList* m_repoList = nullptr;
    GitPickerList* m_branchList = nullptr;
    QLabel* m_repoMessage = nullptr;
    QLabel* m_branchMessage = nullptr;
    GitOperationLine* m_operation = nullptr;
    // Listings may land out of order: only the newest one asked for is shown.
    quint64 m_branchRequest = 0;
    int m_branchLoads = 0;
};

} // namespace tessarine::widgets::git
