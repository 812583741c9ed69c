#pragma once

#include <QString>
#include <QWidget>

namespace tessarine::widgets::market {

// A mark between two cells: a 1 x 12 line, a bullet or an 8-wide space.
class MetricSeparator : public QWidget {
    Q_OBJECT
public:
    MetricSeparator(QString identity, QString styleRaw, double scale, QWidget* parent = nullptr);
    QString identity() const { return objectName(); }
    // "line", "bullet" or "space": what is drawn (any other stored style draws as a line).
    QString drawnStyle() const { return m_style; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_style;
    double m_scale;
};

} // namespace tessarine::widgets::market
