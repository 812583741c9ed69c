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

// A mood's share of the last 14 days: "3 (42%)".
class MoodDistributionCard : public QWidget {
    Q_OBJECT
public:
    MoodDistributionCard(const Mood& mood, int count, int total, double scale, QWidget* parent = nullptr);
    static QString countText(int count, int total);
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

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
