#pragma once

#include "widgets/trackers/MoodDistributionCard.h"

#include "widgets/trackers/MoodStatRow.h"

#include "widgets/trackers/MoodStatistics.h"

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace tessarine::widgets::trackers {

// The mood's Dashboard tab: the fortnight's statistics, the week, the distribution, the month grid and
// 30 days of history. Redrawn whenever the moods or the check-ins change.
class MoodDashboardView : public QWidget {
    Q_OBJECT
public:
    MoodDashboardView(MoodManager& manager, std::function<double()> menuBarScale, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }

private:
    void refresh();

    MoodManager& m_manager;
    std::function<double()> m_scale;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_content = nullptr;
};

} // namespace tessarine::widgets::trackers
