#pragma once

#include "widgets/trackers/MoodWeekView.h"

#include "widgets/trackers/MoodMonthGridView.h"

#include "widgets/trackers/MoodMonthCell.h"

#include "widgets/trackers/MoodStatistics.h"

#include <QWidget>

#include <functional>

namespace tessarine::widgets::trackers {

// One row per day, newest first: the medium date over the day's check-ins, or "—".
class MoodHistoryList : public QWidget {
    Q_OBJECT
public:
    MoodHistoryList(const QList<MoodDay>& days, double scale, QWidget* parent = nullptr);
};

} // namespace tessarine::widgets::trackers
