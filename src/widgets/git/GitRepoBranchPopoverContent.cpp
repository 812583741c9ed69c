#include "widgets/git/GitRepoBranchPopoverContent.h"

#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/git/GitManager.h"
#include "widgets/git/GitPickerRow.h"
#include "widgets/git/GitPopoverStyle.h"
#include "widgets/git/GitSettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace tessarine::widgets::git {

namespace {

QList<GitPickerRow*> pickerRowsIn(QVBoxLayout* layout)
{
    QList<GitPickerRow*> rows;
    for (int i = 0; i < layout->count(); ++i) {
        if (auto* row = qobject_cast<GitPickerRow*>(layout->itemAt(i)->widget()))
            rows.append(row);
    }
    return rows;
}

void clearPickerLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

} // namespace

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
    row->addWidget(makePopoverDivider(QFrame::VLine, columns));
    row->addWidget(makeColumn(QStringLiteral("Branch"), &m_branchRows, &m_branchMessage), 1);
    frame->addWidget(columns, 1);

    // The last push, pull or checkout, under both columns, only while there is one to tell.
    m_status = makePopoverText(QString(), popoverCalloutFont(), true, this);
    m_status->setObjectName(QStringLiteral("operationText"));
    m_status->setWordWrap(true);
    m_status->setContentsMargins(12, 0, 12, 12);
    frame->addWidget(m_status);

    settings::WidgetSettingsStore& store = m_manager.store();
    gitSettings::selectedRepoPath.onChange(store, this, [this] { rebuildColumns(); });
    connect(&m_manager, &GitManager::branchChanged, this, &GitRepoBranchPopoverContent::rebuildColumns);
    connect(&m_manager, &GitManager::reposChanged, this, [this] {
        m_repos = m_manager.repos();
        rebuildRepoColumn();
    });
    connect(&m_manager, &GitManager::operationStatusChanged, this, &GitRepoBranchPopoverContent::updateStatus);
    updateStatus();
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
    layout->addWidget(makePopoverText(title, popoverSubheadlineFont(QFont::DemiBold), true, column));
    layout->addWidget(makePopoverDivider(QFrame::HLine, column));
    *message = makePopoverText(QString(), popoverCalloutFont(), true, column);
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

void GitRepoBranchPopoverContent::rebuildRepoColumn()
{
    const std::optional<QString> selected = gitSettings::selectedRepoPath.get(m_manager.store());
    clearPickerLayout(m_repoRows);
    for (const RepoEntry& entry : m_repos) {
        auto* row = new GitPickerRow(entry.name, selected && *selected == entry.path);
        connect(row, &QAbstractButton::clicked, this, [this, entry] { selectRepo(entry); });
        m_repoRows->addWidget(row);
    }
    m_repoRows->addStretch(1);
    m_repoMessage->hide();
}

void GitRepoBranchPopoverContent::rebuildColumns()
{
    rebuildRepoColumn();
    const std::optional<QString> selected = gitSettings::selectedRepoPath.get(m_manager.store());
    if (!selected || selected->isEmpty()) {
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
        --self->m_branchLoads;
        if (request != self->m_branchRequest)
            return;
        QStringList sorted = names;
        // Plain code-point order: "Zeta" before "alpha", "v10" before "v2".
        std::sort(sorted.begin(), sorted.end());
        self->showBranches(sorted);
        self->m_branchMessage->setText(sorted.isEmpty() ? QStringLiteral("No branches found") : QString());
        self->m_branchMessage->setVisible(sorted.isEmpty());
        emit self->branchesLoaded();
    });
}

void GitRepoBranchPopoverContent::showBranches(const QStringList& names)
{
    clearPickerLayout(m_branchRows);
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
    return m_status->isHidden() ? QString() : m_status->text();
}

void GitRepoBranchPopoverContent::selectRepo(const RepoEntry& entry)
{
    gitSettings::setSelectedRepoPath(m_manager.store(), entry.path);
    // Listing again stores a fresh bookmark for the repository just picked; the manager reads its
    // status as the selection changes.
    m_manager.reloadRepos();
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
    return pickerRowsIn(m_repoRows);
}

QList<GitPickerRow*> GitRepoBranchPopoverContent::branchRows() const
{
    return pickerRowsIn(m_branchRows);
}

QString GitRepoBranchPopoverContent::branchMessage() const
{
    return m_branchMessage->text();
}

} // namespace tessarine::widgets::git
