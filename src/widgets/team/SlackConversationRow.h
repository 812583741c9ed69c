#pragma once

#include <QWidget>

namespace tessarine::widgets::team {

struct SlackConversationItem;

// One conversation in the widget view: its kind, name, unread badge, and Open and Reply.
class SlackConversationRow : public QWidget {
    Q_OBJECT
public:
    SlackConversationRow(const SlackConversationItem& item, bool selected, QWidget* parent = nullptr);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

signals:
    void openRequested();
    void replyRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_selected;
};

} // namespace tessarine::widgets::team
