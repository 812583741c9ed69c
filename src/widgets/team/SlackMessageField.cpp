/*
 * Sizes a plain-text editor to its content and turns Return into a signal. Each change of the
 * document makes the layout ask for the size hints again, and those turn a line count, held
 * between the two limits, into pixels.
 */
#include "widgets/team/SlackMessageField.h"

#include <QKeyEvent>
#include <QTextDocument>

#include <algorithm>

namespace tessarine::widgets::team {

SlackMessageField::SlackMessageField(int minLines, int maxLines, QWidget* parent)
    : QPlainTextEdit(parent), m_minLines(minLines), m_maxLines(maxLines)
{
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(document(), &QTextDocument::contentsChanged, this, [this] { updateGeometry(); });
}

int SlackMessageField::heightForLines(int lines) const
{
    const QMargins margins = contentsMargins();
    return lines * fontMetrics().lineSpacing() + margins.top() + margins.bottom()
           + 2 * static_cast<int>(document()->documentMargin());
}

QSize SlackMessageField::sizeHint() const
{
    // A plain-text document reports its height in lines, wrapped ones included, not in pixels, so
    // it can be clamped as it is: with limits 3 and 8, one line gives 3 and twelve give 8.
    const int lines = std::clamp(static_cast<int>(document()->size().height()), m_minLines, m_maxLines);
    return QSize(QPlainTextEdit::sizeHint().width(), heightForLines(lines));
}

QSize SlackMessageField::minimumSizeHint() const
{
    return QSize(QPlainTextEdit::minimumSizeHint().width(), heightForLines(m_minLines));
}

void SlackMessageField::keyPressEvent(QKeyEvent* event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Returning before the base class sees the key keeps the line break out of the text.
    if (isReturn && !(event->modifiers() & Qt::ShiftModifier)) {
        emit submitted();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

} // namespace tessarine::widgets::team

#include "moc_SlackMessageField.cpp"
