#pragma once

#include "widgets/trackers/MoodMonthCell.h"

#include "widgets/trackers/MoodStatistics.h"

#include <QWidget>

#include <functional>

namespace tessarine::widgets::trackers {

// The current month from Sunday, each day showing the mood logged most on it.
class MoodMonthGridView : public QWidget {
    Q_OBJECT
public:
    MoodMonthGridView(const MoodStatistics& statistics, QWidget* parent = nullptr);
    QList<MoodMonthCell*> cells() const { return findChildren<MoodMonthCell*>(); }
};

} // namespace tessarine::widgets::trackers
