#pragma once

#include <QString>
#include <QWidget>

namespace tessarine::widgets::market {

class StyledTextView;

// One row of the popover: symbol, label, and the value at the trailing edge.
class StatRow : public QWidget {
    Q_OBJECT
public:
    StatRow(QString label, QString value, QString icon, QWidget* parent = nullptr);
    QString label() const { return m_label; }
    QString value() const { return m_value; }
    QString icon() const { return m_icon; }
    // A new value redraws the row; the same one leaves it alone.
    void setValue(const QString& value);

private:
    void showValue();

    QString m_label;
    QString m_value;
    QString m_icon;
    StyledTextView* m_valueView = nullptr;
};

} // namespace tessarine::widgets::market
