#pragma once

#include "strip/PopoverAnchor.h"
#include "widgets/git/GitOutput.h"
#include "widgets/git/GitScope.h"

#include <QAbstractButton>
#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The contents of the git strip item's three popovers: the repository and branch picker, the stage
// list and the commit message.
namespace tessarine::widgets::git {

class GitManager;

// The stage and commit popovers: at least `least` and grown to what they list, in the strip's own look.
strip::PopoverAnchor::Options growingPopoverOptions(QSize least);

// One row of a picker column: a name, truncated in the middle, with a check mark and a light
// background when it is the selected one.
class GitPickerRow : public QAbstractButton {
    Q_OBJECT
public:
    GitPickerRow(const QString& title, bool selected, QWidget* parent = nullptr);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_selected;
};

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

// The changed files of the selected repository under "Unstaged" and "Staged", each with a tick box,
// and buttons that stage or unstage the ticked ones. The list is read when the content is made and
// again after each operation, when every file is ticked once more.
class GitStagePopoverContent : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 260;
    // A repository with thousands of changes lists this many rows and says how many more there are;
    // every file stays ticked, so "Stage All" and "Unstage All" still cover them.
    static constexpr int kMaxRows = 500;

    GitStagePopoverContent(std::function<void()> onDismiss, GitManager& manager, QWidget* parent = nullptr);

    // Reads the status on a worker; the lists and ticks change when it lands, then `landed` runs.
    void loadFiles(std::function<void()> landed = {});
    bool isLoading() const { return m_loads > 0; }
    void stageSelection(std::function<void()> done = {});
    void unstageSelection(std::function<void()> done = {});

    const QList<ChangedFile>& unstagedFiles() const { return m_unstaged; }
    const QList<ChangedFile>& stagedFiles() const { return m_staged; }
    const QSet<QString>& selectedUnstagedPaths() const { return m_selectedUnstaged; }
    const QSet<QString>& selectedStagedPaths() const { return m_selectedStaged; }
    bool allUnstagedSelected() const;
    bool allStagedSelected() const;
    QList<ChangedFile> unstagedFilesToStage() const;
    QList<ChangedFile> stagedFilesToUnstage() const;
    // The list's height: 24 points a file plus 80, at most 360.
    static int listHeight(int fileCount);

    QPushButton* stageButton() const { return m_stage; }
    QPushButton* unstageButton() const { return m_unstage; }
    QPushButton* cancelButton() const { return m_cancel; }
    QScrollArea* list() const { return m_list; }
    QList<QCheckBox*> rows() const;

signals:
    // A status listing has landed and the list shows it.
    void filesLoaded();

private:
    void applyFiles(const QList<ChangedFile>& files);
    void rebuildList();
    void updateButtons();
    std::function<void()> reloadThen(std::function<void()> done);
    QCheckBox* makeRow(const ChangedFile& file, QSet<QString>* selection);

    std::function<void()> m_onDismiss;
    GitManager& m_manager;
    QList<ChangedFile> m_unstaged;
    QList<ChangedFile> m_staged;
    QSet<QString> m_selectedUnstaged;
    QSet<QString> m_selectedStaged;
    QScrollArea* m_list = nullptr;
    QLabel* m_empty = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_stage = nullptr;
    QPushButton* m_unstage = nullptr;
    quint64 m_request = 0;
    int m_loads = 0;
};

// A title, the message field and "Cancel" / "Commit". Return in the field commits nothing; the
// popover closes after cancelling and after every commit attempt.
class GitCommitPopoverContent : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 260;

    GitCommitPopoverContent(std::function<void()> onCommit, GitManager& manager, QWidget* parent = nullptr);

    void commitAndClose();
    // Nothing but spaces and tabs (line breaks count as text).
    static bool isBlank(const QString& message);

    QLineEdit* messageField() const { return m_message; }
    QPushButton* commitButton() const { return m_commit; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    std::function<void()> m_onCommit;
    GitManager& m_manager;
    QLineEdit* m_message = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_commit = nullptr;
};

} // namespace tessarine::widgets::git
