#pragma once

#include "widgets/trackers/MoodMonthGridView.h"

#include "widgets/trackers/MoodMonthCell.h"

#include "widgets/trackers/MoodStatistics.h"

#include <QWidget>

#include <functional>

namespace tessarine::widgets::trackers {

// Today and the days before it as columns side by side, each listing its check-ins with their time.
class MoodWeekView : public QWidget {
    Q_OBJECT
public:
    MoodWeekView(const QList<MoodDay>& days, double scale, QWidget* parent = nullptr);
};

} // namespace tessarine::widgets::trackers
