/*
 * Shows the selected repository's live state as a strip row and turns clicks into GitManager calls
 * or popovers. Manager signals and settings changes funnel into refreshRow, which builds a whole
 * GitStripRow::State from defaults and applies it, so nothing from an earlier state lingers in it.
 * Each popover has a flag for whether it should be open, a setter that changes the flag, and an
 * update method that passes the flag to its anchor. Listing and reading repositories is left to
 * the manager, whose signals bring the results back here.
 */
#include "widgets/git/GitMenuBarView.h"

#include "platform/log/LogCategories.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/EntryCache.h"
#include "strip/PopoverAnchor.h"
#include "strip/RightClickOverlay.h"
#include "widgets/git/GitCommitPopoverContent.h"
#include "widgets/git/GitManager.h"
#include "widgets/git/GitOperationBadge.h"
#include "widgets/git/GitPopoverStyle.h"
#include "widgets/git/GitRepoBranchPopoverContent.h"
#include "widgets/git/GitSettings.h"
#include "widgets/git/GitStagePopoverContent.h"
#include "widgets/git/GitStripRow.h"
#include "widgets/git/GitStripStyle.h"
#include "widgets/git/GitToolApp.h"
#include "widgets/git/GitToolMenuBarAppIconCell.h"
#include "widgets/git/RepoBranchLabel.h"
#include "widgets/git/StripGlyph.h"
#include "widgets/git/StripPill.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>

#include <cmath>

namespace tessarine::widgets::git {

using platform::lcGit;

GitMenuBarView::GitMenuBarView(GitManager& manager, settings::WidgetSettingsStore& store, bool configureMenuBarPreview,
                               QWidget* parent)
    : QWidget(parent), m_manager(manager), m_store(store), m_preview(configureMenuBarPreview)
{
    setObjectName(QStringLiteral("gitMenuBarView"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_row = new GitStripRow(store, configureMenuBarPreview, this);
    layout->addWidget(m_row);

    // The button toggles: the flag, not the window, decides whether a click opens or closes the
    // picker, so the flag has to follow every way the picker can close.
    connect(m_row->repoButton(), &QAbstractButton::clicked, this,
            [this] { setShowRepoBranchPopover(!m_showRepoBranchPopover); });
    m_row->stageButton()->setToolTip(QStringLiteral("Stage All"));
    // The stage button carries two actions: one opens the popover, the other stages everything at
    // once without it.
    strip::overlayRightClickHandler(
        m_row->stageButton(), [this] { setShowStagePopover(true); }, [this] { m_manager.stageAll(); });
    m_row->commitButton()->setToolTip(QStringLiteral("Commit"));
    connect(m_row->commitButton(), &QAbstractButton::clicked, this, [this] { setShowCommitPopover(true); });
    connect(m_row->pushButton(), &QAbstractButton::clicked, this, &GitMenuBarView::onPushPressed);
    connect(m_row->pullButton(), &QAbstractButton::clicked, this, &GitMenuBarView::onPullPressed);
    m_row->fetchButton()->setToolTip(QStringLiteral("Fetch"));
    connect(m_row->fetchButton(), &QAbstractButton::clicked, this, [this] { m_manager.fetch(); });
    connect(m_row->operationBadge(), &QAbstractButton::clicked, this, [this] { m_manager.dismissOperationStatus(); });

    // The picker follows the selection, the branch and the listing itself: rebuilding it on every
    // change of the row would list the branches again each time.
    m_repoBranchAnchor = new strip::PopoverAnchor(
        m_row->repoButton(),
        {.contentSize = QSize(GitRepoBranchPopoverContent::kWidth, GitRepoBranchPopoverContent::kHeight),
         .forceDark = false,
         .refreshInPlace = false,
         .fitToContent = std::nullopt});
    m_stageAnchor = new strip::PopoverAnchor(m_row->stageButton(), growingPopoverOptions(QSize(280, 320)));
    // Anchored to the whole item rather than to the commit button, because the context menu opens
    // this popover too, even when the commit setting keeps that button out of the row.
    m_commitAnchor = new strip::PopoverAnchor(this, growingPopoverOptions(QSize(GitCommitPopoverContent::kWidth, 100)));

    auto refresh = [this] { refreshRow(); };
    // The signals share one braced list, so their member pointers must all have the same type; a
    // signal with other parameters needs a connect of its own.
    for (auto signal : {&GitManager::branchChanged, &GitManager::aheadChanged, &GitManager::behindChanged,
                        &GitManager::changedCountChanged, &GitManager::repoStateChanged,
                        &GitManager::operationStatusChanged, &GitManager::statusKnownChanged})
        connect(&m_manager, signal, this, refresh);
    // m_repos is replaced before the redraw because repoName searches it; the other way round the
    // row would show a name from the old listing.
    connect(&m_manager, &GitManager::reposChanged, this, [this] {
        m_repos = m_manager.repos();
        refreshRow();
    });
    // Takes over what the manager has already listed, since reposChanged reports only later
    // listings.
    m_repos = m_manager.repos();
    gitSettings::onAnyChange(m_store, this, gitSettings::displayKeys(), refresh);
    connect(&m_store, &settings::WidgetSettingsStore::tessarineMenuBarScaleChanged, this, refresh);
    // The manager reads a newly selected repository and lists the watched folders again itself.
    gitSettings::onAnyChange(m_store, this,
                             {gitSettings::selectedRepoPath.key(), gitSettings::watchedFolderBookmarks.key()}, refresh);
    // The Git app's name is read on a worker.
    connect(&strip::EntryCache::shared(), &strip::EntryCache::entriesChanged, this, refresh);
    refreshRow();
}

GitMenuBarView::~GitMenuBarView()
{
    // The popovers are windows of their own; they go with the item.
    for (strip::PopoverAnchor* anchor : {m_repoBranchAnchor, m_stageAnchor, m_commitAnchor}) {
        // Done in the destructor body, while the members still exist: the popover contents hold
        // callbacks that capture this view.
        if (strip::StripPopover* popover = anchor->popover())
            delete popover;
    }
}

void GitMenuBarView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The listing and the first status read are started once per view. Hiding and showing the item
    // again does not repeat them; later changes arrive through the manager's signals.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    reloadRepos();
    refreshRow();
    m_manager.refresh();
}

void GitMenuBarView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        update();
}

void GitMenuBarView::reloadRepos()
{
    // Listing folders waits on the disk: the manager lists them on a worker and says when done.
    m_manager.reloadRepos();
}

QString GitMenuBarView::repoName() const
{
    const std::optional<QString> selected = gitSettings::selectedRepoPath.get(m_store);
    if (!selected)
        return QStringLiteral("Select repo");
    // Paths are compared as exact strings. A selection that is not in the listing, perhaps because
    // the listing has not arrived yet, falls back to its last path component: "/src/app" shows as
    // "app".
    for (const RepoEntry& entry : m_repos) {
        if (entry.path == *selected)
            return entry.name;
    }
    return lastPathComponent(*selected);
}

void GitMenuBarView::refreshRow()
{
    // An unset path and an empty one both count as no selection, which turns off the app cell, the
    // counts and the action cells below.
    const std::optional<QString> selectedPath = gitSettings::selectedRepoPath.get(m_store);
    const bool selected = selectedPath && !selectedPath->isEmpty();
    const QString branch = m_manager.branch();
    const std::optional<QString> app = m_manager.gitToolAppURL();

    GitStripRow::State state;
    state.scale = stripScale(m_store, m_preview);
    // The cell depends on the selection, not on whether an app was found, so appPath may be empty
    // while the cell is shown.
    state.showAppCell = selected;
    state.appPath = app;
    state.appName = app ? std::optional<QString>(gitToolAppDisplayName(*app)) : std::nullopt;
    state.onLaunchApp = [this] { m_manager.openRepo(); };
    state.name = repoName();
    // Before a repository is picked there is no branch to show: "Select repo" stands alone.
    state.branch = !selected ? QString() : branch.isEmpty() ? QString(kNoBranch) : branch;
    state.countsKnown = m_manager.statusKnown();
    // The branch text is settled in steps, and later steps win: first the plain branch, then the
    // ellipsis while nothing is known, then the presence and progress texts in the switch below. A
    // failure goes only into the tooltip and leaves the branch text alone.
    if (selected && !m_manager.statusKnown()) {
        if (const std::optional<QString> failure = m_manager.statusFailure()) {
            state.repoToolTip = QStringLiteral("Status unknown: ") + *failure;
        } else if (branch.isEmpty()) {
            // git is reading a repository just picked.
            state.branch = QStringLiteral("\u2026");
            state.branchSecondary = true;
        }
    }
    if (selected) {
        const GitRepoProgress progress = m_manager.progress();
        switch (m_manager.presence()) {
        // For a missing folder or one that is no repository the text replaces the branch entirely,
        // so a name the manager still holds is not shown.
        case GitRepoPresence::missing:
            state.branch = QStringLiteral("Not found");
            state.branchWarning = true;
            break;
        case GitRepoPresence::notARepository:
            state.branch = QStringLiteral("Not a repository");
            state.branchWarning = true;
            break;
        case GitRepoPresence::unselected:
        case GitRepoPresence::present:
            // A ready repository keeps the branch text set above. Otherwise the progress text
            // takes its place, and on branch "main" it ends in " on main", except during a rebase
            // or when the branch is empty, where it stands alone.
            if (progress.state != GitRepoState::ready) {
                state.branch = repoProgressText(progress);
                if (progress.state != GitRepoState::rebasing && !branch.isEmpty())
                    state.branch += QStringLiteral(" on ") + branch;
                state.branchWarning = true;
            }
            break;
        }
    }
    // The live item reports its operations; the configure window's preview does not run any.
    if (!m_preview)
        state.operation = m_manager.operationStatus();
    state.showChanged = selected && gitSettings::showChangedCount.get(m_store);
    state.changedCount = m_manager.changedCount();
    state.showStage = selected && gitSettings::stage.get(m_store);
    state.showCommit = selected && gitSettings::commit.get(m_store);
    state.showRemoteGap = selected;
    state.showRemote = selected && gitSettings::showAheadBehind.get(m_store);
    state.pushPull = gitSettings::pushPull.get(m_store);
    state.ahead = m_manager.ahead();
    state.behind = m_manager.behind();
    state.showFetch = selected;
    // A folder that is gone or no repository offers nothing to stage, commit, push or fetch.
    const GitRepoPresence presence = m_manager.presence();
    // Must come after the flags are set from the settings above, since it overrides them. The
    // repository button is left alone, so another repository can still be picked.
    if (presence == GitRepoPresence::missing || presence == GitRepoPresence::notARepository) {
        state.showChanged = false;
        state.showStage = false;
        state.showCommit = false;
        state.showRemote = false;
        state.showFetch = false;
    }
    m_row->apply(state);
    // Read after apply, so that the fixed height follows the row as it is now and not as it was
    // before this state.
    setFixedHeight(m_row->height());
    adjustSize();
    // Only the picker is brought up to date from here. The stage and commit popovers are updated
    // by their setters alone, so a status change does not touch them through this view.
    if (m_showRepoBranchPopover)
        updateRepoBranchPopover();
}

// ---- Popovers -----------------------------------------------------------------------------------

void GitMenuBarView::setShowRepoBranchPopover(bool show)
{
    // A repository cloned since the last listing belongs in the list the user opens now; the
    // listing lands in the open picker.
    if (show && !m_showRepoBranchPopover)
        reloadRepos();
    // The flag is set before the update because updateRepoBranchPopover reads it to decide between
    // opening and closing.
    m_showRepoBranchPopover = show;
    updateRepoBranchPopover();
}

void GitMenuBarView::setShowStagePopover(bool show)
{
    m_showStagePopover = show;
    updateStagePopover();
}

void GitMenuBarView::setShowCommitPopover(bool show)
{
    m_showCommitPopover = show;
    updateCommitPopover();
}

void GitMenuBarView::updateRepoBranchPopover()
{
    // Only resets the flag and does not call the update again. If the flag stayed true after a
    // dismissal, the next click on the repository button would turn it to false and ask to close a
    // picker that is already gone.
    auto dismiss = [this] { m_showRepoBranchPopover = false; };
    m_repoBranchAnchor->updatePopover(m_showRepoBranchPopover, dismiss, [this] {
        // The content closes itself through the setter, so the flag and the anchor change
        // together. It is built from m_repos as it stands when the anchor asks for it.
        return new GitRepoBranchPopoverContent(
            m_repos, [this] { setShowRepoBranchPopover(false); }, m_manager);
    });
}

void GitMenuBarView::updateStagePopover()
{
    // Here too the anchor's dismissal only clears the flag, while the content's own close request
    // goes through the setter and so reaches the anchor.
    m_stageAnchor->updatePopover(
        m_showStagePopover, [this] { m_showStagePopover = false; },
        [this] { return new GitStagePopoverContent([this] { setShowStagePopover(false); }, m_manager); });
}

void GitMenuBarView::updateCommitPopover()
{
    m_commitAnchor->updatePopover(
        m_showCommitPopover, [this] { m_showCommitPopover = false; },
        [this] { return new GitCommitPopoverContent([this] { setShowCommitPopover(false); }, m_manager); });
}

// ---- Actions ------------------------------------------------------------------------------------

void GitMenuBarView::onPushPressed()
{
    // Logs the counts as they stand before the push starts. The context menu calls push directly,
    // so a push from there does not write this line.
    qCInfo(lcGit, "push button pressed: ahead=%lld behind=%lld changedCount=%lld", m_manager.ahead(),
           m_manager.behind(), m_manager.changedCount());
    m_manager.push();
}

void GitMenuBarView::onPullPressed()
{
    qCInfo(lcGit, "pull button pressed: ahead=%lld behind=%lld changedCount=%lld", m_manager.ahead(),
           m_manager.behind(), m_manager.changedCount());
    m_manager.pull();
}

QMenu* GitMenuBarView::makeContextMenu(QWidget* parent)
{
    // The menu belongs to the given parent. Its actions use this view as their context object, so
    // they are disconnected if the view goes first. With no repository selected and both the stage
    // and push/pull settings off it comes back empty, which callers have to expect.
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("gitContextMenu"));
    const std::optional<QString> selectedPath = gitSettings::selectedRepoPath.get(m_store);
    const bool selected = selectedPath && !selectedPath->isEmpty();
    if (selected) {
        menu->addAction(QStringLiteral("Open repo"), this, [this] { m_manager.openRepo(); });
        menu->addSeparator();
        // Offered whatever the commit setting says, so committing stays reachable when the row has
        // no commit button.
        menu->addAction(QStringLiteral("Commit..."), this, [this] { setShowCommitPopover(true); });
    }
    if (gitSettings::stage.get(m_store))
        menu->addAction(QStringLiteral("Stage All"), this, [this] { m_manager.stageAll(); });
    if (gitSettings::pushPull.get(m_store)) {
        menu->addAction(QStringLiteral("Push"), this, [this] { m_manager.push(); });
        menu->addAction(QStringLiteral("Pull"), this, [this] { m_manager.pull(); });
    }
    return menu;
}

void GitMenuBarView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = makeContextMenu(this);
    // popup returns at once, so the menu has to outlive this function and delete itself when
    // closed. Otherwise each right click would leave another child menu behind until the view
    // goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // An empty menu is never shown and so never closed, which means the attribute above would not
    // free it; it is deleted by hand.
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    menu->popup(event->globalPos());
}

} // namespace tessarine::widgets::git

#include "moc_GitMenuBarView.cpp"
