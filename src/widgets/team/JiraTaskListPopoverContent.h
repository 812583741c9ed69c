#pragma once

#include "strip/KeyedWidgets.h"
#include "strip/PopoverAnchor.h"
#include "widgets/team/JiraBoardRules.h"
#include "widgets/team/JiraTaskKanbanColumnView.h"
#include "widgets/team/JiraRecords.h"

#include <QPushButton>
#include <QScrollArea>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::team {

class JiraManager;

// One project of the task list: its key and its status columns, kept by status name.
class JiraTaskProjectGroup : public QWidget {
public:
    explicit JiraTaskProjectGroup(QWidget* parent);
    void setGroup(const JiraProjectGroup& group, const std::function<void(const JiraIssueItem&)>& onSelect);

private:
    QLabel* m_key;
    QWidget* m_scroll;
    QHBoxLayout* m_columnRow;
    strip::KeyedWidgets<JiraTaskKanbanColumnView> m_columns;
};

// The Jira popovers take their content's size within 280-620 x 56-520 and follow it while open.
strip::PopoverAnchor::Options jiraPopoverOptions();

// The strip item's popover: the open issues by project and status; choosing one makes it the strip's
// issue. It redraws itself whenever the manager publishes.
class JiraTaskListPopoverContent : public QWidget {
    Q_OBJECT
public:
    JiraTaskListPopoverContent(JiraManager& manager, settings::WidgetSettingsStore& store,
                               std::function<void()> onDismiss, QWidget* parent = nullptr);

    // Never less than the least width: the popover takes the hint, and a wrapped message alone hints
    // narrower than that, which would cut its lines off at the popover's edge.
    QSize sizeHint() const override { return QWidget::sizeHint().expandedTo(minimumSize()); }

private:
    void rebuild();
    void syncGroups(const QList<JiraProjectGroup>& groups);

    JiraManager& m_manager;
    settings::WidgetSettingsStore& m_store;
    std::function<void()> m_onDismiss;
    QVBoxLayout* m_body;
    QWidget* m_list = nullptr;
    QWidget* m_buttons = nullptr;
    QVBoxLayout* m_groupStack = nullptr;
    strip::KeyedWidgets<JiraTaskProjectGroup> m_groups;
};

} // namespace tessarine::widgets::team
