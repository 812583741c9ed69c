/*
 * Makes a plain text field whose height follows its text and whose Return key submits. Changes of
 * text or layout call updateGeometry(), which makes the parent layout ask for sizeHint() again.
 */
#include "widgets/agenda/NoteInputField.h"

#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "widgets/agenda/AgendaViewKit.h"
#include "settings/FormControls.h"

#include <QKeyEvent>

namespace tessarine::widgets::agenda {

NoteInputField::NoteInputField(QWidget* parent) : strip::BoundedPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("newNoteText"));
    setPlaceholderText(QStringLiteral("Add a quick note\u2026"));
    settings::nameAfterPlaceholder(this);
    setTabChangesFocus(true);
    // At most four lines show; the text scrolls with the cursor beyond them.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // With a Fixed vertical policy the height comes from the hint alone, so the hint has to be
    // announced anew when the text changes.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { updateGeometry(); });
    // Covers a rewrap with unchanged text, as when the field gets narrower.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { updateGeometry(); });
}

QSize NoteInputField::sizeHint() const
{
    // One to four lines, as the text wraps.
    const int lines = std::clamp(int(document()->documentLayout()->documentSize().height()), 1, 4);
    // The document height above counts lines, not pixels, as is usual for QPlainTextEdit. Three
    // lines with a spacing of 16, a margin of 4 and a frame of 1 give 48 + 8 + 2 = 58.
    const int height = fontMetrics().lineSpacing() * lines + int(document()->documentMargin() * 2) + frameWidth() * 2;
    return {QPlainTextEdit::sizeHint().width(), height};
}

void NoteInputField::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !(event->modifiers() & Qt::ShiftModifier)) {
        // Returning without the base call keeps a line break out of the text; Shift+Return does
        // reach the base class.
        emit submitted();
        return;
    }
    strip::BoundedPlainTextEdit::keyPressEvent(event);
}

} // namespace tessarine::widgets::agenda

#include "moc_NoteInputField.cpp"
