/*
 * Draws a git strip row from a status snapshot instead of a live manager. Coming on screen or a
 * changed repository path leads to refreshSnapshot, which reuses the process-wide cache or reads
 * git on a pool thread. A fresh result is posted back to the main thread, cached there and handed
 * to applySnapshot, which stores the values and redraws. Other display settings only redraw from
 * values already held. The cache, the last key and the in-flight flag are touched on the main
 * thread alone, so they need no lock.
 */
#include "widgets/git/GitMenuBarSnapshotView.h"

#include "platform/work/WorkerPool.h"

#include "settings/WidgetSettingsStore.h"
#include "widgets/git/GitManager.h"
#include "widgets/git/GitRunner.h"
#include "widgets/git/GitScope.h"
#include "widgets/git/GitSettings.h"
#include "widgets/git/GitStripRow.h"
#include "widgets/git/GitStripStyle.h"
#include "widgets/git/GitToolApp.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QPointer>
#include <QThreadPool>

namespace tessarine::widgets::git {

namespace {

// The last snapshot any preview took; touched on the main thread only.
struct SnapshotCache {
    QString key;
    std::optional<GitStatusSnapshot> snapshot;
};

SnapshotCache& cache()
{
    static SnapshotCache instance;
    return instance;
}

} // namespace

GitMenuBarSnapshotView::GitMenuBarSnapshotView(settings::WidgetSettingsStore& store, QWidget* parent,
                                               GitLocator locateGit)
    : QWidget(parent)
    , m_store(store)
    , m_locateGit(locateGit ? std::move(locateGit)
                            : GitLocator([] { return findGitExecutable(defaultGitCandidates()); }))
    , m_snapshotBranch(QString(kNoBranch))
{
    setObjectName(QStringLiteral("gitMenuBarSnapshotView"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_row = new GitStripRow(store, true, this);
    layout->addWidget(m_row);

    auto refresh = [this] { refreshRow(); };
    gitSettings::onAnyChange(m_store, this, gitSettings::displayKeys(), refresh);
    connect(&m_store, &settings::WidgetSettingsStore::tessarineMenuBarScaleChanged, this, refresh);
    // The row is redrawn first so that the new name appears at once, while git may still be
    // running for the branch and counts.
    gitSettings::selectedRepoPath.onChange(m_store, this, [this] {
        refreshRow();
        refreshSnapshot();
    });
    // Only the row is filled here. Git is left until showEvent, so a preview that is built but
    // never shown starts no process.
    refreshRow();
}

void GitMenuBarSnapshotView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshSnapshot();
}

QString GitMenuBarSnapshotView::snapshotKey() const
{
    // The path and the bookmarks both count: " /a/b " with a bookmark hash of 42 gives "/a/b|42".
    // The folder bookmarks enter the hash only when the repository has no bookmark of its own.
    const QString path = gitSettings::selectedRepoPath.get(m_store).value_or(QString()).trimmed();
    size_t hash = 0;
    if (const std::optional<QByteArray> bookmark = gitSettings::selectedRepoBookmark.get(m_store))
        hash = qHash(*bookmark);
    else
        hash = qHash(gitSettings::watchedFolderBookmarks.get(m_store));
    return path + u'|' + QString::number(quint64(hash));
}

void GitMenuBarSnapshotView::resetSnapshotCache()
{
    // Views that already exist keep their values and their own last key; only the shared copy is
    // dropped.
    cache() = SnapshotCache{};
}

QString GitMenuBarSnapshotView::cachedSnapshotKey()
{
    return cache().key;
}

void GitMenuBarSnapshotView::refreshSnapshot()
{
    const QString path = gitSettings::selectedRepoPath.get(m_store).value_or(QString()).trimmed();
    const QString key = snapshotKey();
    if (path.isEmpty())
        return;
    // On a hit applySnapshot runs inside this call, so snapshotFinished is emitted before
    // refreshSnapshot returns.
    if (key == cache().key && cache().snapshot) {
        applySnapshot(key, cache().snapshot);
        return;
    }
    if (key == m_lastSnapshotKey || m_snapshotTaskInFlight)
        return;
    m_snapshotTaskInFlight = true;
    // Everything the worker needs is copied out here, because the settings store and the view
    // belong to the main thread.
    const std::optional<QByteArray> repoBookmark = gitSettings::selectedRepoBookmark.get(m_store);
    const QByteArrayList folderBookmarks = gitSettings::watchedFolderBookmarks.get(m_store);
    const GitLocator locate = m_locateGit;
    QPointer<GitMenuBarSnapshotView> self(this);
    platform::workerPool().start([self, key, path, repoBookmark, folderBookmarks, locate] {
        std::optional<GitStatusSnapshot> snapshot;
        if (const std::optional<QString> git = locate()) {
            const QString repo = standardizedPath(path);
            withSecurityScopedAccess(repo, repoBookmark, folderBookmarks, ScopeLogging::silent,
                                     [&](const QString& directory) { snapshot = readStatusSnapshot(*git, directory); });
        }
        // Posted to the application object rather than to the view, so a result still reaches the
        // cache when the preview was closed meanwhile. The QPointer is then null and only the
        // cache is filled.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, key, snapshot] {
                if (snapshot) {
                    cache().key = key;
                    cache().snapshot = snapshot;
                }
                if (self)
                    self->applySnapshot(key, snapshot);
            },
            Qt::QueuedConnection);
    });
}

void GitMenuBarSnapshotView::applySnapshot(const QString& key, const std::optional<GitStatusSnapshot>& snapshot)
{
    // Without a snapshot (no git found, or the folder was not opened) the earlier values stay as
    // they are.
    if (snapshot) {
        m_snapshotBranch = snapshot->branch.isEmpty() ? QString(kNoBranch) : snapshot->branch;
        m_snapshotAhead = snapshot->ahead;
        m_snapshotBehind = snapshot->behind;
        m_snapshotChangedCount = snapshot->changedCount;
        m_snapshotCountsKnown = !snapshot->failure;
    }
    // Recorded after an empty run too, so this view does not run git again for the same key each
    // time it is shown. A new view does try again, since an empty result is never cached.
    m_lastSnapshotKey = key;
    m_snapshotTaskInFlight = false;
    refreshRow();
    emit snapshotFinished();
}

void GitMenuBarSnapshotView::refreshRow()
{
    const QString path = gitSettings::selectedRepoPath.get(m_store).value_or(QString()).trimmed();
    const std::optional<QString> app =
        gitToolAppPath(gitSettings::usesTool.get(m_store), gitSettings::toolAppPath.get(m_store));

    GitStripRow::State state;
    // The preview always draws at the factor 1.
    state.scale = stripScale(m_store, true);
    state.showAppCell = app.has_value();
    state.appPath = app;
    state.name = path.isEmpty() ? QStringLiteral("Repo") : lastPathComponent(path);
    state.branchSecondary = !gitSettings::showBranch.get(m_store);
    // The condition groups as (secondary or empty) ? placeholder : branch. With showBranch off, a
    // snapshot on "main" still draws kNoBranch, in the secondary style.
    state.branch = state.branchSecondary || m_snapshotBranch.isEmpty() ? QString(kNoBranch) : m_snapshotBranch;
    state.showChanged = gitSettings::showChangedCount.get(m_store);
    state.changedCount = m_snapshotChangedCount;
    state.countsKnown = m_snapshotCountsKnown;
    state.showStage = gitSettings::stage.get(m_store);
    state.showCommit = gitSettings::commit.get(m_store);
    state.showRemoteGap = true;
    state.showRemote = gitSettings::showAheadBehind.get(m_store);
    state.pushPull = gitSettings::pushPull.get(m_store);
    state.ahead = m_snapshotAhead;
    state.behind = m_snapshotBehind;
    state.showFetch = true;
    m_row->apply(state);
    setFixedHeight(m_row->height());
    adjustSize();
}

} // namespace tessarine::widgets::git

#include "moc_GitMenuBarSnapshotView.cpp"
