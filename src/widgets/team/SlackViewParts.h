#pragma once

#include <QColor>
#include <QPixmap>
#include <QPlainTextEdit>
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

// A message field of a few lines that grows with its text between `minLines` and `maxLines`. Return
// submits (the popover's default action); Shift+Return starts a new line.
class SlackMessageField : public QPlainTextEdit {
    Q_OBJECT
public:
    SlackMessageField(int minLines, int maxLines, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The text with surrounding white space and line breaks removed.
    QString trimmedText() const { return toPlainText().trimmed(); }

signals:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int heightForLines(int lines) const;

    int m_minLines;
    int m_maxLines;
};

// The "SlackMessage" glyph in one colour, fitted into a square of `side` points.
QPixmap slackMessageGlyph(double side, const QColor& color, qreal devicePixelRatio);

} // namespace tessarine::widgets::team
