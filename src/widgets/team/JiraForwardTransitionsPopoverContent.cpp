#include "widgets/team/JiraForwardTransitionsPopoverContent.h"

#include "settings/WidgetSettingsStore.h"
#include "strip/TextRowList.h"
#include "widgets/team/JiraBoardRules.h"
#include "widgets/team/JiraFittingScrollArea.h"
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

constexpr int kRowButtonTextWidth = 260;

} // namespace

JiraForwardTransitionsPopoverContent::JiraForwardTransitionsPopoverContent(const QString& issueKey,
                                                                           JiraManager& manager,
                                                                           std::function<void()> onDismiss,
                                                                           QWidget* parent)
    : QWidget(parent), m_issueKey(issueKey), m_manager(manager), m_onDismiss(std::move(onDismiss))
{
    setObjectName(QStringLiteral("jiraTransitionsPopover"));
    setMinimumWidth(212);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(12, 12, 12, 12);
    m_layout->setSpacing(8);
    m_layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    m_layout->addWidget(makeJiraLabel(QStringLiteral("Move to…"), JiraTextStyle::subheadline, JiraTextColor::primary,
                                      this, QFont::DemiBold));
    rebuild();
    connect(&m_manager, &JiraManager::transitionsByIssueChanged, this, &JiraForwardTransitionsPopoverContent::rebuild);
    connect(&m_manager, &JiraManager::loadingTransitionKeysChanged, this,
            &JiraForwardTransitionsPopoverContent::rebuild);
    connect(&m_manager, &JiraManager::issuesChanged, this, &JiraForwardTransitionsPopoverContent::rebuild);
}

void JiraForwardTransitionsPopoverContent::rebuild()
{
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    const QList<JiraTransitionItem> stored = m_manager.transitionsByIssue().value(m_issueKey);
    if (m_manager.loadingTransitionKeys().contains(m_issueKey)) {
        m_body = makeJiraLabel(QStringLiteral("Loading transitions…"), JiraTextStyle::callout, JiraTextColor::secondary,
                               this);
        m_body->setObjectName(QStringLiteral("jiraTransitionsLoading"));
    } else if (!stored.isEmpty()) {
        const QList<JiraTransitionItem> forward = m_manager.forwardTransitions(m_issueKey);
        if (forward.isEmpty()) {
            m_body = makeJiraLabel(QStringLiteral("No transitions ahead from this status"), JiraTextStyle::callout,
                                   JiraTextColor::secondary, this);
            m_body->setObjectName(QStringLiteral("jiraNoTransitionsAhead"));
        } else {
            QString current = QStringLiteral("?");
            for (const JiraIssueItem& issue : m_manager.issues()) {
                if (issue.key == m_issueKey) {
                    current = issue.statusName;
                    break;
                }
            }
            auto* rows = new QWidget;
            rows->setObjectName(QStringLiteral("jiraTransitionRows"));
            auto* rowsLayout = new QVBoxLayout(rows);
            rowsLayout->setContentsMargins(0, 0, 0, 0);
            rowsLayout->setSpacing(6);
            for (const JiraTransitionItem& transition : forward.mid(0, JiraManager::kMaxListedItems)) {
                auto* row = new JiraLabelButton(transitionRouteLabel(current, transition),
                                                jiraFont(JiraTextStyle::body), kRowButtonTextWidth, 4, rows);
                row->setObjectName(QStringLiteral("jiraTransitionRow:") + transition.transitionId);
                connect(row, &QPushButton::clicked, this, [this, id = transition.transitionId] {
                    // The popover stays while the move runs and closes when it has ended, either way.
                    QPointer<JiraForwardTransitionsPopoverContent> self(this);
                    auto dismiss = m_onDismiss;
                    m_manager.applyTransition(m_issueKey, id, [self, dismiss] {
                        if (self && dismiss)
                            dismiss();
                    });
                });
                rowsLayout->addWidget(row);
            }
            if (forward.size() > JiraManager::kMaxListedItems) {
                QLabel* more = makeJiraLabel(strip::moreRowsText(forward.size() - JiraManager::kMaxListedItems),
                                             JiraTextStyle::caption, JiraTextColor::secondary, rows);
                more->setObjectName(QStringLiteral("jiraTransitionsMore"));
                rowsLayout->addWidget(more);
            }
            if (forward.size() >= 7) {
                auto* scroll = new JiraFittingScrollArea(Qt::Vertical, this);
                scroll->setObjectName(QStringLiteral("jiraTransitionScroll"));
                scroll->setMaximumHeight(220);
                scroll->setWidget(rows);
                m_body = scroll;
            } else {
                rows->setParent(this);
                m_body = rows;
            }
        }
    } else {
        auto* load = new QPushButton(QStringLiteral("Load transitions"), this);
        load->setObjectName(QStringLiteral("jiraLoadTransitions"));
        load->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(load, &QPushButton::clicked, &m_manager,
                [manager = &m_manager, key = m_issueKey] { manager->loadTransitions(key); });
        m_body = load;
    }
    m_layout->addWidget(m_body);
}

} // namespace tessarine::widgets::team

#include "moc_JiraForwardTransitionsPopoverContent.cpp"
