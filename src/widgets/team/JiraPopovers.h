#pragma once

#include "strip/PopoverAnchor.h"
#include "widgets/team/JiraRecords.h"

#include <QPushButton>
#include <QScrollArea>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::team {

class JiraManager;

// The Jira popovers take their content's size within 280-620 x 56-520 and follow it while open.
strip::PopoverAnchor::Options jiraPopoverOptions();

// A bordered button whose label wraps (at most `maxLines` lines at `textWidth`).
class JiraLabelButton : public QPushButton {
    Q_OBJECT
public:
    JiraLabelButton(const QString& text, const QFont& font, int textWidth, int maxLines, QWidget* parent = nullptr);
    QString labelText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    QLabel* m_label;
};

// A scroll area that asks for its content's size, up to its maximum, so a fitted popover can measure it.
class JiraFittingScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit JiraFittingScrollArea(Qt::Orientation scrolls, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    Qt::Orientation m_scrolls;
};

// One status column of the task list: the status name and a button per issue.
class JiraTaskKanbanColumnView : public QWidget {
    Q_OBJECT
public:
    JiraTaskKanbanColumnView(const QString& statusName, const QList<JiraIssueItem>& issues,
                             std::function<void(const JiraIssueItem&)> onSelect, QWidget* parent = nullptr);
};

// The strip item's popover: the open issues by project and status; choosing one makes it the strip's
// issue. It redraws itself whenever the manager publishes.
class JiraTaskListPopoverContent : public QWidget {
    Q_OBJECT
public:
    JiraTaskListPopoverContent(JiraManager& manager, settings::WidgetSettingsStore& store,
                               std::function<void()> onDismiss, QWidget* parent = nullptr);

private:
    void rebuild();

    JiraManager& m_manager;
    settings::WidgetSettingsStore& m_store;
    std::function<void()> m_onDismiss;
    QVBoxLayout* m_body;
    QWidget* m_list = nullptr;
    QWidget* m_buttons = nullptr;
};

// The destinations popover of a forward arrow: the transitions that move one issue on.
class JiraForwardTransitionsPopoverContent : public QWidget {
    Q_OBJECT
public:
    JiraForwardTransitionsPopoverContent(const QString& issueKey, JiraManager& manager, std::function<void()> onDismiss,
                                         QWidget* parent = nullptr);

private:
    void rebuild();

    QString m_issueKey;
    JiraManager& m_manager;
    std::function<void()> m_onDismiss;
    QVBoxLayout* m_layout;
    QWidget* m_body = nullptr;
};

} // namespace tessarine::widgets::team
