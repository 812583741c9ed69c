/*
 * Builds a horizontal strip of git parts once and redraws it from a State value as often as
 * needed. The constructor creates the parts as Qt children and fixes their left-to-right order;
 * apply then sets scale, text, accessible names and visibility. Hidden parts stay in the layout
 * but take no room, so showing and hiding replaces rebuilding. The row connects no clicks to its
 * stage, commit, push, pull or fetch parts; code that needs them reaches them through the
 * accessors.
 */
#include "widgets/git/GitStripRow.h"

#include "platform/words/PlainText.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/git/GitOperationBadge.h"
#include "widgets/git/GitStripStyle.h"
#include "widgets/git/GitToolMenuBarAppIconCell.h"
#include "widgets/git/RepoBranchLabel.h"
#include "widgets/git/StripGlyph.h"
#include "widgets/git/StripPill.h"

#include <QHBoxLayout>

namespace tessarine::widgets::git {

namespace {

// The layouts add no space of their own, so the distances between parts come from the gap widgets
// and the parts' own sizes.
QHBoxLayout* tightRow(QWidget* widget)
{
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    return row;
}

} // namespace

GitStripRow::GitStripRow(settings::WidgetSettingsStore& store, bool configureMenuBarPreview, QWidget* parent)
    : QWidget(parent)
{
    QHBoxLayout* row = tightRow(this);
    m_appCell = new GitToolMenuBarAppIconCell(store, configureMenuBarPreview, this);
    m_repo = new RepoBranchLabel(this);
    m_repo->setObjectName(QStringLiteral("repoButton"));

    m_changed = new QWidget(this);
    m_changed->setObjectName(QStringLiteral("changedCount"));
    // Mouse events over the symbol and the count pass through to the row beneath, since the
    // attribute covers a widget's children too.
    m_changed->setAttribute(Qt::WA_TransparentForMouseEvents);
    QHBoxLayout* changedRow = tightRow(m_changed);
    m_changedSymbol = new StripGlyph(QStringLiteral("arrow.left.arrow.right"), m_changed);
    m_changedText = new StripPill(m_changed);
    changedRow->addWidget(m_changedSymbol, 0, Qt::AlignVCenter);
    changedRow->addWidget(m_changedText, 0, Qt::AlignVCenter);

    m_stage = new StripGlyph(QStringLiteral("plus.circle"), this);
    m_stage->setObjectName(QStringLiteral("stageButton"));
    m_gap2 = makeGap(this);
    m_commit = new StripGlyph(QStringLiteral("checkmark.circle"), this);
    m_commit->setObjectName(QStringLiteral("commitButton"));
    m_gap4 = makeGap(this);

    // The plain counts and the push and pull capsules share this container, so one call can hide
    // the lot whichever form is in use.
    m_remote = new QWidget(this);
    QHBoxLayout* remoteRow = tightRow(m_remote);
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
    // The casts give the braced list a single element type; a mix of pill and plain widget
    // pointers would not compile.
    for (QWidget* part :
         {static_cast<QWidget*>(m_aheadBehind), static_cast<QWidget*>(m_push), m_gap5, static_cast<QWidget*>(m_pull)})
        remoteRow->addWidget(part, 0, Qt::AlignVCenter);

    m_fetch = new StripGlyph(QStringLiteral("arrow.clockwise.circle.fill"), this);
    m_fetch->setObjectName(QStringLiteral("fetchButton"));
    m_operation = new GitOperationBadge(this);
    for (QWidget* part : {static_cast<QWidget*>(m_appCell), static_cast<QWidget*>(m_repo), m_changed,
                          static_cast<QWidget*>(m_stage), m_gap2, static_cast<QWidget*>(m_commit), m_gap4, m_remote,
                          static_cast<QWidget*>(m_fetch), static_cast<QWidget*>(m_operation)})
        row->addWidget(part, 0, Qt::AlignVCenter);
}

// Hidden parts are updated along with the shown ones, so a call does not depend on what the one
// before it set.
void GitStripRow::apply(const State& state)
{
    const double s = state.scale;
    m_appCell->setScale(s);
    m_appCell->setApp(state.appPath, state.appName, state.onLaunchApp);
    m_appCell->setVisible(state.showAppCell);

    m_repo->setScale(s);
    m_repo->setLines(state.name, state.branch, state.branchSecondary, state.branchWarning);
    m_repo->setFixedHeight(stripPixels(26 * s));
    m_repo->setToolTip(platform::plainToolTip(state.repoToolTip));
    // A screen reader hears what each part does; the row draws only symbols and numbers.
    m_repo->setAccessibleName(
        state.branch.isEmpty() ? state.name : QStringLiteral("Repository %1, branch %2").arg(state.name, state.branch));

    // Sizes are scaled first and rounded afterwards: at scale 1.25 the symbol's box is 15 by 33
    // pixels, the height coming from 32.5.
    m_changedSymbol->setMetrics(10 * s, QSize(stripPixels(12 * s), stripPixels(26 * s)));
    m_changedText->setScale(s);
    // The same mark goes into the drawn texts and the spoken names, so unknown counts give "Push,
    // ? ahead" and not a false zero.
    const QString unknown = QStringLiteral("?");
    m_changedText->setText(state.countsKnown ? QString::number(state.changedCount) : unknown);
    m_changed->setVisible(state.showChanged);
    m_changedSymbol->setAccessibleName(QStringLiteral("Changed files"));
    m_changedText->setAccessibleName(QStringLiteral("%1 changed files").arg(m_changedText->text()));

    for (StripGlyph* glyph : {m_stage, m_commit})
        glyph->setMetrics(20 * s, QSize(stripPixels(23 * s), stripPixels(26 * s)));
    m_stage->setVisible(state.showStage);
    setGapWidth(m_gap2, stripPixels(2 * s));
    // The gap needs both neighbours; beside a lone symbol it would only push the row 2 points
    // wider.
    m_gap2->setVisible(state.showStage && state.showCommit);
    m_commit->setVisible(state.showCommit);
    m_stage->setAccessibleName(QStringLiteral("Stage All"));
    m_commit->setAccessibleName(QStringLiteral("Commit"));
    setGapWidth(m_gap4, stripPixels(4 * s));
    m_gap4->setVisible(state.showRemoteGap);

    const QString ahead = state.countsKnown ? QString::number(state.ahead) : unknown;
    const QString behind = state.countsKnown ? QString::number(state.behind) : unknown;
    m_aheadBehind->setScale(s);
    m_aheadBehind->setText(QStringLiteral("\u2191") + ahead + QStringLiteral(" \u2193") + behind);
    // The plain pill and the capsules exclude each other: 2 ahead and 1 behind reads "↑2 ↓1" in
    // one pill, or "↑2" and "↓1" in two.
    m_aheadBehind->setVisible(!state.pushPull);
    for (StripPill* pill : {m_push, m_pull})
        pill->setScale(s);
    m_push->setText(QStringLiteral("\u2191") + ahead);
    m_pull->setText(QStringLiteral("\u2193") + behind);
    m_push->setAccessibleName(QStringLiteral("Push, %1 ahead").arg(ahead));
    m_pull->setAccessibleName(QStringLiteral("Pull, %1 behind").arg(behind));
    setGapWidth(m_gap5, stripPixels(5 * s));
    for (QWidget* part : {static_cast<QWidget*>(m_push), m_gap5, static_cast<QWidget*>(m_pull)})
        part->setVisible(state.pushPull);
    // This overrides the choice above: with the container hidden, none of its children appear,
    // whatever their own flags say.
    m_remote->setVisible(state.showRemote);

    // A leading margin of 2 points before the 26-point square.
    m_fetch->setMetrics(20 * s, QSize(stripPixels(28 * s), stripPixels(26 * s)));
    m_fetch->setContentsMargins(stripPixels(2 * s), 0, 0, 0);
    m_fetch->setVisible(state.showFetch);
    m_fetch->setAccessibleName(QStringLiteral("Fetch"));
    m_operation->setScale(s);
    m_operation->setStatus(state.operation);

    // Comes last because the width depends on the texts and visibility set above. The row resizes
    // itself to fit, then tells a surrounding layout that its size hint has changed.
    setFixedHeight(stripPixels(26 * s));
    adjustSize();
    updateGeometry();
}

} // namespace tessarine::widgets::git

#include "moc_GitStripRow.cpp"
