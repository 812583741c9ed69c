/*
 * Builds the popover contents for choosing a repository and branch, for staging and unstaging
 * files, and for committing, all acting through a GitManager. Branches and changed files arrive in
 * callbacks; each request takes a new number, and a result is shown only if its number is still
 * the latest. The picker throws its rows away and builds new ones when the selection, the branch
 * or the repositories change. The stage content reloads its files after an operation, which ticks
 * them all again. Checkout and commit carry copies of the closing callback, so they do not need
 * the widget to still exist when they finish.
 */
#include "widgets/git/GitPopoverContents.h"

#include "platform/symbols/SymbolMap.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/git/GitManager.h"
#include "widgets/git/GitSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace tessarine::widgets::git {

// The size passed in serves twice, as the starting size and as the first bound of the range the
// popover may grow in.
strip::PopoverAnchor::Options growingPopoverOptions(QSize least)
{
    return {.contentSize = least,
            .forceDark = false,
            .refreshInPlace = false,
            .fitToContent = strip::PopoverSizeRange{least, QSize(2000, 2000)}};
}

namespace {

constexpr int kDefaultMargin = 16;

// Sizes are relative to the application font: a factor of 0.9 turns 10 points into 9.
QFont textStyle(double factor, QFont::Weight weight = QFont::Normal)
{
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setWeight(weight);
    return font;
}

QFont headline() { return textStyle(1.0, QFont::DemiBold); }
QFont subheadline(QFont::Weight weight = QFont::Normal) { return textStyle(0.9, weight); }
QFont callout() { return textStyle(0.95); }

QLabel* makeText(const QString& text, const QFont& font, bool secondary, QWidget* parent)
{
    QLabel* label = secondary ? settings::makeSecondaryText(text, parent) : new QLabel(text, parent);
    // QLabel guesses the format by default, so a name or git message that looks like markup would
    // be rendered as rich text instead of shown literally.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

QFrame* makeDivider(QFrame::Shape shape, QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The frame of the stage and commit contents: default margins, rows 12 apart, sized to fit, a title.
QVBoxLayout* makeTitledLayout(QWidget* content, const QString& title)
{
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(kDefaultMargin, kDefaultMargin, kDefaultMargin, kDefaultMargin);
    layout->setSpacing(12);
    // The layout fixes the content at its size hint and follows it, so hiding the file list or
    // changing its height resizes the whole content.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    QLabel* label = makeText(title, headline(), false, content);
    label->setObjectName(QStringLiteral("title"));
    // The title has to stay the first item: the commit content reaches it through itemAt(0) to set
    // its width.
    layout->addWidget(label);
    return layout;
}

// Reads the layout and not the parent's children, because rows removed by clearLayout stay
// children until their delayed deletion. The stretch at the end has no widget, and the cast skips
// it.
QList<GitPickerRow*> rowsIn(QVBoxLayout* layout)
{
    QList<GitPickerRow*> rows;
    for (int i = 0; i < layout->count(); ++i) {
        if (auto* row = qobject_cast<GitPickerRow*>(layout->itemAt(i)->widget()))
            rows.append(row);
    }
    return rows;
}

// Keeps the order of the files, which the set of ticked paths does not have.
QList<ChangedFile> ticked(const QList<ChangedFile>& files, const QSet<QString>& selection)
{
    QList<ChangedFile> result;
    for (const ChangedFile& file : files) {
        if (selection.contains(file.path))
            result.append(file);
    }
    return result;
}

// Empties the layout for a rebuild, the trailing stretch included. Widgets are deleted later
// because a rebuild can start from a row's own clicked signal, and the sender must outlive that
// call. The layout item belongs to the caller after takeAt, so it is deleted here.
void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

} // namespace

// ---- Picker rows --------------------------------------------------------------------------------

GitPickerRow::GitPickerRow(const QString& title, bool selected, QWidget* parent)
    : QAbstractButton(parent)
    , m_selected(selected)
{
    setText(title);
    // The tooltip carries the full name, which the painted text may shorten.
    setToolTip(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize GitPickerRow::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The width is the same for every title, so long names do not widen the column. A font 16
    // pixels high gives a row of 24.
    return QSize(120, metrics.height() + 8);
}

void GitPickerRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor text = palette().color(QPalette::WindowText);
    if (m_selected || isDown()) {
        QColor fill = text;
        // The pressed tint takes precedence, so pressing the selected row is visible too.
        fill.setAlphaF(isDown() ? 0.14f : 0.08f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    const QRect inner = rect().adjusted(6, 4, -6, -4);
    int textWidth = inner.width();
    if (m_selected) {
        const int side = QFontMetrics(font()).height() - 2;
        QColor mark = text;
        mark.setAlphaF(0.6f);
        // The pixel ratio goes along so the mark can be rendered for the screen's scale, while the
        // drawing below stays in logical pixels.
        const QPixmap check = platform::symbolPixmap(QStringLiteral("checkmark"), side, mark, devicePixelRatioF());
        painter.drawPixmap(QRect(inner.right() - side, inner.center().y() - side / 2, side, side), check);
        // In a row 200 wide with a font 18 high, the inner width is 188 and the mark 16, which
        // leaves 188 - 16 - 8 = 164 for the name.
        textWidth -= side + 8;
    }
    painter.setPen(text);
    painter.drawText(QRect(inner.left(), inner.top(), textWidth, inner.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font()).elidedText(this->text(), Qt::ElideMiddle, textWidth));
}

// ---- Repository and branch ----------------------------------------------------------------------

GitRepoBranchPopoverContent::GitRepoBranchPopoverContent(QList<RepoEntry> repos, std::function<void()> onDismiss,
                                                         GitManager& manager, QWidget* parent)
    : QWidget(parent)
    , m_repos(std::move(repos))
    , m_onDismiss(std::move(onDismiss))
    , m_manager(manager)
{
    setObjectName(QStringLiteral("gitRepoBranchPopoverContent"));
    setMinimumSize(kWidth, kHeight);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    auto* columns = new QWidget(this);
    auto* row = new QHBoxLayout(columns);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(makeColumn(QStringLiteral("Repo"), &m_repoRows, &m_repoMessage), 1);
    row->addWidget(makeDivider(QFrame::VLine, columns));
    row->addWidget(makeColumn(QStringLiteral("Branch"), &m_branchRows, &m_branchMessage), 1);
    frame->addWidget(columns, 1);

    // The last push, pull or checkout, under both columns, only while there is one to tell.
    m_status = makeText(QString(), callout(), true, this);
    m_status->setObjectName(QStringLiteral("operationText"));
    m_status->setWordWrap(true);
    m_status->setContentsMargins(12, 0, 12, 12);
    frame->addWidget(m_status);

    settings::WidgetSettingsStore& store = m_manager.store();
    // The repository decides both its own check mark and which branches are listed, so a new
    // selection rebuilds both columns.
    gitSettings::selectedRepoPath.onChange(store, this, [this] { rebuildColumns(); });
    connect(&m_manager, &GitManager::branchChanged, this, &GitRepoBranchPopoverContent::rebuildColumns);
    connect(&m_manager, &GitManager::reposChanged, this, [this] {
        // The fresh list has to be copied first, since the rebuild reads m_repos. The branches are
        // not listed again here.
        m_repos = m_manager.repos();
        rebuildRepoColumn();
    });
    connect(&m_manager, &GitManager::operationStatusChanged, this, &GitRepoBranchPopoverContent::updateStatus);
    // These two fill the widgets for the first time, so they come after both columns and the
    // status label exist.
    updateStatus();
    rebuildColumns();
}

// Builds one column and hands its row layout and message label back through the pointers, so the
// same code fills either pair of members. The object names depend on the title: anything other
// than "Repo" gets the branch names.
QWidget* GitRepoBranchPopoverContent::makeColumn(const QString& title, QVBoxLayout** rows, QLabel** message)
{
    auto* column = new QWidget(this);
    column->setMinimumWidth(240);
    column->setMaximumWidth(260);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(makeText(title, subheadline(QFont::DemiBold), true, column));
    layout->addWidget(makeDivider(QFrame::HLine, column));
    *message = makeText(QString(), callout(), true, column);
    (*message)->setObjectName(title == QStringLiteral("Repo") ? QStringLiteral("repoMessage") : QStringLiteral("branchMessage"));
    layout->addWidget(*message);

    auto* scroll = new QScrollArea(column);
    scroll->setObjectName(title == QStringLiteral("Repo") ? QStringLiteral("repoList") : QStringLiteral("branchList"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The inner widget follows the viewport's width, so long names are shortened by the rows
    // instead of running out of sight with the horizontal scroll bar off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    auto* inner = new QWidget(scroll);
    inner->setAutoFillBackground(false);
    *rows = new QVBoxLayout(inner);
    (*rows)->setContentsMargins(0, 2, 0, 2);
    (*rows)->setSpacing(6);
    // QScrollArea expects the widget's layout to be installed before this call.
    scroll->setWidget(inner);
    scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);
    return column;
}

void GitRepoBranchPopoverContent::rebuildRepoColumn()
{
    const std::optional<QString> selected = gitSettings::selectedRepoPath.get(m_manager.store());
    clearLayout(m_repoRows);
    for (const RepoEntry& entry : m_repos) {
        // Repositories are matched by path, so two with the same name are not both checked. With
        // no selection stored, no row is checked.
        auto* row = new GitPickerRow(entry.name, selected && *selected == entry.path);
        // The entry is captured by value because m_repos can be replaced while the row exists.
        connect(row, &QAbstractButton::clicked, this, [this, entry] { selectRepo(entry); });
        m_repoRows->addWidget(row);
    }
    // The stretch takes the spare height and keeps a short list at the top.
    m_repoRows->addStretch(1);
    m_repoMessage->hide();
}

// Rebuilds the repositories at once, then either asks for a repository or starts a branch listing.
// Until that listing lands, the previous branches and message stay on screen.
void GitRepoBranchPopoverContent::rebuildColumns()
{
    rebuildRepoColumn();
    const std::optional<QString> selected = gitSettings::selectedRepoPath.get(m_manager.store());
    if (!selected || selected->isEmpty()) {
        // Raising the number without starting a load makes a listing still under way outdated, so
        // it cannot fill the column after the selection is gone.
        ++m_branchRequest;
        showBranches({});
        m_branchMessage->setText(QStringLiteral("Select a repo"));
        m_branchMessage->show();
        return;
    }
    // git lists the branches on a worker; the rows already shown stay until the listing lands.
    const quint64 request = ++m_branchRequest;
    ++m_branchLoads;
    QPointer<GitRepoBranchPopoverContent> self(this);
    m_manager.loadBranchNames(this, [self, request](const QStringList& names) {
        // Counted down before the check below, because an outdated load has ended as well. If
        // requests 4 and 5 are both running, 4 is counted here but its names are dropped,
        // whichever lands first.
        --self->m_branchLoads;
        if (request != self->m_branchRequest)
            return;
        QStringList sorted = names;
        // Plain code-point order: "Zeta" before "alpha", "v10" before "v2".
        std::sort(sorted.begin(), sorted.end());
        self->showBranches(sorted);
        self->m_branchMessage->setText(sorted.isEmpty() ? QStringLiteral("No branches found") : QString());
        // The message and the rows exclude each other: with any branch listed, the text is cleared
        // and the label hidden.
        self->m_branchMessage->setVisible(sorted.isEmpty());
        emit self->branchesLoaded();
    });
}

// The check mark is decided while the rows are built, by comparing with the manager's branch at
// that moment. A later change arrives through branchChanged, which runs rebuildColumns again.
void GitRepoBranchPopoverContent::showBranches(const QStringList& names)
{
    clearLayout(m_branchRows);
    for (const QString& name : names) {
        auto* row = new GitPickerRow(name, m_manager.branch() == name);
        connect(row, &QAbstractButton::clicked, this, [this, name] { selectBranch(name); });
        m_branchRows->addWidget(row);
    }
    m_branchRows->addStretch(1);
}

void GitRepoBranchPopoverContent::updateStatus()
{
    const QString text = m_manager.operationStatus().text();
    m_status->setText(text);
    m_status->setVisible(!text.isEmpty());
}

QString GitRepoBranchPopoverContent::statusText() const
{
    // isHidden() tells whether the label itself was hidden, so this also works before the popover
    // is on screen, when isVisible() would still be false.
    return m_status->isHidden() ? QString() : m_status->text();
}

// Does not touch the rows itself: the setting's change handler and reposChanged rebuild them.
// Unlike choosing a branch, this does not run the closing callback.
void GitRepoBranchPopoverContent::selectRepo(const RepoEntry& entry)
{
    gitSettings::setSelectedRepoPath(m_manager.store(), entry.path);
    // Listing again stores a fresh bookmark for the repository just picked; the manager reads its
    // status as the selection changes.
    m_manager.reloadRepos();
}

void GitRepoBranchPopoverContent::selectBranch(const QString& name)
{
    // The callback holds its own copy of m_onDismiss and no pointer to this widget, so the content
    // may be destroyed before the checkout ends.
    m_manager.checkout(name, [onDismiss = m_onDismiss] {
        if (onDismiss)
            onDismiss();
    });
}

QList<GitPickerRow*> GitRepoBranchPopoverContent::repoRows() const
{
    return rowsIn(m_repoRows);
}

QList<GitPickerRow*> GitRepoBranchPopoverContent::branchRows() const
{
    return rowsIn(m_branchRows);
}

QString GitRepoBranchPopoverContent::branchMessage() const
{
    // Returns the text even while the label is hidden; it is empty once branches have been listed.
    return m_branchMessage->text();
}

// ---- Stage --------------------------------------------------------------------------------------

GitStagePopoverContent::GitStagePopoverContent(std::function<void()> onDismiss, GitManager& manager, QWidget* parent)
    : QWidget(parent)
    , m_onDismiss(std::move(onDismiss))
    , m_manager(manager)
{
    setObjectName(QStringLiteral("gitStagePopoverContent"));
    QVBoxLayout* layout = makeTitledLayout(this, QStringLiteral("Stage Files"));

    m_list = new QScrollArea(this);
    m_list->setObjectName(QStringLiteral("fileList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content is sized to fit its layout, so this fixed width, shared with the empty text,
    // keeps it equally wide with and without files.
    m_list->setFixedWidth(kWidth);
    m_list->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_list);
    m_empty = makeText(QStringLiteral("No changed files"), subheadline(), true, this);
    m_empty->setObjectName(QStringLiteral("emptyText"));
    m_empty->setFixedWidth(kWidth);
    layout->addWidget(m_empty);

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
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_onDismiss)
            m_onDismiss();
    });
    // The lambda drops the signal's checked flag; stageSelection takes a completion callback
    // instead.
    connect(m_stage, &QPushButton::clicked, this, [this] { stageSelection(); });
    connect(m_unstage, &QPushButton::clicked, this, [this] { unstageSelection(); });
    // Comes last because loadFiles calls updateButtons, which uses the list, the empty text and
    // both buttons.
    loadFiles();
}

// Grows by 24 pixels a file up to a cap: 3 files give 152, 11 give 344, and 12 would give 368 but
// are held at 360. Beyond that the list scrolls.
int GitStagePopoverContent::listHeight(int fileCount)
{
    return std::min(24 * fileCount + 80, 360);
}

// Starts a listing and returns; the files are applied when it lands. The optional callback runs
// after that.
void GitStagePopoverContent::loadFiles(std::function<void()> landed)
{
    const quint64 request = ++m_request;
    ++m_loads;
    // The loading text is only for an empty list. During a reload the old rows stay visible.
    if (m_unstaged.isEmpty() && m_staged.isEmpty())
        m_empty->setText(QStringLiteral("Loading\u2026"));
    updateButtons();
    QPointer<GitStagePopoverContent> self(this);
    m_manager.loadChangedFiles(this, [self, request, landed](const QList<ChangedFile>& files) {
        --self->m_loads;
        // A reload asked for later wins, whichever lands first.
        if (request == self->m_request)
            self->applyFiles(files);
        // Runs for an outdated load too, so a caller waiting for its operation to finish is still
        // told.
        if (landed)
            landed();
    });
}

void GitStagePopoverContent::applyFiles(const QList<ChangedFile>& files)
{
    // Replaces the loading text, which would otherwise remain when the list turns out to be empty.
    m_empty->setText(QStringLiteral("No changed files"));
    m_unstaged.clear();
    m_staged.clear();
    for (const ChangedFile& file : files)
        (file.staged ? m_staged : m_unstaged).append(file);
    // After every load every file is ticked.
    m_selectedUnstaged.clear();
    // Each section has its own set, so a path listed both as staged and as unstaged can be ticked
    // in one and not in the other.
    m_selectedStaged.clear();
    for (const ChangedFile& file : m_unstaged)
        m_selectedUnstaged.insert(file.path);
    for (const ChangedFile& file : m_staged)
        m_selectedStaged.insert(file.path);
    // The sets must be filled before this, because makeRow takes each box's initial state from
    // them.
    rebuildList();
    emit filesLoaded();
}

// Ties a check box to one of the two selection sets. The set is a member of this content, so the
// pointer kept by the handler stays valid as long as the connection does.
QCheckBox* GitStagePopoverContent::makeRow(const ChangedFile& file, QSet<QString>* selection)
{
    auto* row = new QCheckBox;
    row->setObjectName(QStringLiteral("fileRow"));
    row->setToolTip(file.path);
    // Set before the handler is connected, so the initial tick does not trigger an update of the
    // buttons for each row built.
    row->setChecked(selection->contains(file.path));
    const int available = kWidth - 30;
    // Only the label is shortened; the tooltip and the "path" property keep the full path.
    row->setText(QFontMetrics(row->font()).elidedText(file.displayName, Qt::ElideMiddle, available));
    row->setProperty("path", file.path);
    connect(row, &QCheckBox::toggled, this, [this, selection, path = file.path](bool on) {
        if (on)
            selection->insert(path);
        else
            selection->remove(path);
        updateButtons();
    });
    return row;
}

// Builds a complete new list widget, swaps it in for the old one, and then matches the height, the
// empty text and the buttons to the files.
void GitStagePopoverContent::rebuildList()
{
    auto* inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto* rows = new QVBoxLayout(inner);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    auto header = [&](const QString& text) {
        QLabel* label = makeText(text, subheadline(QFont::Medium), true, inner);
        label->setObjectName(QStringLiteral("sectionHeader"));
        rows->addWidget(label);
    };
    // Thousands of rows would take the GUI seconds to build; the rest stay listed and ticked.
    int budget = kMaxRows;
    auto addRows = [&](const QList<ChangedFile>& files, QSet<QString>* selection) {
        for (const ChangedFile& file : files) {
            // Both sections draw on one budget, unstaged files first. If those use it up, it ends
            // at 0 or -1, and the divider, the staged header and the staged rows are all left out.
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
        rows->addWidget(makeDivider(QFrame::HLine, inner));
        rows->addSpacing(4);
    }
    if (!m_staged.isEmpty() && budget > 0) {
        header(QStringLiteral("Staged"));
        addRows(m_staged, &m_selectedStaged);
    }
    // Counts the files of both sections that got no row: kMaxRows + 5 files give "and 5 more". The
    // difference is zero or negative when all fit, and then no label is added.
    const qsizetype unlisted = m_unstaged.size() + m_staged.size() - kMaxRows;
    if (unlisted > 0) {
        QLabel* more = makeText(QStringLiteral("and %1 more").arg(unlisted), subheadline(), true, inner);
        more->setObjectName(QStringLiteral("moreFiles"));
        rows->addWidget(more);
    }
    rows->addStretch(1);
    // takeWidget passes ownership to the caller, so the old list has to be deleted here; on the
    // first load it is null. Deleting at once works because a row's toggled handler only updates
    // the buttons and never rebuilds the list.
    delete m_list->takeWidget();
    m_list->setWidget(inner);

    const int count = int(m_unstaged.size() + m_staged.size());
    m_list->setVisible(count > 0);
    m_list->setFixedHeight(listHeight(count));
    m_empty->setVisible(count == 0);
    // Has to follow the visibility changes above, since it overrides them while a load is running
    // and no files are known.
    updateButtons();
}

QList<QCheckBox*> GitStagePopoverContent::rows() const
{
    // Gives the boxes that were built, so with more than kMaxRows files it holds fewer entries
    // than the file lists.
    return m_list->widget() ? m_list->widget()->findChildren<QCheckBox*>() : QList<QCheckBox*>();
}

bool GitStagePopoverContent::allUnstagedSelected() const
{
    // Comparing sizes is enough because the set is filled from m_unstaged and the rows only add or
    // remove those same paths. An empty list counts as not all selected.
    return !m_unstaged.isEmpty() && m_selectedUnstaged.size() == m_unstaged.size();
}

bool GitStagePopoverContent::allStagedSelected() const
{
    return !m_staged.isEmpty() && m_selectedStaged.size() == m_staged.size();
}

QList<ChangedFile> GitStagePopoverContent::unstagedFilesToStage() const
{
    // Works on the full list, so files beyond the row limit are included, as they stay ticked
    // without a box.
    return ticked(m_unstaged, m_selectedUnstaged);
}

QList<ChangedFile> GitStagePopoverContent::stagedFilesToUnstage() const
{
    return ticked(m_staged, m_selectedStaged);
}

void GitStagePopoverContent::updateButtons()
{
    // The label follows the same test that stageSelection uses, so "Stage All" appears exactly
    // when the click will call stageAll.
    m_stage->setText(allUnstagedSelected() ? QStringLiteral("Stage All") : QStringLiteral("Stage Selected"));
    m_stage->setEnabled(!m_unstaged.isEmpty() && !unstagedFilesToStage().isEmpty());
    m_unstage->setText(allStagedSelected() ? QStringLiteral("Unstage All") : QStringLiteral("Unstage Selected"));
    m_unstage->setEnabled(!m_staged.isEmpty() && !stagedFilesToUnstage().isEmpty());
    if (isLoading() && m_unstaged.isEmpty() && m_staged.isEmpty()) {
        m_list->setVisible(false);
        m_empty->setVisible(true);
    }
}

// Wraps a completion callback so that the file list is reloaded first: done runs once that load
// has landed, or straight away if this content is gone. An empty done is allowed.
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

void GitStagePopoverContent::stageSelection(std::function<void()> done)
{
    // With every file ticked no list is handed over and the manager stages everything; otherwise
    // it gets exactly the ticked files.
    if (allUnstagedSelected())
        m_manager.stageAll(reloadThen(std::move(done)));
    else
        m_manager.stageChangedFiles(unstagedFilesToStage(), reloadThen(std::move(done)));
}

void GitStagePopoverContent::unstageSelection(std::function<void()> done)
{
    // There is no whole-repository unstage: "Unstage All" hands over every listed file.
    m_manager.unstageChangedFiles(allStagedSelected() ? m_staged : stagedFilesToUnstage(), reloadThen(std::move(done)));
}

// ---- Commit -------------------------------------------------------------------------------------

GitCommitPopoverContent::GitCommitPopoverContent(std::function<void()> onCommit, GitManager& manager, QWidget* parent)
    : QWidget(parent)
    , m_onCommit(std::move(onCommit))
    , m_manager(manager)
{
    setObjectName(QStringLiteral("gitCommitPopoverContent"));
    QVBoxLayout* layout = makeTitledLayout(this, QStringLiteral("Commit"));
    // The first item is the title from makeTitledLayout. Its fixed width sets the width of the
    // whole content, which is sized to its layout.
    layout->itemAt(0)->widget()->setFixedWidth(kWidth);
    m_message = new QLineEdit(this);
    m_message->setObjectName(QStringLiteral("messageField"));
    m_message->setPlaceholderText(QStringLiteral("Message"));
    layout->addWidget(m_message);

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
    // The field starts empty and textChanged fires only on a change, so the initial state has to
    // be set by hand.
    m_commit->setEnabled(false);

    connect(m_message, &QLineEdit::textChanged, this, [this](const QString& text) { m_commit->setEnabled(!isBlank(text)); });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Cancel runs the same callback as a finished commit, so the callback should close the
        // popover without assuming that anything was committed.
        if (m_onCommit)
            m_onCommit();
    });
    connect(m_commit, &QPushButton::clicked, this, &GitCommitPopoverContent::commitAndClose);
}

bool GitCommitPopoverContent::isBlank(const QString& message)
{
    return isBlankCommitMessage(message);
}

void GitCommitPopoverContent::commitAndClose()
{
    // The text is passed on as typed; blank messages are held back only by the disabled button.
    // The callback is copied, so it can still run if this content is destroyed first.
    m_manager.commit(m_message->text(), [onCommit = m_onCommit] {
        if (onCommit)
            onCommit();
    });
}

} // namespace tessarine::widgets::git
