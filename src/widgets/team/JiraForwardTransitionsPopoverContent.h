#pragma once

#include "widgets/team/JiraRecords.h"

#include <QWidget>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace tessarine::strip {
class LazyStrip;
}

namespace tessarine::widgets::team {

class JiraLabelButton;
class JiraManager;

// The destinations popover of a forward arrow: the transitions that move one issue on.
class JiraForwardTransitionsPopoverContent : public QWidget {
    Q_OBJECT
public:
    JiraForwardTransitionsPopoverContent(const QString& issueKey, JiraManager& manager, std::function<void()> onDismiss,
                                         QWidget* parent = nullptr);
    ~JiraForwardTransitionsPopoverContent() override;

private:
    void rebuild();
    JiraLabelButton* makeRow(const JiraTransitionItem& transition, QWidget* parent);
    // The rows, made only as they come into view.
    QWidget* makeRows();

    QString m_issueKey;
    JiraManager& m_manager;
    std::function<void()> m_onDismiss;
    QVBoxLayout* m_layout;
    QWidget* m_body = nullptr;
    QList<JiraTransitionItem> m_forward;
    QString m_current;
    std::unique_ptr<strip::LazyStrip> m_rows;
};

} // namespace tessarine::widgets::team
