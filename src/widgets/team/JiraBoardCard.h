#pragma once

#include "widgets/team/JiraManager.h"

#include <QFrame>
#include <QPoint>

class QAbstractButton;

namespace tessarine::widgets::team {

class JiraWidgetView;

// The widest a status column's card area grows; a card's summary wraps within it.
inline constexpr int kJiraCardAreaMaxWidth = 200;

// One issue on the board: summary, key, the open and forward controls, and its type. Dragging it
// carries the issue key as plain text.
class JiraBoardCard : public QFrame {
    Q_OBJECT
public:
    JiraBoardCard(JiraManager& manager, const JiraIssueItem& issue, bool moving, JiraWidgetView& board,
                  QWidget* parent = nullptr);
    const QString& issueKey() const { return m_key; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void paintOpenIcon();

    QString m_key;
    QAbstractButton* m_open = nullptr;
    JiraWidgetView& m_board;
    QPoint m_pressAt;
    bool m_pressed = false;
};

} // namespace tessarine::widgets::team
