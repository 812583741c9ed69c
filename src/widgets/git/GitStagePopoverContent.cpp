/*
 * Lists a repository's changed files with a tick box each, and stages or unstages the ticked ones
 * through the git manager. Each load sorts the files into an unstaged and a staged list, ticks
 * them all and rebuilds the rows; toggling a row then edits the matching set of selected paths and
 * refreshes the buttons. Stage and Unstage clear the last failure, start the operation, and on its
 * end show any new failure and load the files again. Results may arrive late, so superseded
 * listings are dropped and the operations' callbacks check that this widget still exists.
 */
#include "widgets/git/GitStagePopoverContent.h"

#include "platform/words/PlainText.h"
#include "settings/FormControls.h"
#include "strip/TextRowList.h"
#include "widgets/git/GitManager.h"
#include "widgets/git/GitOutputBox.h"
#include "widgets/git/GitPopoverStyle.h"
#include "widgets/git/GitStripStyle.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace tessarine::widgets::git {

namespace {

// Keeps the order of the file list, which a QSet of paths doesn't have.
QList<ChangedFile> tickedFiles(const QList<ChangedFile>& files, const QSet<QString>& selection)
{
    QList<ChangedFile> result;
    for (const ChangedFile& file : files) {
        if (selection.contains(file.path))
            result.append(file);
    }
    return result;
}

// A wrapped text at its fixed width gets the height of all its lines: the popover's fixed-size
// layout would otherwise give it the one line its first text had.
void setWrappedText(QLabel* label, const QString& text)
{
    label->setText(text);
    // Falls back on the minimum width, which setFixedWidth() has set, if the label has no width
    // yet.
    label->setMinimumHeight(label->heightForWidth(label->width() > 0 ? label->width() : label->minimumWidth()));
}

} // namespace

// The first load comes last, because it writes to the empty text and both buttons straight away.
GitStagePopoverContent::GitStagePopoverContent(std::function<void()> onDismiss, GitManager& manager, QWidget* parent)
    : QWidget(parent), m_onDismiss(std::move(onDismiss)), m_manager(manager)
{
    setObjectName(QStringLiteral("gitStagePopoverContent"));
    QVBoxLayout* layout = makeTitledPopoverLayout(this, QStringLiteral("Stage Files"));

    m_list = new QScrollArea(this);
    m_list->setObjectName(QStringLiteral("fileList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFixedWidth(kWidth);
    m_list->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_list);
    m_empty = makePopoverText(QStringLiteral("No changed files"), popoverSubheadlineFont(), true, this);
    m_empty->setObjectName(QStringLiteral("emptyText"));
    m_empty->setFixedWidth(kWidth);
    m_empty->setWordWrap(true);
    layout->addWidget(m_empty);
    // Why git refused the last Stage or Unstage, in its words, and all it printed.
    m_failure = makePopoverText(QString(), popoverCalloutFont(), false, this);
    m_failure->setObjectName(QStringLiteral("failureText"));
    m_failure->setFixedWidth(kWidth);
    m_failure->setWordWrap(true);
    // Lets the user select git's message with the mouse and copy it.
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_failure->hide();
    layout->addWidget(m_failure);
    m_output = new GitOutputBox(this);
    m_output->setFixedWidth(kWidth);
    layout->addWidget(m_output);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_stage = new QPushButton(this);
    m_stage->setObjectName(QStringLiteral("stageButton"));
    m_stage->setDefault(true);
    m_unstage = new QPushButton(this);
    m_unstage->setObjectName(QStringLiteral("unstageButton"));
    for (QPushButton* button : {m_cancel, m_stage, m_unstage}) {
        // An auto-default button in a dialog takes over the default role when it gets focus.
        // Turning that off leaves the role with Stage.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_onDismiss)
            m_onDismiss();
    });
    // The lambda drops the clicked signal's bool and calls the method without a completion
    // callback.
    connect(m_stage, &QPushButton::clicked, this, [this] { stageSelection(); });
    connect(m_unstage, &QPushButton::clicked, this, [this] { unstageSelection(); });
    loadFiles();
}

// Gives 24 pixels per file plus 80, capped at 360: 5 files get 200, 11 get 344, and 12 would need
// 368 and so get 360.
int GitStagePopoverContent::listHeight(int fileCount)
{
    return std::min(24 * fileCount + 80, 360);
}

// Asks for a fresh listing while the present rows stay up; "Loading…" appears just when there are
// none. The landed callback runs when this request's listing arrives, even if a newer request
// caused it to be ignored.
void GitStagePopoverContent::loadFiles(std::function<void()> landed)
{
    // Numbers each request. With 1 and 2 both under way, 1 no longer equals m_request and is
    // dropped, whether it arrives before or after 2.
    const quint64 request = ++m_request;
    ++m_loads;
    if (m_unstaged.isEmpty() && m_staged.isEmpty())
        setWrappedText(m_empty, QStringLiteral("Loading\u2026"));
    updateButtons();
    QPointer<GitStagePopoverContent> self(this);
    m_manager.loadChangedFiles(this, [self, request, landed](const GitManager::Listing<QList<ChangedFile>>& listing) {
        // Superseded loads are counted off too, so the counter returns to its earlier value once
        // all have arrived.
        --self->m_loads;
        // A reload asked for later wins, whichever lands first.
        if (request == self->m_request)
            self->applyFiles(listing.items, listing.failure);
        if (landed)
            landed();
    });
}

void GitStagePopoverContent::applyFiles(const QList<ChangedFile>& files, const std::optional<QString>& failure)
{
    // A listing git could not make is no list of nothing: it says so, and nothing can be staged.
    setWrappedText(m_empty,
                   failure ? QStringLiteral("Changes unknown: ") + *failure : QStringLiteral("No changed files"));
    // Ticks from before the load are not carried over, so a file the user had unticked comes back
    // ticked.
    m_unstaged.clear();
    m_staged.clear();
    for (const ChangedFile& file : files)
        (file.staged ? m_staged : m_unstaged).append(file);
    // After every load every file is ticked.
    m_selectedUnstaged.clear();
    m_selectedStaged.clear();
    for (const ChangedFile& file : m_unstaged)
        m_selectedUnstaged.insert(file.path);
    for (const ChangedFile& file : m_staged)
        m_selectedStaged.insert(file.path);
    // Comes after the sets are filled, because makeRow() takes each row's tick from them.
    rebuildList();
    emit filesLoaded();
}

// The selection points to one of this object's two sets, and the row's handler keeps using that
// pointer, so the set must outlive the row. The path is captured by value, since the file lists
// are replaced on each load.
QCheckBox* GitStagePopoverContent::makeRow(const ChangedFile& file, QSet<QString>* selection)
{
    auto* row = new QCheckBox;
    row->setObjectName(QStringLiteral("fileRow"));
    row->setToolTip(platform::plainToolTip(file.path));
    row->setChecked(selection->contains(file.path));
    const int available = kWidth - 30;
    row->setText(QFontMetrics(row->font()).elidedText(file.displayName, Qt::ElideMiddle, available));
    // The row's text may be shortened, so the full path is kept as a property.
    row->setProperty("path", file.path);
    // Connected after setChecked(), so setting the first tick doesn't run the handler.
    connect(row, &QCheckBox::toggled, this, [this, selection, path = file.path](bool on) {
        if (on)
            selection->insert(path);
        else
            selection->remove(path);
        updateButtons();
    });
    return row;
}

// Builds a new inner widget and swaps it into the scroll area. Row toggles call updateButtons()
// and not this method, so a row isn't deleted from within its own signal.
void GitStagePopoverContent::rebuildList()
{
    auto* inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto* rows = new QVBoxLayout(inner);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    auto header = [&](const QString& text) {
        QLabel* label = makePopoverText(text, popoverSubheadlineFont(QFont::Medium), true, inner);
        label->setObjectName(QStringLiteral("sectionHeader"));
        rows->addWidget(label);
    };
    // Thousands of rows would take the GUI seconds to build; the rest stay listed and ticked.
    int budget = kMaxRows;
    auto addRows = [&](const QList<ChangedFile>& files, QSet<QString>* selection) {
        for (const ChangedFile& file : files) {
            // The budget is shared by both sections. If kMaxRows were 100, 90 unstaged and 30
            // staged files would give 90 and 10 rows, and the line at the end would stand for the
            // other 20.
            if (budget-- <= 0)
                return;
            rows->addWidget(makeRow(file, selection));
        }
    };
    if (!m_unstaged.isEmpty()) {
        header(QStringLiteral("Unstaged"));
        addRows(m_unstaged, &m_selectedUnstaged);
    }
    if (!m_unstaged.isEmpty() && !m_staged.isEmpty() && budget > 0) {
        rows->addSpacing(4);
        rows->addWidget(makePopoverDivider(QFrame::HLine, inner));
        rows->addSpacing(4);
    }
    // With the budget used up, the header is left out as well, so no "Staged" title stands without
    // rows.
    if (!m_staged.isEmpty() && budget > 0) {
        header(QStringLiteral("Staged"));
        addRows(m_staged, &m_selectedStaged);
    }
    const qsizetype unlisted = m_unstaged.size() + m_staged.size() - kMaxRows;
    if (unlisted > 0) {
        QLabel* more = makePopoverText(strip::moreRowsText(unlisted), popoverSubheadlineFont(), true, inner);
        more->setObjectName(QStringLiteral("moreFiles"));
        rows->addWidget(more);
    }
    rows->addStretch(1);
    // takeWidget() passes ownership back, so the old rows are deleted here. On the first build it
    // returns null, which delete accepts.
    delete m_list->takeWidget();
    m_list->setWidget(inner);

    const int count = int(m_unstaged.size() + m_staged.size());
    m_list->setVisible(count > 0);
    m_list->setFixedHeight(listHeight(count));
    m_empty->setVisible(count == 0);
    updateButtons();
}

// Finds the tick boxes that were built, so files beyond the row limit are missing here although
// they are still selected.
QList<QCheckBox*> GitStagePopoverContent::rows() const
{
    return m_list->widget() ? m_list->widget()->findChildren<QCheckBox*>() : QList<QCheckBox*>();
}

// Comparing sizes is enough because the set takes its paths from this list alone. An empty list
// counts as not all selected.
bool GitStagePopoverContent::allUnstagedSelected() const
{
    return !m_unstaged.isEmpty() && m_selectedUnstaged.size() == m_unstaged.size();
}

bool GitStagePopoverContent::allStagedSelected() const
{
    return !m_staged.isEmpty() && m_selectedStaged.size() == m_staged.size();
}

QList<ChangedFile> GitStagePopoverContent::unstagedFilesToStage() const
{
    return tickedFiles(m_unstaged, m_selectedUnstaged);
}

QList<ChangedFile> GitStagePopoverContent::stagedFilesToUnstage() const
{
    return tickedFiles(m_staged, m_selectedStaged);
}

// With three unstaged files, three ticks give "Stage All", two give "Stage Selected", and none
// leaves the button disabled.
void GitStagePopoverContent::updateButtons()
{
    m_stage->setText(allUnstagedSelected() ? QStringLiteral("Stage All") : QStringLiteral("Stage Selected"));
    m_stage->setEnabled(!m_unstaged.isEmpty() && !unstagedFilesToStage().isEmpty());
    m_unstage->setText(allStagedSelected() ? QStringLiteral("Unstage All") : QStringLiteral("Unstage Selected"));
    m_unstage->setEnabled(!m_staged.isEmpty() && !stagedFilesToUnstage().isEmpty());
    // During a load with nothing listed yet, the empty text stands in for the list and carries the
    // "Loading…" message.
    if (isLoading() && m_unstaged.isEmpty() && m_staged.isEmpty()) {
        m_list->setVisible(false);
        m_empty->setVisible(true);
    }
}

// Returns a callback that reloads and then runs done once the listing has landed. If the popover
// is gone, done runs at once, so a waiting caller still hears back.
std::function<void()> GitStagePopoverContent::reloadThen(std::function<void()> done)
{
    // An operation still running when the popover closes finds nothing to reload.
    return [self = QPointer<GitStagePopoverContent>(this), done = std::move(done)] {
        if (self)
            self->loadFiles(done);
        else if (done)
            done();
    };
}

// Shows the outcome before reloading. loadFiles() doesn't touch the failure text, so the message
// stays up beside the fresh list.
GitManager::Staged GitStagePopoverContent::reportThen(std::function<void()> done)
{
    QPointer<GitStagePopoverContent> self(this);
    std::function<void()> reload = reloadThen(std::move(done));
    return [self, reload](const std::optional<GitOperationStatus>& failure) {
        if (self)
            self->showFailure(failure);
        reload();
    };
}

// Passing nullopt clears both the headline and the output box.
void GitStagePopoverContent::showFailure(const std::optional<GitOperationStatus>& failure)
{
    if (!failure) {
        m_failure->clear();
        m_failure->hide();
        m_output->setOutput(QString());
        return;
    }
    setWrappedText(m_failure, failure->text());
    QPalette warning = m_failure->palette();
    warning.setColor(QPalette::WindowText, warningColor(this));
    m_failure->setPalette(warning);
    m_failure->show();
    // Only what the headline does not already say.
    const QString output = failure->output.trimmed();
    // Trimming comes first, so a single line with a trailing newline still counts as one line and
    // leaves the box empty. Two or more lines are shown in full.
    m_output->setOutput(output.contains(u'\n') ? output : QString());
}

// isHidden() tells whether the label itself was hidden. isVisible() would also be false while the
// popover is not on screen.
QString GitStagePopoverContent::failureText() const
{
    return m_failure->isHidden() ? QString() : m_failure->text();
}

// Removes the previous failure at once, so an old message isn't taken for the result of this
// attempt.
void GitStagePopoverContent::stageSelection(std::function<void()> done)
{
    showFailure(std::nullopt);
    // With everything ticked the manager is asked to stage all, without a file list; otherwise it
    // gets the ticked files, including ticked ones that have no row.
    if (allUnstagedSelected())
        m_manager.stageAll(reportThen(std::move(done)));
    else
        m_manager.stageChangedFiles(unstagedFilesToStage(), reportThen(std::move(done)));
}

void GitStagePopoverContent::unstageSelection(std::function<void()> done)
{
    showFailure(std::nullopt);
    // There is no whole-repository unstage: "Unstage All" hands over every listed file.
    m_manager.unstageChangedFiles(allStagedSelected() ? m_staged : stagedFilesToUnstage(), reportThen(std::move(done)));
}

} // namespace tessarine::widgets::git

#include "moc_GitStagePopoverContent.cpp"
