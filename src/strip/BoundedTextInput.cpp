#include "strip/BoundedTextInput.h"

#include "platform/clipboard/Pasteboard.h"
#include "platform/work/WorkerPool.h"
#include "platform/words/TextUnits.h"

#include <QAbstractSpinBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>
#include <utility>

namespace tessarine::strip {

namespace {

// The UTF-16 units one character may take: an emoji with skin tone and joiners takes about a dozen; a
// character with more combining marks than this is cut within its marks.
constexpr qint64 kUnitsPerCharacter = 32;

// The toolkit's own default for a line field: one still holding it was given no limit of its own.
constexpr int kToolkitLineMaximum = 32767;

qint64 unitSpan(qint64 characters)
{
    return std::min<qint64>(characters, std::numeric_limits<qint64>::max() / kUnitsPerCharacter) * kUnitsPerCharacter;
}

TextInputBounds* g_installed = nullptr;

// The field a key, a click or a menu request on `object` is meant for: a line field (also inside a
// spin box or a combo box), or a field of several lines (its viewport gets the mouse).
QWidget* textFieldOf(QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        return line;
    if (qobject_cast<QTextEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget))
        return widget;
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->isEditable() ? combo->lineEdit() : nullptr;
    if (qobject_cast<QAbstractSpinBox*>(widget))
        return widget->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget->parentWidget()); area && area->viewport() == widget)
        return textFieldOf(area);
    return nullptr;
}

// A field of several lines told to pass Tab on, when its window has nowhere else for Tab to go (its
// only other control disabled, say): the toolkit then types the Tab into the text instead.
bool tabHasNowhereToGo(QObject* watched, const QKeyEvent& key)
{
    if ((key.key() != Qt::Key_Tab && key.key() != Qt::Key_Backtab)
        || (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    auto* field = qobject_cast<QWidget*>(watched);
    auto* text = qobject_cast<QTextEdit*>(watched);
    auto* plain = qobject_cast<QPlainTextEdit*>(watched);
    if (!(text && text->tabChangesFocus()) && !(plain && plain->tabChangesFocus()))
        return false;
    for (QWidget* next = field->nextInFocusChain(); next && next != field; next = next->nextInFocusChain()) {
        if (next->window() == field->window() && (next->focusPolicy() & Qt::TabFocus) && next->isEnabled()
            && next->isVisible() && !next->focusProxy())
            return false;
    }
    return true;
}

bool isEditable(const QWidget* field)
{
    if (!field->isEnabled())
        return false;
    if (auto* line = qobject_cast<const QLineEdit*>(field))
        return !line->isReadOnly();
    if (auto* text = qobject_cast<const QTextEdit*>(field))
        return !text->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(field))
        return !plain->isReadOnly();
    return false;
}

// What a paste may still add: the limit less what stays of the text (a selection is replaced).
qint64 roomIn(const QWidget* field)
{
    const qint64 limit = textFieldLimit(*field);
    if (auto* line = qobject_cast<const QLineEdit*>(field))
        return limit - (line->text().size() - line->selectedText().size());
    QTextCursor cursor;
    QString text;
    if (auto* edit = qobject_cast<const QTextEdit*>(field)) {
        cursor = edit->textCursor();
        text = edit->toPlainText();
    } else if (auto* plain = qobject_cast<const QPlainTextEdit*>(field)) {
        cursor = plain->textCursor();
        text = plain->toPlainText();
    }
    return limit - (platform::graphemeCount(text) - platform::graphemeCount(cursor.selectedText()));
}

// How far a read for `field` needs to go: its room, in UTF-16 units.
qsizetype readSpan(const QWidget* field)
{
    const qint64 room = std::max<qint64>(roomIn(field), 1);
    return qsizetype(qobject_cast<const QLineEdit*>(field) ? room : unitSpan(room));
}

// Puts `incoming`, cut to the room left, where the field's cursor is, or at `at` (a click or a drop in
// the field's own coordinates, its viewport's for a field of several lines).
void insertBounded(QWidget* field, const QString& incoming, std::optional<QPoint> at)
{
    if (!isEditable(field))
        return;
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        if (at) {
            line->deselect();
            line->setCursorPosition(line->cursorPositionAt(*at));
        }
        const qint64 room = roomIn(line);
        QString text = fittingPrefix(incoming, room);
        if (text.size() > room) {
            text.truncate(qsizetype(std::max<qint64>(room, 0)));
            if (!text.isEmpty() && text.back().isHighSurrogate())
                text.chop(1);
        }
        if (!text.isEmpty() || line->hasSelectedText())
            line->insert(text);
        return;
    }
    auto place = [&](auto* edit) {
        QTextCursor cursor = at ? edit->cursorForPosition(*at) : edit->textCursor();
        if (at)
            edit->setTextCursor(cursor);
        const QString text = fittingPrefix(incoming, roomIn(edit));
        if (text.isEmpty() && !cursor.hasSelection())
            return;
        cursor.insertText(text);
        edit->setTextCursor(cursor);
        edit->ensureCursorVisible();
    };
    if (auto* edit = qobject_cast<QTextEdit*>(field))
        place(edit);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
        place(plain);
}

// Cutting a text to the room left walks its characters, work that grows with the text read (a field of
// several lines reads up to 32 units a character of room, megabytes for the largest): a long text is
// cut on a worker, so only what fits reaches this thread. A short one is cut here, at once.
constexpr qsizetype kCutHereUnits = 16384;

void insertCut(QWidget* field, QString text, std::optional<QPoint> at)
{
    if (text.size() <= kCutHereUnits) {
        insertBounded(field, text, at);
        return;
    }
    // The room is taken now; the insert cuts again to what is left then, cheaply, as the text is short.
    const qint64 room = roomIn(field);
    QPointer<QWidget> guard(field);
    platform::runInBackground(
        field, [text = std::move(text), room] { return fittingPrefix(text, room); },
        [guard, at](const QString& cut) {
            if (guard)
                insertBounded(guard, cut, at);
        });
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
    if (!source || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QTextCursor cursor = textCursor();
    const qint64 kept = platform::graphemeCount(toPlainText()) - platform::graphemeCount(cursor.selectedText());
    const QString text = fittingPrefix(source->text(), characterLimit() - kept);
    if (text.isEmpty() && !cursor.hasSelection())
        return;
    cursor.insertText(text);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void boundLineEditInput(QLineEdit& field, qint64 characters)
{
    field.setMaxLength(int(std::clamp<qint64>(unitSpan(std::max<qint64>(characters, 1)), 1, kLineFieldLimit)));
}

qint64 textFieldLimit(const QWidget& field)
{
    if (auto* line = qobject_cast<const QLineEdit*>(&field))
        return std::min<qint64>(line->maxLength(), kLineFieldLimit);
    if (auto* bounded = qobject_cast<const BoundedPlainTextEdit*>(&field))
        return std::min<qint64>(bounded->characterLimit(), kTextFieldLimit);
    return kTextFieldLimit;
}

TextInputBounds::Sources TextInputBounds::systemSources()
{
    Sources sources;
    sources.clipboard = [](QObject* context, qsizetype maxUnits, TextDone done) {
        platform::Pasteboard::ReadLimits limits;
        limits.maxTextLength = maxUnits;
        limits.maxImageBytes = 0;
        platform::Pasteboard::system().readContents(context, limits, [done = std::move(done)](const QMimeData* data) {
            done(data ? platform::pasteboard::string(*data) : std::nullopt);
        });
    };
    sources.selection = [](QObject* context, qsizetype maxUnits, TextDone done) {
        platform::readSelectionText(context, maxUnits, std::move(done));
    };
    sources.hasSelection = [] {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        return clipboard && clipboard->supportsSelection();
    };
    return sources;
}

TextInputBounds::TextInputBounds(Sources sources, QObject* parent) : QObject(parent), m_sources(std::move(sources))
{
    Q_ASSERT(!g_installed);
    g_installed = this;
    qApp->installEventFilter(this);
}

TextInputBounds::~TextInputBounds()
{
    if (g_installed == this)
        g_installed = nullptr;
}

void TextInputBounds::paste(QWidget* field, bool fromSelection, std::optional<QPoint> at)
{
    const auto& read = fromSelection ? m_sources.selection : m_sources.clipboard;
    if (!read)
        return;
    QPointer<QWidget> guard(field);
    read(field, readSpan(field), [guard, at](std::optional<QString> text) {
        if (guard && text)
            insertCut(guard, std::move(*text), at);
    });
}

QMenu* TextInputBounds::contextMenuFor(QWidget* field)
{
    auto* menu = new QMenu(field);
    QPointer<QWidget> guard(field);
    const bool editable = isEditable(field);
    auto add = [&](const QString& text, const char* name, QKeySequence::StandardKey key, bool enabled,
                   std::function<void()> run) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(key);
        action->setEnabled(enabled);
        QObject::connect(action, &QAction::triggered, field, [guard, run = std::move(run)] {
            if (guard)
                run();
        });
    };
    auto* spin = qobject_cast<QAbstractSpinBox*>(field->parentWidget());
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        const bool shown = line->echoMode() == QLineEdit::Normal;
        const bool selected = line->hasSelectedText();
        add(QStringLiteral("&Undo"), "edit-undo", QKeySequence::Undo, editable && line->isUndoAvailable(),
            [line] { line->undo(); });
        add(QStringLiteral("&Redo"), "edit-redo", QKeySequence::Redo, editable && line->isRedoAvailable(),
            [line] { line->redo(); });
        menu->addSeparator();
        add(QStringLiteral("Cu&t"), "edit-cut", QKeySequence::Cut, editable && selected && shown,
            [line] { line->cut(); });
        add(QStringLiteral("&Copy"), "edit-copy", QKeySequence::Copy, selected && shown, [line] { line->copy(); });
        add(QStringLiteral("&Paste"), "edit-paste", QKeySequence::Paste, editable,
            [this, line] { paste(line, false, std::nullopt); });
        add(QStringLiteral("Delete"), "edit-delete", QKeySequence::UnknownKey, editable && selected,
            [line] { line->del(); });
        menu->addSeparator();
        add(QStringLiteral("Select All"), "select-all", QKeySequence::SelectAll, !line->text().isEmpty(),
            [line] { line->selectAll(); });
    } else {
        auto fill = [&](auto* edit) {
            const bool selected = edit->textCursor().hasSelection();
            add(QStringLiteral("&Undo"), "edit-undo", QKeySequence::Undo,
                editable && edit->document()->isUndoAvailable(), [edit] { edit->undo(); });
            add(QStringLiteral("&Redo"), "edit-redo", QKeySequence::Redo,
                editable && edit->document()->isRedoAvailable(), [edit] { edit->redo(); });
            menu->addSeparator();
            add(QStringLiteral("Cu&t"), "edit-cut", QKeySequence::Cut, editable && selected, [edit] { edit->cut(); });
            add(QStringLiteral("&Copy"), "edit-copy", QKeySequence::Copy, selected, [edit] { edit->copy(); });
            add(QStringLiteral("&Paste"), "edit-paste", QKeySequence::Paste, editable,
                [this, edit] { paste(edit, false, std::nullopt); });
            add(QStringLiteral("Delete"), "edit-delete", QKeySequence::UnknownKey, editable && selected, [edit] {
                QTextCursor cursor = edit->textCursor();
                cursor.removeSelectedText();
                edit->setTextCursor(cursor);
            });
            menu->addSeparator();
            add(QStringLiteral("Select All"), "select-all", QKeySequence::SelectAll, !edit->document()->isEmpty(),
                [edit] { edit->selectAll(); });
        };
        if (auto* edit = qobject_cast<QTextEdit*>(field))
            fill(edit);
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
            fill(plain);
    }
    if (spin) {
        menu->addSeparator();
        // What the box's own arrows offer: a number box at an end of its range cannot step past it.
        bool canUp = !spin->isReadOnly();
        bool canDown = canUp;
        if (auto* number = qobject_cast<QSpinBox*>(spin); number && !number->wrapping()) {
            canUp = canUp && number->value() < number->maximum();
            canDown = canDown && number->value() > number->minimum();
        } else if (auto* decimal = qobject_cast<QDoubleSpinBox*>(spin); decimal && !decimal->wrapping()) {
            canUp = canUp && decimal->value() < decimal->maximum();
            canDown = canDown && decimal->value() > decimal->minimum();
        }
        QAction* up = menu->addAction(QStringLiteral("&Step up"));
        up->setEnabled(canUp);
        connect(up, &QAction::triggered, spin, [spin] { spin->stepUp(); });
        QAction* down = menu->addAction(QStringLiteral("Step &down"));
        down->setEnabled(canDown);
        connect(down, &QAction::triggered, spin, [spin] { spin->stepDown(); });
    }
    return menu;
}

bool TextInputBounds::filterDrag(QWidget* field, QEvent* event)
{
    auto* drop = static_cast<QDropEvent*>(event);
    // A drag within this program brings its text at hand: the field's own drop cuts it.
    if (drop->source() || !isEditable(field) || !drop->mimeData()->hasText())
        return false;
    // Another program's drag brings its text only with the drop, read off this thread by OutsideDrops,
    // so the field is answered from the type offered: its own answer would read the text to see that
    // it is not empty. Taken as a copy, so the other program never deletes what it sent.
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (event->type() == QEvent::Drop)
        insertCut(field, drop->mimeData()->text(), drop->position().toPoint());
    return true;
}

bool TextInputBounds::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Polish:
        // A line field the toolkit left at its own huge default takes the program's; one that already
        // shows a longer stored value keeps all of it.
        if (auto* line = qobject_cast<QLineEdit*>(watched); line && line->maxLength() == kToolkitLineMaximum)
            line->setMaxLength(int(std::max<qint64>(kLineFieldLimit, line->text().size())));
        return false;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (tabHasNowhereToGo(watched, *key))
            return true;
        if (key->matches(QKeySequence::Paste)) {
            QWidget* field = textFieldOf(watched);
            if (!field || !isEditable(field))
                return false;
            // The toolkit's own paste would fetch the whole clipboard, however large, before any cut.
            paste(field, false, std::nullopt);
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::MiddleButton || !m_sources.hasSelection || !m_sources.hasSelection())
            return false;
        QWidget* field = textFieldOf(watched);
        if (!field || !isEditable(field))
            return false;
        paste(field, true, mouse->position().toPoint());
        return true;
    }
    case QEvent::ContextMenu: {
        auto* widget = qobject_cast<QWidget*>(watched);
        QWidget* field = textFieldOf(watched);
        // A field whose owner shows a menu of its own keeps it.
        if (!widget || !field || !isEditable(field) || widget->contextMenuPolicy() != Qt::DefaultContextMenu
            || (field != widget && !qobject_cast<QLineEdit*>(field)
                && field->contextMenuPolicy() != Qt::DefaultContextMenu))
            return false;
        QMenu* menu = contextMenuFor(field);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        if (QWidget* field = textFieldOf(watched))
            return filterDrag(field, event);
        return false;
    default:
        return false;
    }
}

} // namespace tessarine::strip

#include "moc_BoundedTextInput.cpp"
