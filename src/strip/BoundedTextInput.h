#pragma once

#include <QObject>
#include <QPlainTextEdit>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QMenu;

namespace tessarine::strip {

// What a text field holds at most unless it asks for less: a one-line field in UTF-16 units (long
// enough for a web address or a token), a field of several lines in characters (a long note or
// message). Typing is bounded by the same figures where the toolkit can hold it (one-line fields).
inline constexpr qint64 kLineFieldLimit = 8192;
inline constexpr qint64 kTextFieldLimit = 65536;

// The first `room` characters (graphemes) of `incoming`, reading no more of it than they can span: a
// paste of many megabytes costs what one that fits does.
QString fittingPrefix(const QString& incoming, qint64 room);

// A plain-text field with a character limit of its own (a note's, a message's). What a paste or a drop
// brings is cut to the room left before the field takes it in. Typing past the limit is left to the
// owner's own cut, which also covers a limit that shrinks.
class BoundedPlainTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit BoundedPlainTextEdit(QWidget* parent = nullptr);
    // The limit, asked at each paste or drop (it may follow a setting); none means the default.
    void setCharacterLimit(std::function<qint64()> limit) { m_limit = std::move(limit); }
    qint64 characterLimit() const { return m_limit ? m_limit() : kTextFieldLimit; }

protected:
    void insertFromMimeData(const QMimeData* source) override;

private:
    std::function<qint64()> m_limit;
};

// Holds what a paste or a drop puts into a line field to the span of `characters` characters before it
// is laid out; the owner still cuts the text to whole characters.
void boundLineEditInput(QLineEdit& field, qint64 characters);

// The most a text field (a line field, a field of several lines, a spin box's or a combo box's editor)
// takes in: its own limit where it has one, else the defaults above.
qint64 textFieldLimit(const QWidget& field);

// Every text field of the program bounded on every route by which text comes in from outside: the
// paste keys (Control-V, Shift-Insert), a middle click (the primary selection), the context menu's
// Paste, and a drop from another program. What comes in is read away from the main thread, no further
// than the field's room (a drop: within the bounds of OutsideDrops, which reads it), and cut to that
// room before the field lays it out. One object for the whole program, installed on the application
// once at start, before OutsideDrops; fields need nothing of their own.
class TextInputBounds : public QObject {
    Q_OBJECT
public:
    // Where pasted text comes from: the clipboard or the primary selection, cut to `maxUnits` UTF-16
    // units (one more when it was longer), handed to `done` on the main thread while `context` lives.
    using TextDone = std::function<void(std::optional<QString>)>;
    struct Sources {
        std::function<void(QObject* context, qsizetype maxUnits, TextDone done)> clipboard;
        std::function<void(QObject* context, qsizetype maxUnits, TextDone done)> selection;
        // Whether the desktop has a primary selection at all (X11 does).
        std::function<bool()> hasSelection;
    };
    // The desktop's clipboard and selections.
    static Sources systemSources();

    // Installs itself on the application; one at a time.
    explicit TextInputBounds(Sources sources = systemSources(), QObject* parent = nullptr);
    ~TextInputBounds() override;

    // The menu a right click on an editable field shows: the toolkit's entries, with a Paste that goes
    // through these bounds and no clipboard read to build it. The caller owns it.
    QMenu* contextMenuFor(QWidget* field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paste(QWidget* field, bool fromSelection, std::optional<QPoint> at);
    bool filterDrag(QWidget* field, QEvent* event);

    Sources m_sources;
};

} // namespace tessarine::strip
