#include "widgets/git/GitMenuBarSnapshotView.h"

#include "settings/WidgetSettingsStore.h"
#include "widgets/git/GitManager.h"
#include "widgets/git/GitRunner.h"
#include "widgets/git/GitScope.h"
#include "widgets/git/GitStripParts.h"
#include "widgets/git/GitToolApp.h"
#include "widgets/git/GitToolMenuBarAppIconCell.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QThreadPool>

#include <cmath>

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

int points(double value)
{
    return std::max(0, int(std::lround(value)));
}

// The Git app's icon in a circle, without the cell's button behaviour.
class SnapshotAppIcon : public QWidget {
public:
    explicit SnapshotAppIcon(QWidget* parent)
        : QWidget(parent)
    {
    }
    void setIcon(const QIcon& icon, double scale)
    {
        m_icon = icon;
        m_scale = scale;
        setFixedSize(points(26 * scale), points(26 * scale));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_icon.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        const QPointF centre = QRectF(rect()).center();
        QPainterPath clip;
        clip.addEllipse(centre, 10 * m_scale, 10 * m_scale);
        painter.setClipPath(clip);
        const double side = 34 * m_scale * 0.7;
        const QPixmap pixmap = m_icon.pixmap(QSize(int(std::ceil(side)), int(std::ceil(side))), devicePixelRatioF());
        painter.drawPixmap(QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side), pixmap, QRectF(pixmap.rect()));
    }

private:
    QIcon m_icon;
    double m_scale = 1;
};

} // namespace

GitMenuBarSnapshotView::GitMenuBarSnapshotView(settings::WidgetSettingsStore& store, QWidget* parent, GitLocator locateGit)
    : QWidget(parent)
    , m_store(store)
    , m_locateGit(locateGit ? std::move(locateGit) : GitLocator([] { return findGitExecutable(defaultGitCandidates()); }))
    , m_snapshotBranch(QString(kNoBranch))
{
    setObjectName(QStringLiteral("gitMenuBarSnapshotView"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_appIcon = new SnapshotAppIcon(this);
    m_name = new RepoBranchLabel(this);
    m_changed = new QWidget(this);
    auto* changedRow = new QHBoxLayout(m_changed);
    changedRow->setContentsMargins(0, 0, 0, 0);
    changedRow->setSpacing(0);
    m_changedSymbol = new StripGlyph(QStringLiteral("arrow.left.arrow.right"), m_changed);
    m_changedText = new StripPill(m_changed);
    changedRow->addWidget(m_changedSymbol, 0, Qt::AlignVCenter);
    changedRow->addWidget(m_changedText, 0, Qt::AlignVCenter);
    m_stage = new StripGlyph(QStringLiteral("plus.circle"), this);
    m_gap2 = makeGap(this);
    m_commit = new StripGlyph(QStringLiteral("checkmark.circle"), this);
    m_gap4 = makeGap(this);
    m_remote = new QWidget(this);
    auto* remoteRow = new QHBoxLayout(m_remote);
    remoteRow->setContentsMargins(0, 0, 0, 0);
    remoteRow->setSpacing(0);
    m_aheadBehind = new StripPill(m_remote);
    m_push = new StripPill(m_remote);
    m_push->setCapsule(true);
    m_gap5 = makeGap(m_remote);
    m_pull = new StripPill(m_remote);
    m_pull->setCapsule(true);
    for (QWidget* part : {static_cast<QWidget*>(m_aheadBehind), static_cast<QWidget*>(m_push), m_gap5,
                          static_cast<QWidget*>(m_pull)})
        remoteRow->addWidget(part, 0, Qt::AlignVCenter);
    m_refresh = new StripGlyph(QStringLiteral("arrow.clockwise.circle.fill"), this);
    for (QWidget* part : {m_appIcon, static_cast<QWidget*>(m_name), m_changed, static_cast<QWidget*>(m_stage), m_gap2,
                          static_cast<QWidget*>(m_commit), m_gap4, m_remote, static_cast<QWidget*>(m_refresh)})
        row->addWidget(part, 0, Qt::AlignVCenter);

    using Store = settings::WidgetSettingsStore;
    auto refresh = [this] { refreshRow(); };
    for (auto signal : {&Store::gitShowChangedCountChanged, &Store::gitShowAheadBehindChanged, &Store::gitStageChanged,
                        &Store::gitCommitChanged, &Store::gitPushPullChanged, &Store::gitShowBranchChanged,
                        &Store::gitUsesToolChanged, &Store::gitToolAppPathChanged, &Store::tessarineMenuBarScaleChanged})
        connect(&m_store, signal, this, refresh);
    connect(&m_store, &Store::gitSelectedRepoPathChanged, this, [this] {
        refreshRow();
        refreshSnapshot();
    });
    refreshRow();
}

void GitMenuBarSnapshotView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshSnapshot();
}

QString GitMenuBarSnapshotView::snapshotKey() const
{
    const QString path = m_store.gitSelectedRepoPath().value_or(QString()).trimmed();
    size_t hash = 0;
    if (const std::optional<QByteArray> bookmark = m_store.gitSelectedRepoBookmark())
        hash = qHash(*bookmark);
    else
        hash = qHash(m_store.gitWatchedFolderBookmarks());
    return path + u'|' + QString::number(quint64(hash));
}

void GitMenuBarSnapshotView::resetSnapshotCache()
{
    cache() = SnapshotCache{};
}

QString GitMenuBarSnapshotView::cachedSnapshotKey()
{
    return cache().key;
}

void GitMenuBarSnapshotView::refreshSnapshot()
{
    const QString path = m_store.gitSelectedRepoPath().value_or(QString()).trimmed();
    const QString key = snapshotKey();
    if (path.isEmpty())
        return;
    if (key == cache().key && cache().snapshot) {
        applySnapshot(key, cache().snapshot);
        return;
    }
    if (key == m_lastSnapshotKey || m_snapshotTaskInFlight)
        return;
    m_snapshotTaskInFlight = true;
    const std::optional<QByteArray> repoBookmark = m_store.gitSelectedRepoBookmark();
    const QByteArrayList folderBookmarks = m_store.gitWatchedFolderBookmarks();
    const GitLocator locate = m_locateGit;
    QPointer<GitMenuBarSnapshotView> self(this);
    QThreadPool::globalInstance()->start([self, key, path, repoBookmark, folderBookmarks, locate] {
        std::optional<GitStatusSnapshot> snapshot;
        if (const std::optional<QString> git = locate()) {
            const QString repo = standardizedPath(path);
            withSecurityScopedAccess(repo, repoBookmark, folderBookmarks, ScopeLogging::silent,
                                     [&](const QString& directory) { snapshot = readStatusSnapshot(*git, directory); });
        }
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
    if (snapshot) {
        m_snapshotBranch = snapshot->branch.isEmpty() ? QString(kNoBranch) : snapshot->branch;
        m_snapshotAhead = snapshot->ahead;
        m_snapshotBehind = snapshot->behind;
        m_snapshotChangedCount = snapshot->changedCount;
    }
    m_lastSnapshotKey = key;
    m_snapshotTaskInFlight = false;
    refreshRow();
    emit snapshotFinished();
}

void GitMenuBarSnapshotView::refreshRow()
{
    // The preview always draws at the factor 1.
    const double s = stripScale(m_store, true);
    const bool stage = m_store.gitStage();
    const bool commit = m_store.gitCommit();

    const std::optional<QString> app = gitToolAppPath(m_store.gitUsesTool(), m_store.gitToolAppPath());
    static_cast<SnapshotAppIcon*>(m_appIcon)->setIcon(app ? gitToolAppIcon(*app) : QIcon(), s);
    m_appIcon->setVisible(app.has_value());

    const QString path = m_store.gitSelectedRepoPath().value_or(QString()).trimmed();
    const QString name = path.isEmpty() ? QStringLiteral("Repo") : lastPathComponent(path);
    m_name->setScale(s);
    if (m_store.gitShowBranch())
        m_name->setLines(name, m_snapshotBranch.isEmpty() ? QString(kNoBranch) : m_snapshotBranch, false);
    else
        m_name->setLines(name, QString(kNoBranch), true);
    m_name->setFixedHeight(points(26 * s));

    m_changedSymbol->setMetrics(10 * s, QSize(points(12 * s), points(26 * s)));
    m_changedText->setScale(s);
    m_changedText->setText(QString::number(m_snapshotChangedCount));
    m_changed->setVisible(m_store.gitShowChangedCount());
    for (StripGlyph* glyph : {m_stage, m_commit})
        glyph->setMetrics(20 * s, QSize(points(23 * s), points(26 * s)));
    m_stage->setVisible(stage);
    setGapWidth(m_gap2, points(2 * s));
    m_gap2->setVisible(stage && commit);
    m_commit->setVisible(commit);
    setGapWidth(m_gap4, points(4 * s));

    const bool pushPull = m_store.gitPushPull();
    const QString ahead = QString::number(m_snapshotAhead);
    const QString behind = QString::number(m_snapshotBehind);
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
    m_remote->setVisible(m_store.gitShowAheadBehind());

    m_refresh->setMetrics(20 * s, QSize(points(28 * s), points(26 * s)));
    m_refresh->setContentsMargins(points(2 * s), 0, 0, 0);

    setFixedHeight(points(26 * s));
    adjustSize();
    updateGeometry();
}

} // namespace tessarine::widgets::git
