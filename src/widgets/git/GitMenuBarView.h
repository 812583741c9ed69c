#pragma once

#include "widgets/git/GitScope.h"

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QMenu;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::strip {
class PopoverAnchor;
}

namespace tessarine::widgets::git {

class GitManager;
class GitToolMenuBarAppIconCell;
class RepoBranchLabel;
class StripGlyph;
class StripPill;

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

    // The parts, for tests.
    GitToolMenuBarAppIconCell* appCell() const { return m_appCell; }
    RepoBranchLabel* repoButton() const { return m_repoButton; }
    QWidget* changedCount() const { return m_changed; }
    StripGlyph* stageButton() const { return m_stage; }
    QWidget* stageCommitGap() const { return m_gap2; }
    StripGlyph* commitButton() const { return m_commit; }
    QWidget* remoteGap() const { return m_gap4; }
    StripPill* aheadBehindText() const { return m_aheadBehind; }
    StripPill* pushButton() const { return m_push; }
    StripPill* pullButton() const { return m_pull; }
    StripGlyph* fetchButton() const { return m_fetch; }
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

    QHBoxLayout* m_row = nullptr;
    GitToolMenuBarAppIconCell* m_appCell = nullptr;
    RepoBranchLabel* m_repoButton = nullptr;
    QWidget* m_changed = nullptr;
    StripGlyph* m_changedSymbol = nullptr;
    StripPill* m_changedText = nullptr;
    StripGlyph* m_stage = nullptr;
    QWidget* m_gap2 = nullptr;
    StripGlyph* m_commit = nullptr;
    QWidget* m_gap4 = nullptr;
    QWidget* m_remote = nullptr;
    StripPill* m_aheadBehind = nullptr;
    StripPill* m_push = nullptr;
    QWidget* m_gap5 = nullptr;
    StripPill* m_pull = nullptr;
    StripGlyph* m_fetch = nullptr;
    strip::PopoverAnchor* m_repoBranchAnchor = nullptr;
    strip::PopoverAnchor* m_stageAnchor = nullptr;
    strip::PopoverAnchor* m_commitAnchor = nullptr;
};

} // namespace tessarine::widgets::git
