#include "widgets/git/GitPopoverContents.h"

#include "platform/symbols/SymbolMap.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/git/GitManager.h"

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

strip::PopoverAnchor::Options growingPopoverOptions(QSize least)
{
    return {.contentSize = least,
            .forceDark = false,
            .refreshInPlace = false,
            .fitToContent = strip::PopoverSizeRange{least, QSize(2000, 2000)}};
}

namespace {

constexpr int kDefaultMargin = 16;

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
    layout->setSizeConstraint(QLayout::SetFixedSize);
    QLabel* label = makeText(title, headline(), false, content);
    label->setObjectName(QStringLiteral("title"));
    layout->addWidget(label);
    return layout;
}

QList<GitPickerRow*> rowsIn(QVBoxLayout* layout)
{
    QList<GitPickerRow*> rows;
    for (int i = 0; i < layout->count(); ++i) {
        if (auto* row = qobject_cast<GitPickerRow*>(layout->itemAt(i)->widget()))
            rows.append(row);
    }
    return rows;
}

QList<ChangedFile> ticked(const QList<ChangedFile>& files, const QSet<QString>& selection)
{
    QList<ChangedFile> result;
    for (const ChangedFile& file : files) {
        if (selection.contains(file.path))
            result.append(file);
    }
    return result;
}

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
    setToolTip(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize GitPickerRow::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(120, metrics.height() + 8);
}

void GitPickerRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor text = palette().color(QPalette::WindowText);
    if (m_selected || isDown()) {
        QColor fill = text;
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
        const QPixmap check = platform::symbolPixmap(QStringLiteral("checkmark"), side, mark, devicePixelRatioF());
        painter.drawPixmap(QRect(inner.right() - side, inner.center().y() - side / 2, side, side), check);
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
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(makeColumn(QStringLiteral("Repo"), &m_repoRows, &m_repoMessage), 1);
    row->addWidget(makeDivider(QFrame::VLine, this));
    row->addWidget(makeColumn(QStringLiteral("Branch"), &m_branchRows, &m_branchMessage), 1);

    settings::WidgetSettingsStore& store = m_manager.store();
    connect(&store, &settings::WidgetSettingsStore::gitSelectedRepoPathChanged, this,
            &GitRepoBranchPopoverContent::rebuildColumns);
    connect(&m_manager, &GitManager::branchChanged, this, &GitRepoBranchPopoverContent::rebuildColumns);
    rebuildColumns();
}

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
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    auto* inner = new QWidget(scroll);
    inner->setAutoFillBackground(false);
    *rows = new QVBoxLayout(inner);
    (*rows)->setContentsMargins(0, 2, 0, 2);
    (*rows)->setSpacing(6);
    scroll->setWidget(inner);
    scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);
    return column;
}

void GitRepoBranchPopoverContent::rebuildColumns()
{
    settings::WidgetSettingsStore& store = m_manager.store();
    const std::optional<QString> selected = store.gitSelectedRepoPath();

    clearLayout(m_repoRows);
    for (const RepoEntry& entry : m_repos) {
        auto* row = new GitPickerRow(entry.name, selected && *selected == entry.path);
        connect(row, &QAbstractButton::clicked, this, [this, entry] { selectRepo(entry); });
        m_repoRows->addWidget(row);
    }
    m_repoRows->addStretch(1);
    m_repoMessage->hide();

    clearLayout(m_branchRows);
    QStringList branches;
    if (!selected || selected->isEmpty()) {
        m_branchMessage->setText(QStringLiteral("Select a repo"));
    } else {
        if (const std::optional<QString> repo = m_manager.selectedRepoURL())
            branches = m_manager.branchNames(*repo);
        // Plain code-point order: "Zeta" before "alpha", "v10" before "v2".
        std::sort(branches.begin(), branches.end());
        m_branchMessage->setText(branches.isEmpty() ? QStringLiteral("No branches found") : QString());
    }
    for (const QString& name : branches) {
        auto* row = new GitPickerRow(name, m_manager.branch() == name);
        connect(row, &QAbstractButton::clicked, this, [this, name] { selectBranch(name); });
        m_branchRows->addWidget(row);
    }
    m_branchRows->addStretch(1);
    m_branchMessage->setVisible(!m_branchMessage->text().isEmpty());
}

void GitRepoBranchPopoverContent::selectRepo(const RepoEntry& entry)
{
    m_manager.store().setGitSelectedRepoPath(entry.path);
    // Listing again stores a fresh bookmark for the repository just picked.
    m_manager.listRepos();
    m_manager.refresh();
}

void GitRepoBranchPopoverContent::selectBranch(const QString& name)
{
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
    connect(m_stage, &QPushButton::clicked, this, [this] { stageSelection(); });
    connect(m_unstage, &QPushButton::clicked, this, [this] { unstageSelection(); });
    loadFiles();
}

int GitStagePopoverContent::listHeight(int fileCount)
{
    return std::min(24 * fileCount + 80, 360);
}

void GitStagePopoverContent::loadFiles()
{
    QList<ChangedFile> files;
    if (const std::optional<QString> repo = m_manager.selectedRepoURL())
        files = m_manager.changedFiles(*repo);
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
    rebuildList();
}

QCheckBox* GitStagePopoverContent::makeRow(const ChangedFile& file, QSet<QString>* selection)
{
    auto* row = new QCheckBox;
    row->setObjectName(QStringLiteral("fileRow"));
    row->setToolTip(file.path);
    row->setChecked(selection->contains(file.path));
    const int available = kWidth - 30;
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
    if (!m_unstaged.isEmpty()) {
        header(QStringLiteral("Unstaged"));
        for (const ChangedFile& file : m_unstaged)
            rows->addWidget(makeRow(file, &m_selectedUnstaged));
    }
    if (!m_unstaged.isEmpty() && !m_staged.isEmpty()) {
        rows->addSpacing(4);
        rows->addWidget(makeDivider(QFrame::HLine, inner));
        rows->addSpacing(4);
    }
    if (!m_staged.isEmpty()) {
        header(QStringLiteral("Staged"));
        for (const ChangedFile& file : m_staged)
            rows->addWidget(makeRow(file, &m_selectedStaged));
    }
    rows->addStretch(1);
    delete m_list->takeWidget();
    m_list->setWidget(inner);

    const int count = int(m_unstaged.size() + m_staged.size());
    m_list->setVisible(count > 0);
    m_list->setFixedHeight(listHeight(count));
    m_empty->setVisible(count == 0);
    updateButtons();
}

QList<QCheckBox*> GitStagePopoverContent::rows() const
{
    return m_list->widget() ? m_list->widget()->findChildren<QCheckBox*>() : QList<QCheckBox*>();
}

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
    return ticked(m_unstaged, m_selectedUnstaged);
}

QList<ChangedFile> GitStagePopoverContent::stagedFilesToUnstage() const
{
    return ticked(m_staged, m_selectedStaged);
}

void GitStagePopoverContent::updateButtons()
{
    m_stage->setText(allUnstagedSelected() ? QStringLiteral("Stage All") : QStringLiteral("Stage Selected"));
    m_stage->setEnabled(!m_unstaged.isEmpty() && !unstagedFilesToStage().isEmpty());
    m_unstage->setText(allStagedSelected() ? QStringLiteral("Unstage All") : QStringLiteral("Unstage Selected"));
    m_unstage->setEnabled(!m_staged.isEmpty() && !stagedFilesToUnstage().isEmpty());
}

std::function<void()> GitStagePopoverContent::reloadThen(std::function<void()> done)
{
    // An operation still running when the popover closes finds nothing to reload.
    return [self = QPointer<GitStagePopoverContent>(this), done = std::move(done)] {
        if (self)
            self->loadFiles();
        if (done)
            done();
    };
}

void GitStagePopoverContent::stageSelection(std::function<void()> done)
{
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
    m_commit->setEnabled(false);

    connect(m_message, &QLineEdit::textChanged, this, [this](const QString& text) { m_commit->setEnabled(!isBlank(text)); });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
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
    m_manager.commit(m_message->text(), [onCommit = m_onCommit] {
        if (onCommit)
            onCommit();
    });
}

} // namespace tessarine::widgets::git
