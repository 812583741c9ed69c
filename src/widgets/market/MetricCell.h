#pragma once

#include <QString>
#include <QWidget>

namespace tessarine::widgets::market {

// One figure of the strip item: a small label over its value. A template, drawn invisibly, keeps the
// cell at least as wide as two digits while the value changes.
class MetricCell : public QWidget {
    Q_OBJECT
public:
    MetricCell(QString label, QString value, QString templateText, double scale, QWidget* parent = nullptr);
    QString label() const { return m_label; }
    QString value() const { return m_value; }
    void setValue(const QString& value);
    QString templateText() const { return m_template; }
    double valuePixelSize() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    QString m_value;
    QString m_template;
    double m_scale;
};

} // namespace tessarine::widgets::market
