/*
 * Keeps the last valid number apart from the text being typed. Each edit goes through parse(), and
 * only a valid, different number changes m_value and is announced; showValue() later writes
 * m_value back over whatever was typed.
 */
#include "widgets/trackers/MinutesField.h"

#include <QIntValidator>
#include <QKeyEvent>
#include <QLocale>

#include <algorithm>

namespace tessarine::widgets::trackers {

MinutesField::MinutesField(qint64 value, QWidget* parent)
    : QLineEdit(parent), m_value(std::clamp<qint64>(value, 0, kMaximum))
{
    setObjectName(QStringLiteral("minutesField"));
    setAlignment(Qt::AlignRight);
    // The validator only holds typing to digits within range; parse() decides the value.
    setValidator(new QIntValidator(0, int(kMaximum), this));
    showValue();
    // textEdited comes from the user's edits and not from setText(), so showValue() and setValue()
    // announce nothing.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (const auto parsed = parse(text, locale()); parsed && *parsed != m_value) {
            m_value = *parsed;
            emit valueEdited(m_value);
        }
    });
}

void MinutesField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The text is put right before submitted() goes out, so a listener finds text and value in
        // agreement.
        showValue();
        emit submitted();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void MinutesField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    showValue();
}

void MinutesField::setValue(qint64 value)
{
    m_value = std::clamp<qint64>(value, 0, kMaximum);
    showValue();
}

void MinutesField::showValue()
{
    const QString text = locale().toString(m_value);
    // setText() moves the cursor to the end and clears the undo history, so it is skipped when the
    // text is already right.
    if (this->text() != text)
        setText(text);
}

std::optional<qint64> MinutesField::parse(const QString& text, const QLocale& locale)
{
    bool ok = false;
    const qint64 value = locale.toLongLong(text.trimmed(), &ok);
    if (!ok || value < 0 || value > kMaximum)
        return std::nullopt;
    return value;
}

} // namespace tessarine::widgets::trackers

#include "moc_MinutesField.cpp"
