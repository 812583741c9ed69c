#include "widgets/team/JiraTaskKanbanColumnView.h"

#include "settings/WidgetSettingsStore.h"
#include "strip/TextRowList.h"
#include "widgets/team/JiraBoardRules.h"
#include "widgets/team/JiraLabelButton.h"
#include "widgets/team/JiraManager.h"
#include "widgets/team/JiraSettings.h"
#include "widgets/team/JiraViewStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace tessarine::widgets::team {

namespace {

constexpr int kColumnMinWidth = 156;
constexpr int kColumnMaxWidth = 220;
constexpr int kTaskButtonTextWidth = kColumnMaxWidth - 12;

} // namespace

JiraTaskKanbanColumnView::JiraTaskKanbanColumnView(const QString& statusName, const QList<JiraIssueItem>& issues,
                                                   std::function<void(const JiraIssueItem&)> onSelect, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("jiraTaskColumn"));
    setMinimumWidth(kColumnMinWidth);
    setMaximumWidth(kColumnMaxWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QLabel* title = makeJiraLabel(statusName, JiraTextStyle::caption, JiraTextColor::secondary, this, QFont::DemiBold);
    title->setObjectName(QStringLiteral("jiraTaskColumnTitle"));
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(6);
    for (const JiraIssueItem& issue : issues.mid(0, JiraManager::kMaxListedItems)) {
        auto* button = new JiraLabelButton(issue.key + QStringLiteral(" • ") + issue.summary,
                                           jiraFont(JiraTextStyle::caption), kTaskButtonTextWidth, 3, this);
        button->setObjectName(QStringLiteral("jiraTaskButton:") + issue.key);
        connect(button, &QPushButton::clicked, this, [onSelect, issue] { onSelect(issue); });
        buttons->addWidget(button);
    }
    if (issues.size() > JiraManager::kMaxListedItems) {
        QLabel* more = makeJiraLabel(strip::moreRowsText(issues.size() - JiraManager::kMaxListedItems),
                                     JiraTextStyle::caption, JiraTextColor::secondary, this);
        more->setObjectName(QStringLiteral("jiraTaskColumnMore"));
        buttons->addWidget(more);
    }
    layout->addLayout(buttons);
    layout->addStretch(1);
}

} // namespace tessarine::widgets::team

#include "moc_JiraTaskKanbanColumnView.cpp"
