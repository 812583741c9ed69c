#pragma once

#include "widgets/git/GitManager.h"
#include "widgets/git/GitOutput.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace tessarine::widgets::git {

class GitOutputBox;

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
    bool allUnstagedSelected() const;
    bool allStagedSelected() const;
    QList<ChangedFile> unstagedFilesToStage() const;
    QList<ChangedFile> stagedFilesToUnstage() const;
    // The list's height: 24 points a file plus 80, at most 360.
    static int listHeight(int fileCount);

    // Why git refused the last Stage or Unstage ("" when it took them), and all it printed.
    QString failureText() const;
    GitOutputBox* outputBox() const { return m_output; }
    QLabel* emptyText() const { return m_empty; }

    QPushButton* stageButton() const { return m_stage; }
    QPushButton* unstageButton() const { return m_unstage; }
    QPushButton* cancelButton() const { return m_cancel; }
    QScrollArea* list() const { return m_list; }
    QList<QCheckBox*> rows() const;

signals:
    // A status listing has landed and the list shows it.
    void filesLoaded();

private:
    void applyFiles(const QList<ChangedFile>& files, const std::optional<QString>& failure);
    void rebuildList();
    void updateButtons();
    std::function<void()> reloadThen(std::function<void()> done);
    GitManager::Staged reportThen(std::function<void()> done);
    void showFailure(const std::optional<GitOperationStatus>& failure);
    QCheckBox* makeRow(const ChangedFile& file, QSet<QString>* selection);

    std::function<void()> m_onDismiss;
    GitManager& m_manager;
    QList<ChangedFile> m_unstaged;
    QList<ChangedFile> m_staged;
    QSet<QString> m_selectedUnstaged;
    QSet<QString> m_selectedStaged;
    QScrollArea* m_list = nullptr;
    QLabel* m_empty = nullptr;
    QLabel* m_failure = nullptr;
    GitOutputBox* m_output = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_stage = nullptr;
    QPushButton* m_unstage = nullptr;
    quint64 m_request = 0;
    int m_loads = 0;
};

} // namespace tessarine::widgets::git
