#pragma once

#include "widgets/trackers/PomodoroFillBarView.h"

#include <QVariantAnimation>
#include <QWidget>

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::trackers {

// A row of small circles: filled (cycles done) or outlined (cycles still to go today).
class CycleMarksView : public QWidget {
    Q_OBJECT
public:
    CycleMarksView(bool outlined, double diameter, double outlineWidth, QWidget* parent = nullptr);

    qint64 count() const { return m_count; }
    void setCount(qint64 count);
    void setSpacing(double spacing);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_outlined;
    double m_diameter;
    double m_outlineWidth;
    double m_spacing = 0;
    qint64 m_count = 0;
};

} // namespace tessarine::widgets::trackers
