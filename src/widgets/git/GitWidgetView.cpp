/*
 * Shows the selected repository's state and offers staging, committing, pushing, pulling and
 * opening it. The constructor builds the widgets once and connects settings, manager and entry
 * cache signals to rebuild, which reads everything afresh and sets texts and visibility. Buttons
 * call the manager and do not touch the display; results come back through its signals. Choosing a
 * project only writes the setting, whose change then brings the redraw. The view shows either an
 * empty-state page or the content, and within the content the repository rows appear only with a
 * selection.
 */
#include "widgets/git/GitWidgetView.h"

#include "platform/symbols/SymbolRenderings.h"
#include "platform/words/PlainText.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/EntryCache.h"
#include "strip/PopoverAnchor.h"
#include "strip/RightClickOverlay.h"
#include "strip/TextStyle.h"
#include "widgets/git/GitManager.h"
#include "widgets/git/GitPopoverStyle.h"
#include "widgets/git/GitSettings.h"
#include "widgets/git/GitStagePopoverContent.h"
#include "widgets/git/GitToolApp.h"
#include "widgets/git/GitToolMenuBarAppIconCell.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tessarine::widgets::git {

namespace {

// Adding a part to the layout makes the new row its parent, so hiding the row hides its parts,
// whatever parent they were created with. The trailing stretch keeps the parts at the left;
// without it they share the full width.
QWidget* hbox(QWidget* parent, int spacing, std::initializer_list<QWidget*> parts, bool trailingStretch = true)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* part : parts)
        layout->addWidget(part, 0, Qt::AlignVCenter);
    if (trailingStretch)
        layout->addStretch(1);
    return row;
}

// The floor of 1 matters because Qt rejects pixel sizes of zero or less. A scale of 1.25 gives
// 16.25, so 16 pixels.
QFont countFont(double scale)
{
    QFont font;
    font.setPixelSize(std::max(1, int(std::lround(13 * scale))));
    return font;
}

} // namespace

GitWidgetView::GitWidgetView(GitManager& manager, settings::WidgetSettingsStore& store, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_store(store)
{
    setObjectName(QStringLiteral("gitWidgetView"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(16);

    // The empty states.
    m_unavailable = new QWidget(this);
    m_unavailable->setObjectName(QStringLiteral("unavailable"));
    auto* empty = new QVBoxLayout(m_unavailable);
    empty->setAlignment(Qt::AlignCenter);
    m_unavailableIcon = new QLabel(m_unavailable);
    m_unavailableIcon->setAlignment(Qt::AlignCenter);
    m_unavailableTitle = new QLabel(m_unavailable);
    m_unavailableTitle->setObjectName(QStringLiteral("unavailableTitle"));
    m_unavailableTitle->setAlignment(Qt::AlignCenter);
    m_unavailableTitle->setFont(strip::textStyleFont(strip::TextStyle::title2, QFont::DemiBold));
    m_unavailableText = settings::makeSecondaryText(QString(), m_unavailable);
    m_unavailableText->setAlignment(Qt::AlignCenter);
    m_unavailableText->setWordWrap(true);
    empty->addWidget(m_unavailableIcon);
    empty->addWidget(m_unavailableTitle);
    empty->addWidget(m_unavailableText);
    layout->addWidget(m_unavailable);

    m_content = new QWidget(this);
    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(16);
    layout->addWidget(m_content);
    layout->addStretch(1);

    // Project picker.
    m_picker = new QComboBox(m_content);
    m_picker->setObjectName(QStringLiteral("projectPicker"));
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* project = new QLabel(QStringLiteral("Project"), m_content);
    settings::nameAfterLabel(m_picker, project);
    content->addWidget(hbox(m_content, 8, {project, m_picker}));
    connect(m_picker, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The signal also fires when code changes the box. Without the flag, refilling it would
        // select "Select project" for a moment and wipe the stored choice.
        if (m_fillingPicker || index < 0)
            return;
        const QString path = m_picker->itemData(index).toString();
        // The first item carries an empty path, which is stored as no selection at all rather than
        // as an empty string.
        gitSettings::setSelectedRepoPath(m_store, path.isEmpty() ? std::nullopt : std::optional<QString>(path));
    });
    m_selectHint = settings::makeSecondaryText(QStringLiteral("Select a project above"), m_content);
    m_selectHint->setObjectName(QStringLiteral("selectHint"));
    m_selectHint->setFont(strip::textStyleFont(strip::TextStyle::caption));
    content->addWidget(m_selectHint);

    // Repository rows.
    m_repoRows = new QWidget(m_content);
    auto* rows = new QVBoxLayout(m_repoRows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(16);
    content->addWidget(m_repoRows);

    m_branchName = new QLabel(m_repoRows);
    // A label left to guess its format could take a name containing tags for rich text.
    m_branchName->setTextFormat(Qt::PlainText);
    m_branchName->setObjectName(QStringLiteral("branchName"));
    m_branchName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont medium = m_branchName->font();
    medium.setWeight(QFont::Medium);
    m_branchName->setFont(medium);
    m_branchRow = hbox(m_repoRows, 6, {new QLabel(QStringLiteral("Branch:"), m_repoRows), m_branchName});
    rows->addWidget(m_branchRow);

    m_remoteText = new QLabel(m_repoRows);
    m_remoteText->setTextFormat(Qt::PlainText);
    m_remoteText->setObjectName(QStringLiteral("remoteText"));
    m_remoteRow = hbox(m_repoRows, 6, {new QLabel(QStringLiteral("Remote:"), m_repoRows), m_remoteText});
    rows->addWidget(m_remoteRow);

    auto* changesSymbol = new QLabel(m_repoRows);
    // The symbol has no member; rebuild finds it by this name, so the two strings must stay the
    // same.
    changesSymbol->setObjectName(QStringLiteral("changesSymbol"));
    m_changesText = settings::makeSecondaryText(QString(), m_repoRows);
    m_changesText->setObjectName(QStringLiteral("changesText"));
    m_changesRow = hbox(m_repoRows, 4, {changesSymbol, m_changesText});
    rows->addWidget(m_changesRow);

    auto* divider = new QFrame(m_repoRows);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    rows->addWidget(divider);

    m_appButton = new QToolButton(m_repoRows);
    m_appButton->setObjectName(QStringLiteral("gitAppButton"));
    m_appButton->setAutoRaise(true);
    m_appButton->setIconSize(QSize(18, 18));
    connect(m_appButton, &QToolButton::clicked, this, [this] { m_manager.openRepo(); });
    m_openRepo = new QPushButton(QStringLiteral("Open repo"), m_repoRows);
    m_openRepo->setObjectName(QStringLiteral("openRepoButton"));
    platform::setSymbolIcon(m_openRepo, QStringLiteral("folder"), m_openRepo->iconSize().width());
    connect(m_openRepo, &QPushButton::clicked, this, [this] {
        // Always the folder, never the Git app.
        const QString path = gitSettings::selectedRepoPath.get(m_store).value_or(QString());
        m_manager.openInWorkspace(path, path);
    });
    rows->addWidget(hbox(m_repoRows, 10, {m_appButton, m_openRepo}));

    m_stageAll = new QPushButton(QStringLiteral("Stage All"), m_repoRows);
    m_stageAll->setObjectName(QStringLiteral("stageAllButton"));
    // The button's clicked signal is not connected anywhere in this view: both the popover and
    // staging everything hang on this overlay's two callbacks.
    strip::overlayRightClickHandler(
        m_stageAll, [this] { setShowStagePopover(true); }, [this] { m_manager.stageAll(); });
    m_stageAnchor = new strip::PopoverAnchor(m_stageAll, growingPopoverOptions(QSize(280, 320)));
    m_commitField = new QLineEdit(m_repoRows);
    m_commitField->setObjectName(QStringLiteral("commitField"));
    m_commitField->setPlaceholderText(QStringLiteral("Commit message"));
    settings::nameAfterPlaceholder(m_commitField);
    m_commit = new QPushButton(QStringLiteral("Commit"), m_repoRows);
    m_commit->setObjectName(QStringLiteral("commitButton"));
    m_commit->setDefault(true);
    m_commit->setAutoDefault(false);
    // The field starts empty and textChanged is not sent until the first edit, so the initial
    // state has to be set by hand.
    m_commit->setEnabled(false);
    connect(m_commitField, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_commit->setEnabled(!isBlankCommitMessage(text)); });
    connect(m_commit, &QPushButton::clicked, this, [this] {
        // The outcome can arrive after the view is gone; the QPointer turns null then, where a
        // plain captured pointer would dangle.
        QPointer<GitWidgetView> self(this);
        const QString message = m_commitField->text();
        // The message stays until git has taken it; a failure says why below.
        m_manager.commit(message, [self, message](const GitOperationStatus& outcome) {
            // The field is cleared only if it still holds the committed text. If "Fix typo" was
            // sent and the user has since begun "Fix typo in menu", the new draft stays.
            if (self && outcome.phase == GitOperationStatus::Phase::succeeded && self->m_commitField->text() == message)
                self->m_commitField->clear();
        });
    });
    // No stretch here, so the message field can take the spare width. Field and button are grouped
    // because one setting shows or hides them both.
    m_commitGroup = hbox(m_repoRows, 4, {m_commitField, m_commit}, false);
    rows->addWidget(hbox(m_repoRows, 8, {m_stageAll, m_commitGroup}));

    auto* push = new QPushButton(QStringLiteral("Push"), m_repoRows);
    push->setObjectName(QStringLiteral("pushButton"));
    connect(push, &QPushButton::clicked, this, [this] { m_manager.push(); });
    auto* pull = new QPushButton(QStringLiteral("Pull"), m_repoRows);
    pull->setObjectName(QStringLiteral("pullButton"));
    connect(pull, &QPushButton::clicked, this, [this] { m_manager.pull(); });
    m_cancelRemote = new QPushButton(QStringLiteral("Cancel"), m_repoRows);
    m_cancelRemote->setObjectName(QStringLiteral("cancelOperationButton"));
    m_cancelRemote->hide();
    // Stops what runs: the push, pull or fetch, else a commit whose hook takes its time.
    connect(m_cancelRemote, &QPushButton::clicked, this, [this] {
        // The remote operation takes precedence: if a commit runs at the same time, this press
        // leaves the commit going, and a press after the remote operation has ended reaches it.
        if (m_manager.isRemoteOperationRunning())
            m_manager.cancelRemoteOperation();
        else
            m_manager.cancelCommit();
    });
    m_pushPullRow = hbox(m_repoRows, 8, {push, pull, m_cancelRemote});
    rows->addWidget(m_pushPullRow);

    m_operationText = settings::makeSecondaryText(QString(), m_repoRows);
    m_operationText->setObjectName(QStringLiteral("operationText"));
    m_operationText->setWordWrap(true);
    // Paths and error texts from git may contain angle brackets, which must appear as written.
    m_operationText->setTextFormat(Qt::PlainText);
    rows->addWidget(m_operationText);

    // Every source of change leads to the same full redraw. Several signals in a row merely repeat
    // it, since rebuild takes its values from the settings and the manager and not from the
    // signal.
    auto rebuildOnChange = [this] { rebuild(); };
    gitSettings::onAnyChange(m_store, this, gitSettings::displayKeys() << gitSettings::watchedFolderBookmarks.key(),
                             rebuildOnChange);
    connect(&m_store, &settings::WidgetSettingsStore::tessarineMenuBarScaleChanged, this, rebuildOnChange);
    // The manager reads a newly selected repository itself.
    gitSettings::selectedRepoPath.onChange(m_store, this, rebuildOnChange);
    // The braced list works only while these signals share one signature; a signal with other
    // parameters needs its own connect call.
    for (auto signal : {&GitManager::branchChanged, &GitManager::aheadChanged, &GitManager::behindChanged,
                        &GitManager::changedCountChanged, &GitManager::reposChanged, &GitManager::repoStateChanged,
                        &GitManager::operationStatusChanged, &GitManager::statusKnownChanged})
        connect(&m_manager, signal, this, rebuildOnChange);
    // The Git app's name is read on a worker.
    connect(&strip::EntryCache::shared(), &strip::EntryCache::entriesChanged, this, rebuildOnChange);
    // Must follow the construction of all the widgets, as rebuild uses them without null checks.
    rebuild();
}

GitWidgetView::~GitWidgetView()
{
    // The popover's content holds a callback that captures this view, so it must not outlive it.
    // Deleting it here happens while the view's members still exist; the pointer is null when no
    // popover is there.
    if (strip::StripPopover* popover = m_stageAnchor->popover())
        delete popover;
}

void GitWidgetView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The folders are listed on a worker; the view redraws when the listing lands.
    m_manager.reloadRepos();
    // Draws what the manager knows at this moment instead of waiting for the new listing.
    rebuild();
}

void GitWidgetView::fillPicker(const QList<RepoEntry>& repos)
{
    // Clearing, adding and selecting all emit index changes. The flag spans the whole refill and
    // must be reset at the end, or later choices by the user would be ignored.
    m_fillingPicker = true;
    m_picker->clear();
    m_picker->addItem(QStringLiteral("Select project"), QString());
    for (const RepoEntry& entry : repos)
        m_picker->addItem(entry.name, entry.path);
    const QString selected = gitSettings::selectedRepoPath.get(m_store).value_or(QString());
    // With no selection the empty path matches the first item, row 0. With repositories /a and /b
    // listed, a stored /b gives row 2.
    const int index = m_picker->findData(selected);
    // A stored path no listed repository carries selects no item.
    m_picker->setCurrentIndex(index);
    m_fillingPicker = false;
}

// Works from the outside in: no repositories shows the empty page and stops, no selection shows
// only the hint and stops, and just a selected repository reaches the rows. What an early return
// leaves outdated is hidden, and is set again before it is next shown.
void GitWidgetView::rebuild()
{
    // Whether folders are watched is in the settings; resolving them would look at the disk.
    const bool noFolders = gitSettings::watchedFolderBookmarks.get(m_store).isEmpty();
    // Without watched folders the manager's list is not consulted, so repositories it may still
    // hold from before do not appear.
    const QList<RepoEntry> repos = noFolders ? QList<RepoEntry>() : m_manager.repos();
    if (noFolders || repos.isEmpty()) {
        m_unavailableTitle->setText(noFolders ? QStringLiteral("No watched folders")
                                              : QStringLiteral("No repos found"));
        m_unavailableText->setText(noFolders ? QStringLiteral("Add folders containing your repos in Settings.")
                                             : QStringLiteral("Add watched folders that contain git repositories."));
        const QString symbol = noFolders ? QStringLiteral("folder.badge.questionmark") : QStringLiteral("vault");
        platform::setSymbolPixmap(m_unavailableIcon, symbol, 40, QPalette::PlaceholderText);
        m_unavailable->show();
        m_content->hide();
        return;
    }
    m_unavailable->hide();
    m_content->show();
    fillPicker(repos);

    const std::optional<QString> selected = gitSettings::selectedRepoPath.get(m_store);
    // An empty stored path counts as no selection. The check also guards the later uses of
    // *selected, which are reached only past the return below.
    const bool hasSelection = selected && !selected->isEmpty();
    m_selectHint->setVisible(!hasSelection);
    m_repoRows->setVisible(hasSelection);
    if (!hasSelection)
        return;

    const double s = m_store.tessarineMenuBarScale();
    const GitRepoProgress progress = m_manager.progress();
    QString branch = m_manager.branch();
    // An operation under way is added to the branch name: "main" with the text T becomes "main
    // (T)". During a rebase git detaches HEAD, so T stands alone there, as it does when the name
    // is empty.
    if (progress.state != GitRepoState::ready) {
        const QString doing = repoProgressText(progress);
        branch = branch.isEmpty() || progress.state == GitRepoState::rebasing
                     ? doing
                     : branch + QStringLiteral(" (") + doing + u')';
    }
    m_branchName->setText(branch);
    // Tests the composed text, so a repository with no branch name still gets its row while an
    // operation is under way.
    m_branchRow->setVisible(gitSettings::showBranch.get(m_store) && !branch.isEmpty());
    m_remoteText->setFont(countFont(s));
    // Counts git has not read (yet) are unknown, not zero.
    const bool known = m_manager.statusKnown();
    m_remoteText->setText(known ? QStringLiteral("\u2191%1 \u2193%2").arg(m_manager.ahead()).arg(m_manager.behind())
                                : QStringLiteral("\u2191? \u2193?"));
    // The row disappears only when both counts are known to be zero. Counts of 2 and 0 show "↑2
    // ↓0", and unknown counts keep the row with question marks.
    m_remoteRow->setVisible(gitSettings::showAheadBehind.get(m_store)
                            && (!known || m_manager.ahead() > 0 || m_manager.behind() > 0));
    if (auto* symbol = m_changesRow->findChild<QLabel*>(QStringLiteral("changesSymbol"))) {
        const QColor color = strip::textShade(palette(), strip::TextShade::secondary);
        platform::setSymbolPixmap(symbol, QStringLiteral("arrow.left.arrow.right"), 8, color, devicePixelRatioF());
    }
    m_changesText->setFont(countFont(s));
    m_changesText->setText((known ? QString::number(m_manager.changedCount()) : QStringLiteral("?"))
                           + QStringLiteral(" changed file(s)"));
    // Follows the same rule as the remote row: a known zero hides it, an unknown count does not.
    m_changesRow->setVisible(gitSettings::showChangedCount.get(m_store) && (!known || m_manager.changedCount() > 0));

    const std::optional<QString> app = m_manager.gitToolAppURL();
    const QIcon icon = app ? gitToolAppIcon(*app) : QIcon();
    // Having an app is not enough, because a button without an icon would be blank. The name in
    // the tool tip may first be the file's; the entriesChanged connection redraws it once the
    // entry is read.
    m_appButton->setVisible(app && !icon.isNull());
    if (app) {
        m_appButton->setIcon(icon);
        m_appButton->setToolTip(platform::plainToolTip(QStringLiteral("Open repo in ") + gitToolAppDisplayName(*app)));
    }
    m_openRepo->setEnabled(hasSelection);
    m_stageAll->setVisible(gitSettings::stage.get(m_store));
    // The group is hidden, not destroyed, so a half-written message survives switching the setting
    // off and on.
    m_commitGroup->setVisible(gitSettings::commit.get(m_store));
    m_pushPullRow->setVisible(gitSettings::pushPull.get(m_store));

    // What needs the user first: a repository that is gone, then the last operation's outcome.
    QString status;
    // A missing or invalid repository replaces the operation's outcome entirely, since that
    // outcome says little once the folder cannot be used.
    switch (m_manager.presence()) {
    case GitRepoPresence::missing:
        status = QStringLiteral("Repository not found: ") + *selected;
        break;
    case GitRepoPresence::notARepository:
        status = QStringLiteral("Not a git repository: ") + *selected;
        break;
    case GitRepoPresence::unselected:
    case GitRepoPresence::present:
        status = m_manager.operationStatus().fullText();
        // A failed status read goes on the first line and the operation's text below it: failure F
        // and outcome O read "Status unknown: F", then "O". With no outcome there is no trailing
        // line break.
        if (const std::optional<QString> failure = m_manager.statusFailure())
            status = QStringLiteral("Status unknown: ") + *failure + (status.isEmpty() ? QString() : u'\n' + status);
        break;
    }
    // Uses the same two conditions as the button's click handler, whose else branch relies on a
    // commit being what runs when no remote operation does.
    m_cancelRemote->setVisible(m_manager.isRemoteOperationRunning() || m_manager.isCommitRunning());
    m_operationText->setText(status);
    // A hidden label also gives up the 16-pixel spacing it would otherwise cost the column.
    m_operationText->setVisible(!status.isEmpty());
}

void GitWidgetView::setShowStagePopover(bool show)
{
    // The flag records what is wanted and the anchor is then brought into line with it, so opening
    // and closing take the same path.
    m_showStagePopover = show;
    updateStagePopover();
}

void GitWidgetView::updateStagePopover()
{
    // The first callback only clears the flag and does not come back here. The content's own close
    // callback goes through setShowStagePopover(false), which updates the anchor as well. The
    // content is built by the second lambda, so its construction is left to the anchor.
    m_stageAnchor->updatePopover(
        m_showStagePopover, [this] { m_showStagePopover = false; },
        [this] { return new GitStagePopoverContent([this] { setShowStagePopover(false); }, m_manager); });
}

} // namespace tessarine::widgets::git

#include "moc_GitWidgetView.cpp"
