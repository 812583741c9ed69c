#pragma once

#include <QPlainTextEdit>

#include <functional>

class QLineEdit;

namespace tessarine::strip {

// The first `room` characters (graphemes) of `incoming`, reading no more of it than they can span: a
// paste of many megabytes costs what one that fits does.
QString fittingPrefix(const QString& incoming, qint64 room);

// A plain-text field with a character limit. What a paste or a drop brings is cut to the room left
// before the field takes it in, so a huge paste is never laid out only to be cut afterwards. A paste
// from the keyboard reads no more of another program's clipboard than the limit can take, away from
// the main thread. Typing past the limit is left to the owner's own cut, which also covers a limit
// that shrinks.
class BoundedPlainTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit BoundedPlainTextEdit(QWidget* parent = nullptr);
    // The limit, asked at each paste or drop (it may follow a setting); none means no limit.
    void setCharacterLimit(std::function<qint64()> limit) { m_limit = std::move(limit); }

protected:
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<qint64()> m_limit;
};

// Holds what a paste or a drop puts into a line field to the span of `characters` characters before it
// is laid out; the owner still cuts the text to whole characters.
void boundLineEditInput(QLineEdit& field, qint64 characters);

} // namespace tessarine::strip
