#pragma once

#include "strip/StripMetrics.h"

#include <QColor>
#include <QWidget>

namespace tessarine::strip {

// The divider between items of one group: a thin line or a bullet. The "space" style has no view.
class StripSeparator : public QWidget {
    Q_OBJECT
public:
    StripSeparator(StripSeparatorStyle style, double scale, QColor primary, QWidget* parent = nullptr);
    StripSeparatorStyle style() const { return m_style; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StripSeparatorStyle m_style;
    double m_scale;
    QColor m_primary;
};

} // namespace tessarine::strip
