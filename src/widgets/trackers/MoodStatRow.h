#pragma once

#include "widgets/trackers/MoodStatistics.h"

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace tessarine::widgets::trackers {

// A statistic of the last 14 days: its label over a mood (icon and name) or a weekday with a star.
class MoodStatRow : public QWidget {
    Q_OBJECT
public:
    MoodStatRow(const QString& label, std::optional<Mood> mood, std::optional<QString> weekday, double scale,
                QWidget* parent = nullptr);
    QString label() const { return m_label; }
    QString valueText() const { return m_value; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    QString m_value;
};

} // namespace tessarine::widgets::trackers
