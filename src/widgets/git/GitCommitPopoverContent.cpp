/*
 * Builds the commit form and keeps it in step with the GitManager, which holds the drafts and runs
 * git. Typing stores the text as the draft under m_repo; commitAndClose hands the text over, and
 * its callback either shows the failure or calls m_onCommit. Two flags divide the status line:
 * m_committing marks a commit started here, whose callback writes the outcome, while
 * m_followingOther marks one started elsewhere, which followRunningCommit reports. The Commit
 * button's state is worked out anew from the text, the flag and the manager whenever one of them
 * changes.
 */
#include "widgets/git/GitCommitPopoverContent.h"

#include "widgets/git/GitManager.h"
#include "widgets/git/GitOperationLine.h"
#include "widgets/git/GitOutputBox.h"
#include "widgets/git/GitPopoverStyle.h"
#include "widgets/git/GitSettings.h"
#include "widgets/git/GitStripStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tessarine::widgets::git {

// onCommit is called on Cancel as well as after a commit that git took, so it must not assume that
// a commit was made.
GitCommitPopoverContent::GitCommitPopoverContent(std::function<void()> onCommit, GitManager& manager, QWidget* parent)
    : QWidget(parent), m_onCommit(std::move(onCommit)), m_manager(manager)
{
    setObjectName(QStringLiteral("gitCommitPopoverContent"));
    QVBoxLayout* layout = makeTitledPopoverLayout(this, QStringLiteral("Commit"));
    layout->itemAt(0)->widget()->setFixedWidth(kWidth);
    m_message = new QLineEdit(this);
    m_message->setObjectName(QStringLiteral("messageField"));
    m_message->setPlaceholderText(QStringLiteral("Message"));
    // Under the popover's title; "Message" alone would not say which.
    m_message->setAccessibleName(QStringLiteral("Commit message"));
    // The key is kept beside the text so that later edits are stored under the repository this
    // draft came from. The text is set before textChanged is connected, so loading a draft does
    // not write it back.
    m_repo = m_manager.commitDraftKey();
    m_message->setText(m_manager.commitDraft(m_repo));
    layout->addWidget(m_message);
    // The popover opens to be typed in: the field takes the keys, whatever the popover focuses.
    setFocusProxy(m_message);

    m_status = makePopoverText(QString(), popoverCalloutFont(), true, this);
    m_status->setObjectName(QStringLiteral("commitStatus"));
    m_status->setWordWrap(true);
    m_status->setFixedWidth(kWidth);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status->hide();
    layout->addWidget(m_status);
    m_output = new GitOutputBox(this);
    m_output->setFixedWidth(kWidth);
    layout->addWidget(m_output);
    m_stop = new QPushButton(QStringLiteral("Stop Commit"), this);
    m_stop->setObjectName(QStringLiteral("stopCommitButton"));
    m_stop->setAutoDefault(false);
    m_stop->hide();
    layout->addWidget(m_stop, 0, Qt::AlignLeft);

    m_operation = new GitOperationLine(m_manager, GitOperationLine::Shows::runningRemote, this);
    m_operation->setFixedWidth(kWidth);
    layout->addWidget(m_operation);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_commit = new QPushButton(QStringLiteral("Commit"), this);
    m_commit->setObjectName(QStringLiteral("commitButton"));
    m_commit->setDefault(true);
    for (QPushButton* button : {m_cancel, m_commit}) {
        // Return in the message field must not press a button.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    updateCommitButton();

    connect(m_message, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_manager.setCommitDraft(m_repo, text);
        updateCommitButton();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Cancelling drops what was typed; a commit already handed to git still runs to its end.
        if (!m_committing)
            m_manager.setCommitDraft(m_repo, QString());
        if (m_onCommit)
            m_onCommit();
    });
    connect(m_commit, &QPushButton::clicked, this, &GitCommitPopoverContent::commitAndClose);
    connect(m_stop, &QPushButton::clicked, &m_manager, &GitManager::cancelCommit);
    // The direct call at the end of the constructor covers a commit that was running before this
    // popover opened: no status change would announce that one.
    connect(&m_manager, &GitManager::operationStatusChanged, this, &GitCommitPopoverContent::followRunningCommit);
    // Another repository picked while the popover is open: the field holds that repository's draft.
    gitSettings::selectedRepoPath.onChange(m_manager.store(), this, [this] { bindToSelectedRepository(); });
    followRunningCommit();
}

// Nothing happens when the key is unchanged, so picking the same repository again keeps the status
// and the output on show. During a commit of this popover's own, the field and the status stay,
// since they belong to the message git is working on.
void GitCommitPopoverContent::bindToSelectedRepository()
{
    const QString repo = m_manager.commitDraftKey();
    if (repo == m_repo)
        return;
    m_repo = repo;
    if (!m_committing) {
        // With the signals blocked, loading the draft does not run the textChanged handler, so the
        // button has to be updated explicitly below.
        const QSignalBlocker quiet(m_message);
        m_message->setText(m_manager.commitDraft(m_repo));
        m_status->hide();
        m_output->setOutput(QString());
    }
    updateCommitButton();
    followRunningCommit();
}

// Handles both the start and the end of a commit begun elsewhere. Opened during a slow hook, it
// sees running and sets m_followingOther; at the next change after the end, the flag sends it to
// the second branch, which leaves a failure on show and hides the line after a success. The flag
// also keeps it from touching the line when no such commit was followed.
void GitCommitPopoverContent::followRunningCommit()
{
    const bool running = m_manager.isCommitRunning();
    m_stop->setVisible(running);
    if (m_committing) {
        updateCommitButton();
        return;
    }
    if (running) {
        m_followingOther = true;
        m_status->setText(m_manager.localOperationStatus().text());
        m_status->setForegroundRole(QPalette::PlaceholderText);
        m_status->show();
    } else if (m_followingOther) {
        m_followingOther = false;
        // The kind is checked too, because the status may by now tell of a different local
        // operation, such as a branch switch.
        const GitOperationStatus ended = m_manager.localOperationStatus();
        if (ended.kind == GitOperationStatus::Kind::commit && ended.phase != GitOperationStatus::Phase::succeeded
            && ended.phase != GitOperationStatus::Phase::idle)
            m_status->setText(ended.text());
        else
            m_status->hide();
    }
    updateCommitButton();
}

void GitCommitPopoverContent::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Shown inside the popover's window: that window gives the field the keys once it is active.
    m_message->setFocus(Qt::PopupFocusReason);
}

bool GitCommitPopoverContent::isBlank(const QString& message)
{
    return isBlankCommitMessage(message);
}

QString GitCommitPopoverContent::commitStatusText() const
{
    // isHidden tells whether the label itself was hidden; isVisible would also be false while the
    // popover's window is not yet on screen.
    return m_status->isHidden() ? QString() : m_status->text();
}

void GitCommitPopoverContent::updateCommitButton()
{
    // This is the same blank test GitManager::commit makes, so an enabled button never sends a
    // message that would be turned down as blank.
    m_commit->setEnabled(!m_committing && !m_manager.isCommitRunning() && !isBlank(m_message->text()));
}

void GitCommitPopoverContent::setCommitting(bool committing)
{
    m_committing = committing;
    m_message->setReadOnly(committing);
    updateCommitButton();
}

// The running state and its text are set before the manager is called, because a refusal or a
// blank message calls back before commit returns. Set afterwards, they would overwrite that
// outcome and leave the field read-only.
void GitCommitPopoverContent::commitAndClose()
{
    if (m_committing)
        return;
    const QString message = m_message->text();
    setCommitting(true);
    m_status->setText(
        GitOperationStatus{GitOperationStatus::Kind::commit, GitOperationStatus::Phase::running, {}, {}}.text());
    m_status->setForegroundRole(QPalette::PlaceholderText);
    m_status->show();
    m_output->setOutput(QString());
    // The popover may be gone before git ends, so the callback holds copies and a guarded pointer.
    // The repository is fixed here as well, since m_repo follows the selection.
    QPointer<GitCommitPopoverContent> self(this);
    GitManager* manager = &m_manager;
    std::function<void()> onCommit = m_onCommit;
    const QString repo = m_repo;
    m_manager.commit(message, [self, manager, repo, message, onCommit](const GitOperationStatus& outcome) {
        using Phase = GitOperationStatus::Phase;
        // Idle means that nothing was attempted, as with a blank message; it closes the popover
        // just as a success does.
        const bool taken = outcome.phase == Phase::succeeded || outcome.phase == Phase::idle;
        // git has the message now; a draft typed since stays.
        if (outcome.phase == Phase::succeeded && manager->commitDraft(repo) == message)
            manager->setCommitDraft(repo, QString());
        if (self) {
            self->setCommitting(false);
            emit self->commitFinished(outcome);
            if (!taken) {
                // Refused or failed: the message stays, with git's reason, for the user to fix.
                // A hook names the file and line at fault in lines of its own: all of them show.
                self->m_status->setText(outcome.output.isEmpty() ? outcome.fullText() : outcome.text());
                self->m_output->setOutput(outcome.output);
                // commitAndClose switches the role back to PlaceholderText, so the warning colour
                // put into WindowText does not tint the next attempt's progress text.
                QPalette warning = self->m_status->palette();
                warning.setColor(QPalette::WindowText, warningColor(self));
                self->m_status->setPalette(warning);
                self->m_status->setForegroundRole(QPalette::WindowText);
                self->m_status->show();
                return;
            }
            self->m_status->hide();
        }
        if (taken && onCommit)
            onCommit();
    });
}

} // namespace tessarine::widgets::git

#include "moc_GitCommitPopoverContent.cpp"
