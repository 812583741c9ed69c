#include "widgets/git/GitOutputBox.h"

#include <QFontDatabase>

#include <algorithm>

namespace tessarine::widgets::git {

GitOutputBox::GitOutputBox(QWidget* parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("gitOutput"));
    setAccessibleName(QStringLiteral("What git printed"));
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A popover is narrow: a long line wraps at its width, the lines beyond a few scroll.
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(std::max(7.0, QFont().pointSizeF() - 1));
    setFont(font);
    setFocusPolicy(Qt::ClickFocus);
    hide();
}

void GitOutputBox::setOutput(const QString& output)
{
    setPlainText(output);
    if (output.isEmpty()) {
        hide();
        return;
    }
    // As high as its lines, up to a few: more scroll.
    const int lines = std::clamp(int(output.count(u'\n')) + 2, 2, kShownLines);
    const QFontMetrics metrics(font());
    setFixedHeight(lines * metrics.lineSpacing() + 2 * (frameWidth() + int(document()->documentMargin())));
    moveCursor(QTextCursor::Start);
    show();
}

} // namespace tessarine::widgets::git

#include "moc_GitOutputBox.cpp"
