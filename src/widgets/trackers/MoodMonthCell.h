#pragma once

#include "widgets/trackers/MoodStatistics.h"

#include <QWidget>

#include <functional>

namespace tessarine::widgets::trackers {

// One day of the month grid: its number over the dominant mood's icon in a small disc (a faint disc
// without one); today has a bold number and a ring.
class MoodMonthCell : public QWidget {
    Q_OBJECT
public:
    MoodMonthCell(int day, std::optional<Mood> mood, bool isToday, QWidget* parent = nullptr);
    int day() const { return m_day; }
    const std::optional<Mood>& mood() const { return m_mood; }
    bool isToday() const { return m_isToday; }
    QSize sizeHint() const override { return {28, 36}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_day;
    std::optional<Mood> m_mood;
    bool m_isToday;
};

} // namespace tessarine::widgets::trackers
