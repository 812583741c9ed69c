#pragma once

#include <QLineEdit>

#include <optional>

namespace tessarine::widgets::trackers {

// A whole number of minutes typed in the user's locale (group separators allowed), from 0 to
// 2^31 - 1. Text that does not parse leaves the value as it was; leaving the field or pressing Return
// shows the value in its own form again.
class MinutesField : public QLineEdit {
    Q_OBJECT
public:
    static constexpr qint64 kMaximum = 2147483647;

    explicit MinutesField(qint64 value, QWidget* parent = nullptr);

    qint64 value() const { return m_value; }
    void setValue(qint64 value);

    // The value a text stands for, or none for text that is not a whole number in range.
    static std::optional<qint64> parse(const QString& text, const QLocale& locale = QLocale());

signals:
    void valueEdited(qint64 value);
    // Return or Enter, whatever the text: the value is the last valid one.
    void submitted();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showValue();

    qint64 m_value;
};

} // namespace tessarine::widgets::trackers
