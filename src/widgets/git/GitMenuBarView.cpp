#include "widgets/git/GitMenuBarView.h"

#include "platform/log/LogCategories.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "strip/RightClickOverlay.h"
#include "widgets/git/GitManager.h"
#include "widgets/git/GitPopoverContents.h"
#include "widgets/git/GitStripParts.h"
#include "widgets/git/GitToolApp.h"
#include "widgets/git/GitToolMenuBarAppIconCell.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>

#include <cmath>

namespace tessarine::widgets::git {

using platform::lcGit;

namespace {

int points(double value)
{
    return std::max(0, int(std::lround(value)));
}

} // namespace

GitMenuBarView::GitMenuBarView(GitManager& manager, settings::WidgetSettingsStore& store, bool configureMenuBarPreview,
                               QWidget* parent)
    : QWidget(parent)
    , m_manager(manager)
    , m_store(store)
    , m_preview(configureMenuBarPreview)
{
    setObjectName(QStringLiteral("gitMenuBarView"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);

    m_appCell = new GitToolMenuBarAppIconCell(store, configureMenuBarPreview, this);
    m_repoButton = new RepoBranchLabel(this);
    m_repoButton->setObjectName(QStringLiteral("repoButton"));
    connect(m_repoButton, &QAbstractButton::clicked, this, [this] { setShowRepoBranchPopover(!m_showRepoBranchPopover); });

    m_changed = new QWidget(this);
    m_changed->setObjectName(QStringLiteral("changedCount"));
    m_changed->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* changedRow = new QHBoxLayout(m_changed);
    changedRow->setContentsMargins(0, 0, 0, 0);
    changedRow->setSpacing(0);
    m_changedSymbol = new StripGlyph(QStringLiteral("arrow.left.arrow.right"), m_changed);
    m_changedText = new StripPill(m_changed);
    changedRow->addWidget(m_changedSymbol, 0, Qt::AlignVCenter);
    changedRow->addWidget(m_changedText, 0, Qt::AlignVCenter);

    m_stage = new StripGlyph(QStringLiteral("plus.circle"), this);
    m_stage->setObjectName(QStringLiteral("stageButton"));
    m_stage->setToolTip(QStringLiteral("Stage All"));
    strip::overlayRightClickHandler(
        m_stage, [this] { setShowStagePopover(true); }, [this] { m_manager.stageAll(); });
    m_gap2 = makeGap(this);
    m_commit = new StripGlyph(QStringLiteral("checkmark.circle"), this);
    m_commit->setObjectName(QStringLiteral("commitButton"));
    m_commit->setToolTip(QStringLiteral("Commit"));
    connect(m_commit, &QAbstractButton::clicked, this, [this] { setShowCommitPopover(true); });
    m_gap4 = makeGap(this);

    m_remote = new QWidget(this);
    auto* remoteRow = new QHBoxLayout(m_remote);
    remoteRow->setContentsMargins(0, 0, 0, 0);
    remoteRow->setSpacing(0);
    m_aheadBehind = new StripPill(m_remote);
    m_aheadBehind->setObjectName(QStringLiteral("aheadBehind"));
    m_aheadBehind->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_push = new StripPill(m_remote);
    m_push->setObjectName(QStringLiteral("pushButton"));
    m_push->setCapsule(true);
    m_gap5 = makeGap(m_remote);
    m_pull = new StripPill(m_remote);
    m_pull->setObjectName(QStringLiteral("pullButton"));
    m_pull->setCapsule(true);
    for (QWidget* part : {static_cast<QWidget*>(m_aheadBehind), static_cast<QWidget*>(m_push), m_gap5,
                          static_cast<QWidget*>(m_pull)})
        remoteRow->addWidget(part, 0, Qt::AlignVCenter);
    connect(m_push, &QAbstractButton::clicked, this, &GitMenuBarView::onPushPressed);
    connect(m_pull, &QAbstractButton::clicked, this, &GitMenuBarView::onPullPressed);

    m_fetch = new StripGlyph(QStringLiteral("arrow.clockwise.circle.fill"), this);
    m_fetch->setObjectName(QStringLiteral("fetchButton"));
    m_fetch->setToolTip(QStringLiteral("Fetch"));
    connect(m_fetch, &QAbstractButton::clicked, this, [this] { m_manager.fetch(); });

    for (QWidget* part : {static_cast<QWidget*>(m_appCell), static_cast<QWidget*>(m_repoButton), m_changed,
                          static_cast<QWidget*>(m_stage), m_gap2, static_cast<QWidget*>(m_commit), m_gap4, m_remote,
                          static_cast<QWidget*>(m_fetch)})
        m_row->addWidget(part, 0, Qt::AlignVCenter);

    m_repoBranchAnchor = new strip::PopoverAnchor(
        m_repoButton, {QSize(GitRepoBranchPopoverContent::kWidth, GitRepoBranchPopoverContent::kHeight), false, true, false});
    m_stageAnchor = new strip::PopoverAnchor(m_stage, {QSize(280, 320), false, false, true});
    m_commitAnchor = new strip::PopoverAnchor(this, {QSize(GitCommitPopoverContent::kWidth, 100), false, false, true});

    auto refresh = [this] { refreshRow(); };
    for (auto signal : {&GitManager::branchChanged, &GitManager::aheadChanged, &GitManager::behindChanged,
                        &GitManager::changedCountChanged})
        connect(&m_manager, signal, this, refresh);
    using Store = settings::WidgetSettingsStore;
    for (auto signal : {&Store::gitShowChangedCountChanged, &Store::gitShowAheadBehindChanged, &Store::gitStageChanged,
                        &Store::gitCommitChanged, &Store::gitPushPullChanged, &Store::tessarineMenuBarScaleChanged,
                        &Store::gitUsesToolChanged, &Store::gitToolAppPathChanged})
        connect(&m_store, signal, this, refresh);
    connect(&m_store, &Store::gitSelectedRepoPathChanged, this, [this] {
        refreshRow();
        m_manager.refresh();
    });
    connect(&m_store, &Store::gitWatchedFolderBookmarksChanged, this, [this] {
        reloadRepos();
        refreshRow();
    });
    refreshRow();
}

GitMenuBarView::~GitMenuBarView()
{
    // The popovers are windows of their own; they go with the item.
    for (strip::PopoverAnchor* anchor : {m_repoBranchAnchor, m_stageAnchor, m_commitAnchor}) {
        if (strip::StripPopover* popover = anchor->popover())
            delete popover;
    }
}

void GitMenuBarView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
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
    m_repos = m_manager.availableRepos();
    if (m_showRepoBranchPopover)
        updateRepoBranchPopover();
}

QString GitMenuBarView::repoName() const
{
    const std::optional<QString> selected = m_store.gitSelectedRepoPath();
    if (!selected)
        return QStringLiteral("Select repo");
    for (const RepoEntry& entry : m_repos) {
        if (entry.path == *selected)
            return entry.name;
    }
    return lastPathComponent(*selected);
}

void GitMenuBarView::refreshRow()
{
    const double s = stripScale(m_store, m_preview);
    const std::optional<QString> selectedPath = m_store.gitSelectedRepoPath();
    const bool selected = selectedPath && !selectedPath->isEmpty();
    const bool stage = m_store.gitStage();
    const bool commit = m_store.gitCommit();

    const std::optional<QString> app = m_manager.gitToolAppURL();
    m_appCell->setScale(s);
    m_appCell->setApp(app, app ? std::optional<QString>(gitToolAppDisplayName(*app)) : std::nullopt,
                      [this] { m_manager.openRepo(); });
    m_appCell->setVisible(selected);

    m_repoButton->setScale(s);
    const QString branch = m_manager.branch();
    m_repoButton->setLines(repoName(), branch.isEmpty() ? QString(kNoBranch) : branch, false);
    m_repoButton->setFixedHeight(points(26 * s));

    m_changedSymbol->setMetrics(10 * s, QSize(points(12 * s), points(26 * s)));
    m_changedText->setScale(s);
    m_changedText->setText(QString::number(m_manager.changedCount()));
    m_changed->setVisible(selected && m_store.gitShowChangedCount());

    for (StripGlyph* glyph : {m_stage, m_commit})
        glyph->setMetrics(20 * s, QSize(points(23 * s), points(26 * s)));
    m_stage->setVisible(selected && stage);
    setGapWidth(m_gap2, points(2 * s));
    m_gap2->setVisible(selected && stage && commit);
    m_commit->setVisible(selected && commit);
    setGapWidth(m_gap4, points(4 * s));
    m_gap4->setVisible(selected);

    const bool pushPull = m_store.gitPushPull();
    const QString ahead = QString::number(m_manager.ahead());
    const QString behind = QString::number(m_manager.behind());
    m_aheadBehind->setScale(s);
    m_aheadBehind->setText(QStringLiteral("\u2191") + ahead + QStringLiteral(" \u2193") + behind);
    m_aheadBehind->setVisible(!pushPull);
    for (StripPill* pill : {m_push, m_pull})
        pill->setScale(s);
    m_push->setText(QStringLiteral("\u2191") + ahead);
    m_pull->setText(QStringLiteral("\u2193") + behind);
    setGapWidth(m_gap5, points(5 * s));
    for (QWidget* part : {static_cast<QWidget*>(m_push), m_gap5, static_cast<QWidget*>(m_pull)})
        part->setVisible(pushPull);
    m_remote->setVisible(selected && m_store.gitShowAheadBehind());

    // A leading margin of 2 points before the 26-point square.
    m_fetch->setMetrics(20 * s, QSize(points(28 * s), points(26 * s)));
    m_fetch->setContentsMargins(points(2 * s), 0, 0, 0);
    m_fetch->setVisible(selected);

    setFixedHeight(points(26 * s));
    adjustSize();
    updateGeometry();
    if (m_showRepoBranchPopover)
        updateRepoBranchPopover();
}

// ---- Popovers -----------------------------------------------------------------------------------

void GitMenuBarView::setShowRepoBranchPopover(bool show)
{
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
    auto dismiss = [this] { m_showRepoBranchPopover = false; };
    m_repoBranchAnchor->updatePopover(m_showRepoBranchPopover, dismiss, [this] {
        return new GitRepoBranchPopoverContent(m_repos, [this] { setShowRepoBranchPopover(false); }, m_manager);
    });
}

void GitMenuBarView::updateStagePopover()
{
    m_stageAnchor->updatePopover(m_showStagePopover, [this] { m_showStagePopover = false; },
                                 [this] { return new GitStagePopoverContent([this] { setShowStagePopover(false); }, m_manager); });
}

void GitMenuBarView::updateCommitPopover()
{
    m_commitAnchor->updatePopover(m_showCommitPopover, [this] { m_showCommitPopover = false; },
                                  [this] { return new GitCommitPopoverContent([this] { setShowCommitPopover(false); }, m_manager); });
}

// ---- Actions ------------------------------------------------------------------------------------

void GitMenuBarView::onPushPressed()
{
    qCInfo(lcGit, "push button pressed: ahead=%lld behind=%lld changedCount=%lld", m_manager.ahead(), m_manager.behind(),
           m_manager.changedCount());
    m_manager.push();
}

void GitMenuBarView::onPullPressed()
{
    qCInfo(lcGit, "pull button pressed: ahead=%lld behind=%lld changedCount=%lld", m_manager.ahead(), m_manager.behind(),
           m_manager.changedCount());
    m_manager.pull();
}

QMenu* GitMenuBarView::makeContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("gitContextMenu"));
    const std::optional<QString> selectedPath = m_store.gitSelectedRepoPath();
    const bool selected = selectedPath && !selectedPath->isEmpty();
    if (selected) {
        menu->addAction(QStringLiteral("Open repo"), this, [this] { m_manager.openRepo(); });
        menu->addSeparator();
        menu->addAction(QStringLiteral("Commit..."), this, [this] { setShowCommitPopover(true); });
    }
    if (m_store.gitStage())
        menu->addAction(QStringLiteral("Stage All"), this, [this] { m_manager.stageAll(); });
    if (m_store.gitPushPull()) {
        menu->addAction(QStringLiteral("Push"), this, [this] { m_manager.push(); });
        menu->addAction(QStringLiteral("Pull"), this, [this] { m_manager.pull(); });
    }
    return menu;
}

void GitMenuBarView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = makeContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    menu->popup(event->globalPos());
}

} // namespace tessarine::widgets::git
