#include "widgets/git/GitCommitPopoverContent.h"

#include "widgets/git/GitManager.h"
#include "widgets/git/GitPopoverStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessarine::widgets::git {

GitCommitPopoverContent::GitCommitPopoverContent(std::function<void()> onCommit, GitManager& manager, QWidget* parent)
    : QWidget(parent)
    , m_onCommit(std::move(onCommit))
    , m_manager(manager)
{
    setObjectName(QStringLiteral("gitCommitPopoverContent"));
    QVBoxLayout* layout = makeTitledPopoverLayout(this, QStringLiteral("Commit"));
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
