/*
 * Shows one column of the task board: a status title, a button for each listed issue, and a line
 * for the remainder when the list exceeds the manager's limit. The constructor builds the lasting
 * parts and then fills them through setIssues, which can be called again with a new list. A click
 * hands that button's issue to the callback given at construction.
 */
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
// Leaves 12 of the widest column's 220 pixels outside the text, so 208 for the words.
constexpr int kTaskButtonTextWidth = kColumnMaxWidth - 12;

} // namespace

JiraTaskKanbanColumnView::JiraTaskKanbanColumnView(const QString& statusName, const QList<JiraIssueItem>& issues,
                                                   std::function<void(const JiraIssueItem&)> onSelect, QWidget* parent)
    : QWidget(parent), m_onSelect(std::move(onSelect))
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
    m_buttonColumn = new QVBoxLayout;
    m_buttonColumn->setSpacing(6);
    // Sits in the buttons' own layout, so it follows their spacing of 6 rather than the outer 8.
    m_more = makeJiraLabel(QString(), JiraTextStyle::caption, JiraTextColor::secondary, this);
    m_more->setObjectName(QStringLiteral("jiraTaskColumnMore"));
    m_buttonColumn->addWidget(m_more);
    layout->addLayout(m_buttonColumn);
    layout->addStretch(1);
    // Comes last because it uses both m_buttonColumn and m_more.
    setIssues(issues);
}

void JiraTaskKanbanColumnView::setIssues(const QList<JiraIssueItem>& issues)
{
    // mid returns the whole list when it is shorter than the limit, so no length check is needed.
    const QList<JiraIssueItem> shown = issues.mid(0, JiraManager::kMaxListedItems);
    QStringList keys;
    QVariantList values;
    for (const JiraIssueItem& issue : shown) {
        keys.append(issue.key);
        values.append(QVariant::fromValue(issue));
    }
    // Keys and values run parallel to `shown`, whose index the factory receives. The factory holds
    // `shown` by reference, so it may run only during this call.
    m_buttons.sync(m_buttonColumn, 0, keys, values, [this, &shown](int index) {
        const JiraIssueItem& issue = shown.at(index);
        auto* button = new JiraLabelButton(issue.key + QStringLiteral(" • ") + issue.summary,
                                           jiraFont(JiraTextStyle::caption), kTaskButtonTextWidth, 3, this);
        button->setObjectName(QStringLiteral("jiraTaskButton:") + issue.key);
        // The capture copies the issue, so the click still has its record after `shown` is gone.
        // m_onSelect is called untested and so must not be empty.
        connect(button, &QPushButton::clicked, this, [this, issue] { m_onSelect(issue); });
        return button;
    });
    // Compares the full list, not the cut one: two issues over the limit give a remainder of 2.
    const bool cut = issues.size() > JiraManager::kMaxListedItems;
    if (cut)
        m_more->setText(strip::moreRowsText(issues.size() - JiraManager::kMaxListedItems));
    m_more->setVisible(cut);
}

} // namespace tessarine::widgets::team

#include "moc_JiraTaskKanbanColumnView.cpp"
