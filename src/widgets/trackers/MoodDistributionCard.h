/*
 * Declares a card for one mood whose count text is worked out on construction and can be read
 * back.
 */
#pragma once

#include "widgets/trackers/MoodStatRow.h"

#include "widgets/trackers/MoodStatistics.h"

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace tessarine::widgets::trackers {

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
    // Set once from countText, and the same string the card's label shows.
    QString m_text;
};

} // namespace tessarine::widgets::trackers
