#pragma once

#include "widgets/quickactions/QuickActionPopoverRow.h"

#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace tessarine::widgets::quickactions {

class QuickActionManager;

// The popover's content: the in-front application's actions as rows, or a hint why there are none.
class QuickActionsPopoverContent : public QWidget {
    Q_OBJECT
public:
    QuickActionsPopoverContent(QuickActionManager& manager, std::function<void()> onDismiss, QWidget* parent = nullptr);

    QString heading() const;
    // The hint under the heading, empty while rows are shown.
    QString hint() const;
    // The in-front application's actions, one row each.
    QuickActionPopoverRows* rows() const { return m_rows; }

private:
    void rebuild();

    QuickActionManager& m_manager;
    std::function<void()> m_onDismiss;
    QVBoxLayout* m_layout = nullptr;
    QLabel* m_heading = nullptr;
    QLabel* m_hint = nullptr;
    QuickActionPopoverRows* m_rows = nullptr;
};

} // namespace tessarine::widgets::quickactions
