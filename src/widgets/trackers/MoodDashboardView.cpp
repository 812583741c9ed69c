/*
 * Builds a page of mood summaries: headline figures, the week, a distribution over the fortnight,
 * the month and a history. Nothing is updated in place: both manager signals run refresh(), which
 * drops the old m_content and builds a new one. One MoodStatistics, made from a single reading of
 * the clock, feeds all the sections of a build, so they share the same idea of now. m_layout holds
 * just the current m_content.
 */
#include "widgets/trackers/MoodDashboardView.h"

#include "platform/clock/Clock.h"
#include "platform/symbols/SymbolMap.h"
#include "strip/FlowLayout.h"
#include "widgets/trackers/MoodDayParts.h"
#include "widgets/trackers/MoodHistoryList.h"
#include "widgets/trackers/MoodMonthGridView.h"
#include "widgets/trackers/MoodWeekView.h"
#include "widgets/trackers/TrackerStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tessarine::widgets::trackers {

// --- MoodDashboardView --------------------------------------------------------------------------------

MoodDashboardView::MoodDashboardView(MoodManager& manager, std::function<double()> menuBarScale, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_scale(std::move(menuBarScale))
{
    setObjectName(QStringLiteral("moodDashboard"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(&m_manager, &MoodManager::moodsChanged, this, &MoodDashboardView::refresh);
    connect(&m_manager, &MoodManager::moodEntriesChanged, this, &MoodDashboardView::refresh);
    refresh();
}

void MoodDashboardView::refresh()
{
    // On the first call, from the constructor, there is no old page to remove.
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->hide();
        // Deletion waits for the event loop, since the change that led here may have begun in a
        // widget inside the old page; hiding it keeps it from showing beside the new one until
        // then.
        m_content->deleteLater();
    }
    // An empty function means scale 1. The scale is read at each build, so a change of scale alone
    // shows at the next change of moods or entries.
    const double scale = m_scale ? m_scale() : 1.0;
    const MoodStatistics statistics(m_manager, m_manager.clock().now());
    const int total = statistics.totalCheckIns();

    // The widgets made below are parented to m_content, so deleting it takes the whole old page
    // with it.
    m_content = new QWidget(this);
    auto* page = new QVBoxLayout(m_content);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(24);
    auto* heading =
        moodText(QStringLiteral("Mood Trends"), TextStyle::title2, Shade::primary, m_content, QFont::DemiBold);
    heading->setObjectName(QStringLiteral("dashboardHeading"));
    page->addWidget(heading);

    if (total >= 1) {
        auto* stats = new QHBoxLayout;
        stats->setSpacing(16);
        // Each figure may be missing, and a missing one adds no widget. The equal stretch shares
        // the width among those present: with two of them, each gets about half.
        if (const auto common = statistics.mostCommonMood())
            stats->addWidget(
                new MoodStatRow(QStringLiteral("Most common mood"), common, std::nullopt, scale, m_content), 1);
        if (const auto best = statistics.bestDay())
            stats->addWidget(new MoodStatRow(QStringLiteral("Best day"), std::nullopt, best->second, scale, m_content),
                             1);
        if (const auto average = statistics.averageMood())
            stats->addWidget(new MoodStatRow(QStringLiteral("Average mood"), average, std::nullopt, scale, m_content),
                             1);
        page->addLayout(stats);
    }

    page->addWidget(moodText(QStringLiteral("Week"), TextStyle::headline, Shade::primary, m_content, QFont::DemiBold));
    page->addWidget(new MoodWeekView(statistics.days(MoodStatistics::kWeekDays), scale, m_content));

    auto* fortnightHeader = new QHBoxLayout;
    fortnightHeader->addWidget(
        moodText(QStringLiteral("Fortnight"), TextStyle::headline, Shade::primary, m_content, QFont::DemiBold));
    fortnightHeader->addStretch(1);
    if (total >= 1) {
        auto* count = moodText(QString::number(total) + QStringLiteral(" mood check-ins"), TextStyle::caption,
                               Shade::secondary, m_content);
        count->setObjectName(QStringLiteral("moodCheckInTotal"));
        fortnightHeader->addWidget(count);
    }
    page->addLayout(fortnightHeader);
    const QList<MoodDistributionPair> distribution = statistics.moodDistribution();
    // The distribution is tested by itself and not through total, so the text appears exactly when
    // there would be no cards.
    if (distribution.isEmpty()) {
        auto* empty = moodText(QStringLiteral("No mood data in the last 14 days"), TextStyle::subheadline,
                               Shade::secondary, m_content);
        empty->setObjectName(QStringLiteral("moodNoData"));
        empty->setContentsMargins(0, 8, 0, 8);
        page->addWidget(empty);
    } else {
        auto* flow = new strip::FlowLayout(12);
        for (const MoodDistributionPair& pair : distribution)
            flow->addWidget(new MoodDistributionCard(pair.mood, pair.count, total, scale, m_content));
        page->addLayout(flow);
    }

    page->addWidget(moodText(QStringLiteral("Month"), TextStyle::headline, Shade::primary, m_content, QFont::DemiBold));
    page->addWidget(new MoodMonthGridView(statistics, m_content));

    page->addWidget(
        moodText(QStringLiteral("History"), TextStyle::headline, Shade::primary, m_content, QFont::DemiBold));
    page->addWidget(moodText(QStringLiteral("Check-ins from the last 30 days, newest first."), TextStyle::caption,
                             Shade::secondary, m_content));
    page->addWidget(new MoodHistoryList(statistics.days(MoodStatistics::kHistoryDays), scale, m_content));
    // Spare height goes below the last section, so the sections keep to the top.
    page->addStretch(1);
    m_layout->addWidget(m_content);
}

} // namespace tessarine::widgets::trackers

#include "moc_MoodDashboardView.cpp"
