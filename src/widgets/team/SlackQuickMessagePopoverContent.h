#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::team {

class SlackManager;
class SlackMessageField;

// The quick-message popover: a short message to the conversation chosen in the strip item's menu. A
// message that is posted empties the field and closes the popover; a failure keeps both and shows the
// manager's error under the buttons.
class SlackQuickMessagePopoverContent : public QWidget {
    Q_OBJECT
public:
    SlackQuickMessagePopoverContent(SlackManager& manager, settings::WidgetSettingsStore& store,
                                    std::function<void()> onDismiss, QWidget* parent = nullptr);

    // "No channel" without a stored choice, else the chosen conversation's name, or "Channel" while
    // it is not among those loaded.
    QString channelTitle() const;
    SlackMessageField* field() const { return m_field; }
    void send();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showState();

    SlackManager& m_manager;
    settings::WidgetSettingsStore& m_store;
    std::function<void()> m_onDismiss;
    QLabel* m_header;
    SlackMessageField* m_field;
    QPushButton* m_send;
    QLabel* m_error;
};

// The popover's body as the strip item hands it to its anchor: the content at least 280 × 120 points,
// with 12 points around it.
QWidget* makeSlackQuickMessagePopover(SlackManager& manager, settings::WidgetSettingsStore& store,
                                      std::function<void()> onDismiss);

} // namespace tessarine::widgets::team
