#pragma once

#include "widgets/team/JiraRecords.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace tessarine::widgets::team {

// One status column of the task list: the status name and a button per issue.
class JiraTaskKanbanColumnView : public QWidget {
    Q_OBJECT
public:
    JiraTaskKanbanColumnView(const QString& statusName, const QList<JiraIssueItem>& issues,
                             std::function<void(const JiraIssueItem&)> onSelect, QWidget* parent = nullptr);
};

} // namespace tessarine::widgets::team
