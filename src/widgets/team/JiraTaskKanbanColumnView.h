#pragma once

#include "strip/KeyedWidgets.h"
#include "widgets/team/JiraRecords.h"

#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace tessarine::widgets::team {

class JiraLabelButton;

// One status column of the task list: the status name and a button per issue. New issues keep the
// buttons of the issues still there.
class JiraTaskKanbanColumnView : public QWidget {
    Q_OBJECT
public:
    JiraTaskKanbanColumnView(const QString& statusName, const QList<JiraIssueItem>& issues,
                             std::function<void(const JiraIssueItem&)> onSelect, QWidget* parent = nullptr);

    void setIssues(const QList<JiraIssueItem>& issues);

private:
    std::function<void(const JiraIssueItem&)> m_onSelect;
    QVBoxLayout* m_buttonColumn = nullptr;
    QLabel* m_more = nullptr;
    strip::KeyedWidgets<JiraLabelButton> m_buttons;
};

} // namespace tessarine::widgets::team
