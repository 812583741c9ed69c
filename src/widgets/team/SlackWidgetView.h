#pragma once

#include "strip/KeyedWidgets.h"
#include "widgets/team/SlackConversationRow.h"
#include "widgets/team/SlackManager.h"

#include <QList>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::team {

class JiraProgressIndicator;
class SlackMessageField;

// The Slack widget whole: presence, refresh and the unread total, the conversations (unread first)
// with Open and Reply, and a reply composer for the conversation picked with Reply. Without a token it
// only says how to add one.
class SlackWidgetView : public QWidget {
    Q_OBJECT
public:
    SlackWidgetView(SlackManager& manager, settings::WidgetSettingsStore& store, QWidget* parent = nullptr);

    bool hasToken() const;
    // "No unreads", "1 unread message", "<n> unread messages".
    QString unreadSummary() const;
    std::optional<QString> selectedId() const { return m_selectedId; }
    void selectForReply(const QString& conversationId);
    void sendReply();
    SlackMessageField* replyField() const { return m_replyField; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showState();
    void rebuildRows();
    void showPresence();

    SlackManager& m_manager;
    settings::WidgetSettingsStore& m_store;
    std::optional<QString> m_selectedId;
    bool m_refreshedOnShow = false;

    QPushButton* m_active;
    QPushButton* m_away;
    QWidget* m_connected;
    JiraProgressIndicator* m_spinner;
    QLabel* m_summary;
    QPushButton* m_refresh;
    QLabel* m_error;
    QWidget* m_loading;
    QScrollArea* m_list;
    QWidget* m_rows;
    QVBoxLayout* m_rowsLayout;
    QLabel* m_more;
    strip::KeyedWidgets<SlackConversationRow> m_conversationRows;
    QList<SlackConversationItem> m_listed;
    QLabel* m_empty;
    QWidget* m_composer;
    QLabel* m_replyTitle;
    QPushButton* m_replySend = nullptr;
    SlackMessageField* m_replyField;
    QLabel* m_tokenHint;
};

} // namespace tessarine::widgets::team
