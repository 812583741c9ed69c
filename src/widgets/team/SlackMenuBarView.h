#pragma once

#include <QWidget>

class QLabel;
class QMenu;

namespace tessarine::settings {
class WidgetSettingsStore;
}
namespace tessarine::strip {
class PopoverAnchor;
}

namespace tessarine::widgets::team {

class JiraPlainButton;
class SlackManager;
class SlackPresenceStatusDot;

// The Slack item on the strip: Slack's icon (opens Slack, in the chosen conversation when there is
// one), the presence dot (toggles away and active), and with a token stored the conversation menu and
// the button that opens the quick-message popover. On screen, never in the configure window's
// preview, it refreshes once; the manager's own timer does the rest.
class SlackMenuBarView : public QWidget {
    Q_OBJECT
public:
    SlackMenuBarView(SlackManager& manager, settings::WidgetSettingsStore& store, bool preview,
                     QWidget* parent = nullptr);

    double scale() const;
    bool hasToken() const;
    // "Channel" without a choice or while the chosen one is not loaded, else its name.
    QString selectedChannelTitle() const;
    // The conversation menu as it would open now.
    QMenu* channelMenu() const { return m_menu; }

    bool isMessagePopoverShown() const { return m_showMessagePopover; }
    void setMessagePopoverShown(bool shown);
    strip::PopoverAnchor* messageAnchor() const { return m_anchor; }

signals:
    void messagePopoverShownChanged();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void build();
    void showState();
    void fillMenu();
    void markMessagePopoverShown(bool shown);

    SlackManager& m_manager;
    settings::WidgetSettingsStore& m_store;
    bool m_preview;
    bool m_refreshedOnShow = false;
    bool m_showMessagePopover = false;

    JiraPlainButton* m_open = nullptr;
    JiraPlainButton* m_presence = nullptr;
    SlackPresenceStatusDot* m_dot = nullptr;
    JiraPlainButton* m_channel = nullptr;
    QLabel* m_channelTitle = nullptr;
    QLabel* m_warning = nullptr;
    QMenu* m_menu = nullptr;
    JiraPlainButton* m_send = nullptr;
    QLabel* m_noToken = nullptr;
    strip::PopoverAnchor* m_anchor = nullptr;
};

} // namespace tessarine::widgets::team
