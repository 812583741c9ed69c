#pragma once

#include "widgets/git/GitScope.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace tessarine::widgets::git {

class GitManager;
class GitPickerRow;

// Two columns side by side: the repositories found under the watched folders, and the local branches
// of the selected one. Picking a repository selects it and keeps the popover open; picking a branch
// checks it out and closes the popover once that is done.
class GitRepoBranchPopoverContent : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 520;
    static constexpr int kHeight = 320;

    GitRepoBranchPopoverContent(QList<RepoEntry> repos, std::function<void()> onDismiss, GitManager& manager,
                                QWidget* parent = nullptr);

    void selectRepo(const RepoEntry& entry);
    void selectBranch(const QString& name);

    // What the columns show now (for tests and accessibility).
    QList<GitPickerRow*> repoRows() const;
    QList<GitPickerRow*> branchRows() const;
    // "Select a repo" / "No branches found" when the branch column shows a message instead of rows.
    QString branchMessage() const;
    // Whether the branch column waits for git's listing.
    bool isLoadingBranches() const { return m_branchLoads > 0; }
    // The last operation's outcome under the columns ("" while idle).
    QString statusText() const;

signals:
    // A listing of the branches has landed and the column shows it.
    void branchesLoaded();

private:
    void rebuildColumns();
    void rebuildRepoColumn();
    void showBranches(const QStringList& names);
    void updateStatus();
    QWidget* makeColumn(const QString& title, QVBoxLayout** rows, QLabel** message);

    QList<RepoEntry> m_repos;
    std::function<void()> m_onDismiss;
    GitManager& m_manager;
    QVBoxLayout* m_repoRows = nullptr;
    QVBoxLayout* m_branchRows = nullptr;
    QLabel* m_repoMessage = nullptr;
    QLabel* m_branchMessage = nullptr;
    QLabel* m_status = nullptr;
    // Listings may land out of order: only the newest one asked for is shown.
    quint64 m_branchRequest = 0;
    int m_branchLoads = 0;
};

} // namespace tessarine::widgets::git
