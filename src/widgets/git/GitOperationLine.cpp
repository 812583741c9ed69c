#include "widgets/git/GitOperationLine.h"

#include "widgets/git/GitManager.h"
#include "widgets/git/GitOutputBox.h"
#include "widgets/git/GitPopoverStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessarine::widgets::git {

namespace {

QString cancelText(GitOperationStatus::Kind kind)
{
    switch (kind) {
    case GitOperationStatus::Kind::push:
        return QStringLiteral("Stop Push");
    case GitOperationStatus::Kind::pull:
        return QStringLiteral("Stop Pull");
    case GitOperationStatus::Kind::fetch:
        return QStringLiteral("Stop Fetch");
    case GitOperationStatus::Kind::commit:
        return QStringLiteral("Stop Commit");
    case GitOperationStatus::Kind::none:
    case GitOperationStatus::Kind::checkout:
    case GitOperationStatus::Kind::stage:
    case GitOperationStatus::Kind::unstage:
        break;
    }
    return QStringLiteral("Stop");
}

} // namespace

GitOperationLine::GitOperationLine(GitManager& manager, Shows shows, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_shows(shows)
{
    setObjectName(QStringLiteral("operationLine"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    column->addLayout(row);
    m_text = makePopoverText(QString(), popoverCalloutFont(), true, this);
    m_text->setObjectName(QStringLiteral("operationText"));
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_text, 1);
    m_cancel = new QPushButton(QStringLiteral("Stop"), this);
    m_cancel->setObjectName(QStringLiteral("cancelOperationButton"));
    m_cancel->setAutoDefault(false);
    row->addWidget(m_cancel, 0, Qt::AlignTop);
    m_output = new GitOutputBox(this);
    column->addWidget(m_output);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_manager.isRemoteOperationRunning())
            m_manager.cancelRemoteOperation();
        else
            m_manager.cancelCommit();
    });
    connect(&m_manager, &GitManager::operationStatusChanged, this, &GitOperationLine::refreshText);
    refreshText();
}

QString GitOperationLine::text() const
{
    return isHidden() ? QString() : m_text->text();
}

void GitOperationLine::refreshText()
{
    const bool remoteRunning = m_manager.isRemoteOperationRunning();
    QString shown;
    QString output;
    if (m_shows == Shows::everything) {
        const GitOperationStatus status = m_manager.operationStatus();
        // What git printed holds its explanation too: the headline, then the output as printed.
        if (status.phase == GitOperationStatus::Phase::failed)
            output = status.output;
        shown = output.isEmpty() ? status.fullText() : status.text();
    } else if (remoteRunning)
        shown = m_manager.remoteOperationStatus().text();
    // The running push is named even while a failed commit is what the badge shows.
    if (remoteRunning && !shown.contains(m_manager.remoteOperationStatus().text()))
        shown = m_manager.remoteOperationStatus().text() + u'\n' + shown;
    m_text->setText(shown);
    if (output != m_output->output())
        m_output->setOutput(output);
    // Named for what it stops: beside a popover's own "Cancel", two alike would be a guess. The commit
    // popover stops its own commit; everywhere else a running commit is stopped here.
    const bool commitStops = !remoteRunning && m_shows == Shows::everything && m_manager.isCommitRunning();
    if (remoteRunning)
        m_cancel->setText(cancelText(m_manager.remoteOperationStatus().kind));
    else if (commitStops)
        m_cancel->setText(cancelText(GitOperationStatus::Kind::commit));
    m_cancel->setVisible(remoteRunning || commitStops);
    setVisible(!shown.isEmpty());
}

} // namespace tessarine::widgets::git

#include "moc_GitOperationLine.cpp"
