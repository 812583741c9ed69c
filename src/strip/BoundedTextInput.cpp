#include "strip/BoundedTextInput.h"

#include "platform/clipboard/Pasteboard.h"
#include "platform/words/TextUnits.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTextCursor>

#include <algorithm>

namespace tessarine::strip {

namespace {

// The UTF-16 units one character may take: an emoji with skin tone and joiners takes about a dozen; a
// character with more combining marks than this is cut within its marks.
constexpr qint64 kUnitsPerCharacter = 32;

qint64 unitSpan(qint64 characters)
{
    return std::min<qint64>(characters, std::numeric_limits<qint64>::max() / kUnitsPerCharacter) * kUnitsPerCharacter;
}

} // namespace

QString fittingPrefix(const QString& incoming, qint64 room)
{
    if (room <= 0)
        return {};
    const qint64 span = unitSpan(room);
    // The boundary finder reads its whole text up front, so it is given only what the room can hold.
    return platform::graphemePrefix(incoming.size() > span ? incoming.left(span) : incoming, room);
}

BoundedPlainTextEdit::BoundedPlainTextEdit(QWidget* parent) : QPlainTextEdit(parent)
{
}

void BoundedPlainTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (!m_limit || !source || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QTextCursor cursor = textCursor();
    const qint64 kept = platform::graphemeCount(toPlainText()) - platform::graphemeCount(cursor.selectedText());
    const QString text = fittingPrefix(source->text(), m_limit() - kept);
    if (text.isEmpty() && !cursor.hasSelection())
        return;
    cursor.insertText(text);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void BoundedPlainTextEdit::keyPressEvent(QKeyEvent* event)
{
    if (!m_limit || isReadOnly() || event != QKeySequence::Paste) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    event->accept();
    // The toolkit's own paste would fetch the whole clipboard, however large, before any cut.
    platform::Pasteboard::ReadLimits limits;
    limits.maxTextLength = qsizetype(unitSpan(std::max<qint64>(m_limit(), 1)));
    limits.maxImageBytes = 0;
    platform::Pasteboard::system().readContents(this, limits, [this](const QMimeData* data) {
        if (data)
            insertFromMimeData(data);
    });
}

void boundLineEditInput(QLineEdit& field, qint64 characters)
{
    field.setMaxLength(int(std::clamp<qint64>(unitSpan(std::max<qint64>(characters, 1)), 1, 32767)));
}

} // namespace tessarine::strip
