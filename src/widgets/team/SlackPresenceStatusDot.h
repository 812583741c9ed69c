#pragma once

#include <QColor>
#include <QWidget>

namespace tessarine::widgets::team {

// Slack's presence: a green dot with a white rim while active, a hollow white ring while away.
class SlackPresenceStatusDot : public QWidget {
    Q_OBJECT
public:
    static const QColor kActiveGreen;
    static const QColor kUnknownGrey;

    SlackPresenceStatusDot(bool isAway, double dimension, QWidget* parent = nullptr);
    bool isAway() const { return m_isAway; }
    void setAway(bool away);
    // An unknown presence (no token, or one Slack refused) is drawn grey: neither active nor away.
    bool isKnown() const { return m_isKnown; }
    void setKnown(bool known);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_isAway;
    bool m_isKnown = true;
    double m_dimension;
};

} // namespace tessarine::widgets::team
