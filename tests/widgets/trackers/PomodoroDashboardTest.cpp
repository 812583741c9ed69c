/*
 * Checks the Pomodoro dashboard from stored or recorded cycle counts through to its three figures
 * and its fourteen-day bar chart. Counts enter either as a JSON archive keyed by date or through
 * recordCompletedCycle, and are read back from the cards and the chart. The expected values assume
 * the fixture's clock stands on 2026-03-05. Further tests cover the scaling arithmetic, live
 * updates across midnight and the layout of a single card.
 */
#include "TrackersFixture.h"

#include "widgets/trackers/PomodoroDashboardView.h"
#include "widgets/trackers/StatCard.h"

#include <QLabel>
#include <QScrollArea>

namespace tessarine::widgets::trackers::testing {
namespace {

// Adds short ways to seed the archive of past days and to read the cards and chart as plain lists
// that compare in one step.
class PomodoroDashboardTest : public TrackersTest {
protected:
    void storeCounts(const QByteArray& json) { defaults->setData(PomodoroManager::kCyclesByDateKey, json); }

    static QList<qint64> counts(const QList<DayCount>& days)
    {
        QList<qint64> result;
        for (const DayCount& day : days)
            result.append(day.count);
        return result;
    }
    // The order is fixed as today, week, average; the expected lists depend on it.
    static QStringList cardValues(const PomodoroDashboardView& view)
    {
        return {view.todayCard()->value(), view.weekCard()->value(), view.averageCard()->value()};
    }
};

TEST_F(PomodoroDashboardTest, NoCyclesEverShowsZerosAndFourteenStubs)
{
    auto pomodoro = makePomodoro();
    PomodoroDashboardView view(*pomodoro, clock);
    view.resize(560, 300);
    view.show();
    EXPECT_EQ(cardValues(view), (QStringList{"0", "0", "0.0"}));
    EXPECT_EQ(view.todayCard()->title(), QStringLiteral("Today"));
    EXPECT_EQ(view.weekCard()->title(), QStringLiteral("This week"));
    EXPECT_EQ(view.averageCard()->title(), QStringLiteral("Daily avg"));
    EXPECT_EQ(view.averageCard()->subtitle(), QStringLiteral("cycles"));

    const QList<DayCount> days = view.chart()->data();
    ASSERT_EQ(days.size(), 14);
    // The range includes today, so fourteen days start 13 days back.
    EXPECT_EQ(days.first().date, clock.now().addDays(-13));
    EXPECT_EQ(days.last().date, clock.now());
    // The bars may take up 80 of this; the other 24 are there even when no cycles exist.
    EXPECT_EQ(view.chart()->height(), 104);
    // A day without cycles still draws a stub 4 high instead of nothing.
    for (const QRectF& bar : view.chart()->barRects())
        EXPECT_DOUBLE_EQ(bar.height(), 4.0);
    EXPECT_GT(view.chart()->barRects().last().left(), view.chart()->barRects().first().left());
}

TEST_F(PomodoroDashboardTest, CardsAndBarsFollowTheCounts)
{
    struct Case {
        const char* what;
        // Cycles of past days, as JSON from date to count.
        QByteArray archive;
        // Cycles recorded through the manager after loading, so they belong to the current day.
        int today;
        // The week covers the last seven days and the average is that total over 7: 2 + 8 = 10
        // gives 1.4. The cycles of ten days ago count in neither, yet still show in the chart.
        QStringList cards;
        QList<qint64> tail; // the newest days, oldest first
        double tallest;
    } cases[] = {
        {"three today only", "{}", 3, {"3", "3", "0.4"}, {0, 0, 3}, 80},
        {"one on one day", R"({"2026-03-02":1})", 0, {"0", "1", "0.1"}, {1, 0, 0, 0}, 80},
        {"two and eight", R"({"2026-03-01":2,"2026-03-03":8})", 0, {"0", "10", "1.4"}, {2, 0, 8, 0, 0}, 80},
        {"ten days ago only", R"({"2026-02-23":4})", 0, {"0", "0", "0.0"}, {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 80},
    };
    for (const Case& c : cases) {
        // Fresh preferences for each case. Whatever refers to them is built inside the loop body,
        // so it is gone before the next pass replaces them.
        defaults = platform::UserDefaults::inMemory();
        storeCounts(c.archive);
        settings::WidgetSettingsStore caseStore(*defaults, center, secrets);
        settings::FocusGroupManager groups(*defaults, center);
        PomodoroManager pomodoro(
            PomodoroManager::Services{*defaults, caseStore, groups, clock, sounds, alerts, activator, {}});
        for (int i = 0; i < c.today; ++i)
            pomodoro.recordCompletedCycle();
        PomodoroDashboardView view(pomodoro, clock);
        view.resize(560, 300);
        EXPECT_EQ(cardValues(view), c.cards) << c.what;
        const QList<qint64> all = counts(view.chart()->data());
        // Compares only the newest days, as many as the case lists; the last one is today.
        EXPECT_EQ(all.mid(all.size() - c.tail.size()), c.tail) << c.what;
        double tallest = 0;
        for (const QRectF& bar : view.chart()->barRects())
            tallest = std::max(tallest, bar.height());
        // The largest count fills the full bar height whatever its size, so a single cycle reaches
        // 80 just as eight do.
        EXPECT_DOUBLE_EQ(tallest, c.tallest) << c.what;
    }
}

TEST_F(PomodoroDashboardTest, BarHeightsShareTheLargestCount)
{
    const QList<DayCount> twoAndEight = {{clock.now().addDays(-1), 2}, {clock.now(), 8}};
    EXPECT_DOUBLE_EQ(PomodoroBarChart::scale(twoAndEight), 8.0);
    // A bar is its share of the largest count: 2 / 8 * 80 = 20.
    EXPECT_DOUBLE_EQ(PomodoroBarChart::barHeight(2, 8, 80), 20.0);
    EXPECT_DOUBLE_EQ(PomodoroBarChart::barHeight(8, 8, 80), 80.0);
    EXPECT_DOUBLE_EQ(PomodoroBarChart::scale({{clock.now(), 1}}), 1.0);
    // The scale is 1 for no data, which keeps the division in the bar height defined.
    EXPECT_DOUBLE_EQ(PomodoroBarChart::scale({}), 1.0);
    EXPECT_DOUBLE_EQ(PomodoroBarChart::barHeight(0, 1, 80), 4.0);
    EXPECT_EQ(dailyAverageText(10), QStringLiteral("1.4"));
    EXPECT_EQ(dailyAverageText(0), QStringLiteral("0.0"));
    EXPECT_EQ(weekTotal({{clock.now(), 2}, {clock.now(), 3}}), 5);

    PomodoroBarChart empty({}, 80);
    // An empty chart keeps its full height, so the layout does not depend on the data.
    EXPECT_EQ(empty.height(), 104);
    EXPECT_TRUE(empty.barRects().isEmpty());
}

TEST_F(PomodoroDashboardTest, ACycleCountedWhileShownRedrawsCardsAndChart)
{
    auto pomodoro = makePomodoro();
    QScrollArea scroll;
    // The scroll area takes ownership. It is declared after the manager and so destroyed first,
    // taking the view with it while the manager it refers to still exists.
    auto* view = new PomodoroDashboardView(*pomodoro, clock);
    scroll.setWidget(view);
    scroll.setWidgetResizable(true);
    scroll.resize(600, 360);
    scroll.show();
    pomodoro->recordCompletedCycle();
    pomodoro->recordCompletedCycle();
    // Read before any events are processed, so the cards must update within recordCompletedCycle
    // itself. The average is 2 / 7, shown as 0.3.
    EXPECT_EQ(cardValues(*view), (QStringList{"2", "2", "0.3"}));
    EXPECT_EQ(view->chart()->data().last().count, 2);
    // Lets pending layout and paint work finish before the picture is taken.
    QCoreApplication::processEvents();
    scroll.grab().save(QStringLiteral(TESSARINE_BUILD_DIR "/trackers-pomodoro-dashboard.png"));

    // Past midnight the running count moves into the archive and today starts again.
    clock.set(QDateTime(QDate(2026, 3, 6), QTime(0, 1)));
    pomodoro->checkDayRollover();
    EXPECT_EQ(cardValues(*view), (QStringList{"0", "2", "0.3"}));
    // Index 13 is the new today, so 12 is the day just ended.
    EXPECT_EQ(view->chart()->data().at(12).count, 2);
}

TEST(StatCard, LongTextsStayLeadingAlignedInsideThePaddedCard)
{
    StatCard card(QStringLiteral("A rather long title for a card"), QStringLiteral("123456789"),
                  QStringLiteral("a longer note under the figure that wraps"));
    // heightForWidth is negative when the layout has no such dependency; 120 then serves as the
    // height.
    card.resize(140, card.heightForWidth(140) > 0 ? card.heightForWidth(140) : 120);
    card.show();
    for (const char* name : {"statTitle", "statValue", "statSubtitle"}) {
        auto* label = card.findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_NE(label, nullptr);
        // The card's padding is 12, so no label may start further left even when its text is too
        // long for the width.
        EXPECT_GE(label->x(), 12) << name;
        EXPECT_TRUE(label->alignment().testFlag(Qt::AlignLeading)) << name;
    }
    card.setValue(QStringLiteral("7"));
    EXPECT_EQ(card.value(), QStringLiteral("7"));
}

} // namespace
} // namespace tessarine::widgets::trackers::testing
