#pragma once

#include "strip/StripItemActions.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

namespace tessarine::platform {
class Clock;
}

namespace tessarine::widgets::trackers {

struct DayCount {
    QDateTime date;
    qint64 count = 0;
    bool operator==(const DayCount&) const = default;
};

// A bar per day, left to right: bars share the width, the largest count (at least 2) reaches
// `maxBarHeight`, every bar is at least 4 high, and each carries its "M/d" date below. A screen reader
// hears each day's date and count.
class PomodoroBarChart : public QWidget, public strip::PaintedText {
    Q_OBJECT
public:
    PomodoroBarChart(const QList<DayCount>& data, double maxBarHeight, QWidget* parent = nullptr);

    QList<DayCount> data() const { return m_data; }
    void setData(const QList<DayCount>& data);
    double maxBarHeight() const { return m_maxBarHeight; }

    // The divisor of the bar heights: the largest count, or 1 when it is below 2 or there is no data.
    static double scale(const QList<DayCount>& data);
    static double barHeight(qint64 count, double scale, double maxBarHeight);
    // Where each bar is drawn for the current size.
    QList<QRectF> barRects() const;

    QSize sizeHint() const override;
    QString paintedText() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double columnWidth() const;
    double labelHeight() const;

    QList<DayCount> m_data;
    double m_maxBarHeight;
};

} // namespace tessarine::widgets::trackers
