#pragma once

#include "strip/StripItemActions.h"

#include <QString>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QStaticText>
#include <QWidget>

#include <optional>

namespace tessarine::widgets::market {

// One figure of the strip item: a small label over its value. A template, drawn invisibly, keeps the
// cell at least as wide as two digits while the value changes, and the cell keeps the widest width a
// value has needed: a figure swinging between 99% and 100% neither moves the strip nor lays it out again.
class MetricCell : public QWidget, public strip::PaintedText {
    Q_OBJECT
public:
    MetricCell(QString label, QString value, QString templateText, double scale, QWidget* parent = nullptr);
    QString label() const { return m_label; }
    QString value() const { return m_value; }
    QString paintedText() const override { return m_label + QLatin1Char(' ') + m_value; }
    // True when the new figure made the cell grow.
    bool setValue(const QString& value);
    QString templateText() const { return m_template; }
    double valuePixelSize() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // What the fonts give for the caption and the template, which no new figure changes: measured
    // once, not at every sample.
    struct Measures {
        QFont labelFont;
        QFont valueFont;
        QFontMetricsF label;
        QFontMetricsF value;
        QStaticText labelText;
        double fixedWidth;
        double figureHeight;
        double height;
    };
    // A figure's width and its glyphs, laid out once for every sample that shows it again.
    struct LaidOutValue {
        double advance;
        QStaticText text;
    };
    const Measures& measures() const;
    const LaidOutValue& laidOutValue() const;

    mutable std::optional<Measures> m_measures;
    // The figures shown so far: laying a text out is the dearest part of a sample, and a figure at rest
    // swings among a few values, so each is laid out once (a bounded number of them).
    mutable QHash<QString, LaidOutValue> m_values;
    QString m_label;
    QString m_value;
    QString m_template;
    double m_scale;
    int m_keptWidth = 0;
};

} // namespace tessarine::widgets::market
