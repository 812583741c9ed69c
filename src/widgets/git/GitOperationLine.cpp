#include "widgets/git/GitOperationLine.h"

#include "widgets/git/GitManager.h"
#include "widgets/git/GitPopoverStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tessarine::widgets::git {

GitOperationLine::GitOperationLine(GitManager& manager, Shows shows, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_shows(shows)
{
    setObjectName(QStringLiteral("operationLine"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_text = makePopoverText(QString(), popoverCalloutFont(), true, this);
    m_text->setObjectName(QStringLiteral("operationText"));
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_text, 1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelOperationButton"));
    m_cancel->setAutoDefault(false);
    row->addWidget(m_cancel, 0, Qt::AlignTop);
    connect(m_cancel, &QPushButton::clicked, &m_manager, &GitManager::cancelRemoteOperation);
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
    if (m_shows == Shows::everything)
        shown = m_manager.operationStatus().fullText();
    else if (remoteRunning)
        shown = m_manager.remoteOperationStatus().text();
    // The running push is named even while a failed commit is what the badge shows.
    if (remoteRunning && !shown.contains(m_manager.remoteOperationStatus().text()))
        shown = m_manager.remoteOperationStatus().text() + u'\n' + shown;
    m_text->setText(shown);
    m_cancel->setVisible(remoteRunning);
    setVisible(!shown.isEmpty());
}

} // namespace tessarine::widgets::git
