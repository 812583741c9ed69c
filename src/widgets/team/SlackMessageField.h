#pragma once

#include <QPlainTextEdit>

namespace tessarine::widgets::team {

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

} // namespace tessarine::widgets::team
