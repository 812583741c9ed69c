#pragma once

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace tessarine::widgets::team {

class JiraManager;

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
