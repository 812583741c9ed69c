#pragma once

#include "widgets/git/GitScope.h"

#include <QList>
#include <QWidget>

class QMenu;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::strip {
class PopoverAnchor;
}

namespace tessarine::widgets::git {

class GitManager;
class GitStripRow;

// The git widget's strip item: the Git app, the repository over its branch (opening the repository
// and branch picker), the changed-file count, stage and commit buttons, the ahead and behind counts or
// push and pull buttons carrying them, and a fetch button. A right click on the row opens a menu of
// the same actions.
class GitMenuBarView : public QWidget {
    Q_OBJECT
public:
    GitMenuBarView(GitManager& manager, settings::WidgetSettingsStore& store, bool configureMenuBarPreview,
                   QWidget* parent = nullptr);
    ~GitMenuBarView() override;
    bool showCommitPopover() const { return m_showCommitPopover; }
    bool showStagePopover() const { return m_showStagePopover; }
    bool showRepoBranchPopover() const { return m_showRepoBranchPopover; }
    void setShowCommitPopover(bool show);
    void setShowStagePopover(bool show);
    void setShowRepoBranchPopover(bool show);
    const QList<RepoEntry>& repos() const { return m_repos; }

    // The repository button's upper line.
    QString repoName() const;
    // The context menu as it would open now.
    QMenu* makeContextMenu(QWidget* parent);

    void onPushPressed();
    void onPullPressed();

    // The row and its popover anchors, for tests.
    GitStripRow* row() const { return m_row; }
    strip::PopoverAnchor* repoBranchAnchor() const { return m_repoBranchAnchor; }
    strip::PopoverAnchor* stageAnchor() const { return m_stageAnchor; }
    strip::PopoverAnchor* commitAnchor() const { return m_commitAnchor; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void reloadRepos();
    void refreshRow();
    void updateRepoBranchPopover();
    void updateStagePopover();
    void updateCommitPopover();

    GitManager& m_manager;
    settings::WidgetSettingsStore& m_store;
    bool m_preview;
    bool m_showCommitPopover = false;
    bool m_showStagePopover = false;
    bool m_showRepoBranchPopover = false;
    QList<RepoEntry> m_repos;
    bool m_shownOnce = false;

    GitStripRow* m_row = nullptr;
    strip::PopoverAnchor* m_repoBranchAnchor = nullptr;
    strip::PopoverAnchor* m_stageAnchor = nullptr;
    strip::PopoverAnchor* m_commitAnchor = nullptr;
};

} // namespace tessarine::widgets::git
