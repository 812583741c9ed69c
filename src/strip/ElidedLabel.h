#pragma once

#include <QLabel>

namespace tessarine::strip {

// Text from outside or typed long (a calendar file, a habit's name) on at most `maxLines` lines: always
// plain text, word wrapped, the last line cut with an ellipsis, a name too long for a line cut in its
// middle, line breaks read as spaces. It takes the width its layout gives it and never asks for more,
// so a long title cannot push the columns beside it away, nor widen its window. The whole text is its
// tool tip, and what a screen reader reads.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    ElidedLabel(const QString& text, int maxLines, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    QString fullText() const { return m_fullText; }
    // What is drawn now, line breaks included.
    QString shownText() const { return text(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void relayout();
    // The lines the text takes at a width, the last one elided.
    QStringList linesAt(int width) const;

    QString m_fullText;
    int m_maxLines;
};

} // namespace tessarine::strip
