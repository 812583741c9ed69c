#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace tessarine::strip {
class ElidedLabel;
}

namespace tessarine::widgets::agenda {

// One row of the popover: a symbol, the title on up to two lines, and the value at the trailing edge.
class CalendarPopoverStatRow : public QWidget {
    Q_OBJECT
public:
    CalendarPopoverStatRow(const QString& icon, const QString& title, const QString& value, QWidget* parent = nullptr);
    QString title() const;
    QString value() const;

    // The title as drawn: wrapped on at most two lines, the rest cut with an ellipsis.
    QString shownTitle() const;
    QLabel* valueLabel() const { return m_value; }

private:
    strip::ElidedLabel* m_title;
    QLabel* m_value;
};

} // namespace tessarine::widgets::agenda
