#pragma once

#include "widgets/git/GitOutput.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::git {

class GitOperationBadge;
class GitToolMenuBarAppIconCell;
class RepoBranchLabel;
class StripGlyph;
class StripPill;

// The row both git strip items draw, left to right: the Git app, the repository over its branch, the
// changed-file count, the stage and commit symbols with a 2-point gap between them, a 4-point gap,
// the ahead and behind counts (plain, or as push and pull capsules 5 points apart) and the fetch
// symbol. Which parts show and what they read is the item's to say.
class GitStripRow : public QWidget {
    Q_OBJECT
public:
    struct State {
        double scale = 1;
        bool showAppCell = false;
        std::optional<QString> appPath;
        std::optional<QString> appName;
        std::function<void()> onLaunchApp;
        QString name;
        QString branch;
        bool branchSecondary = false;
        bool branchWarning = false;
        // The Part's item has none; shown only where the item is live.
        GitOperationStatus operation;
        // Where the repository's name and branch tell more than they show (why its counts are unknown).
        QString repoToolTip;
        bool showChanged = false;
        qint64 changedCount = 0;
        // False while git has not read the counts: they show as "?", never as 0.
        bool countsKnown = true;
        bool showStage = false;
        bool showCommit = false;
        bool showRemoteGap = false;
        bool showRemote = false;
        bool pushPull = false;
        qint64 ahead = 0;
        qint64 behind = 0;
        bool showFetch = false;
    };

    GitStripRow(settings::WidgetSettingsStore& store, bool configureMenuBarPreview, QWidget* parent = nullptr);
    void apply(const State& state);

    GitToolMenuBarAppIconCell* appCell() const { return m_appCell; }
    RepoBranchLabel* repoButton() const { return m_repo; }
    QWidget* changedCount() const { return m_changed; }
    StripPill* changedCountText() const { return m_changedText; }
    StripGlyph* stageButton() const { return m_stage; }
    QWidget* stageCommitGap() const { return m_gap2; }
    StripGlyph* commitButton() const { return m_commit; }
    QWidget* remoteGap() const { return m_gap4; }
    QWidget* remote() const { return m_remote; }
    StripPill* aheadBehindText() const { return m_aheadBehind; }
    StripPill* pushButton() const { return m_push; }
    StripPill* pullButton() const { return m_pull; }
    StripGlyph* fetchButton() const { return m_fetch; }
    GitOperationBadge* operationBadge() const { return m_operation; }

private:
    GitToolMenuBarAppIconCell* m_appCell = nullptr;
    RepoBranchLabel* m_repo = nullptr;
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
    GitOperationBadge* m_operation = nullptr;
};

} // namespace tessarine::widgets::git
