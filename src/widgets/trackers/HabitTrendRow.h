#pragma once

#include "widgets/trackers/HabitManager.h"

#include <QDateTime>
#include <QStringList>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace tessarine::widgets::trackers {

// The rate as a whole percentage, truncated: "7%", "92%", "100%".
QString habitPercentText(double rate);

// A habit's line on the dashboard: symbol, name, percentage and a small filled bar.
class HabitTrendRow : public QWidget {
    Q_OBJECT
public:
    HabitTrendRow(const Habit& habit, double rate, QWidget* parent = nullptr);
    double rate() const { return m_rate; }
    QLabel* percentText() const { return m_percent; }

private:
    double m_rate;
    QLabel* m_percent = nullptr;
};

} // namespace tessarine::widgets::trackers
