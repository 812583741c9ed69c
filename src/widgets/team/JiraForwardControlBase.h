#pragma once

#include <QString>
#include <QWidget>

namespace tessarine::strip {
class PopoverAnchor;
}

namespace tessarine::widgets::team {

class JiraManager;
class JiraPlainButton;

// The forward arrow: a click moves the issue one stage on, a right click lists the destinations ahead
// in a popover. Shown disabled, and deaf to left clicks, while the issue moves or its transitions
// load, so one click cannot post the same transition twice.
class JiraForwardControlBase : public QWidget {
    Q_OBJECT
public:
    const QString& issueKey() const { return m_issueKey; }
    void setIssueKey(const QString& issueKey);
    // True while the issue moves or its transitions load.
    bool isBusy() const;
    bool isTransitionsPopoverShown() const { return m_showTransitionsPopover; }
    strip::PopoverAnchor* anchor() const { return m_anchor; }
    JiraPlainButton* button() const { return m_button; }

    // What the clicks do: the left click (and the button from the keyboard) and the right click.
    void moveForward();
    void showTransitions();

protected:
    JiraForwardControlBase(JiraManager& manager, const QString& issueKey, QWidget* parent);
    // Builds the button once its look is known.
    void setUpButton(const QString& helpText, int iconSize, int frame);
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void updatePopover();

    JiraManager& m_manager;
    QString m_issueKey;
    JiraPlainButton* m_button = nullptr;
    strip::PopoverAnchor* m_anchor = nullptr;
    bool m_showTransitionsPopover = false;
};

} // namespace tessarine::widgets::team
