/*
 * Checks the rows that timerCommands and pomodoroCommands build from a set of callbacks and a
 * filter: which ids come back, in what order, with which titles. The callbacks are lambdas that
 * write to locals of the test, so calling a row's action() shows what the row would do to a timer
 * without a real one. Rows are picked by index, so the order of the ids is part of what is tested.
 */
#include "settings/PaletteRowBuilders.h"
#include "palette/CommandRowIds.h"
#include "platform/symbols/SymbolMap.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace tessarine::settings;

namespace {

using tessarine::palette::testing::idsOf;

// Start, pause and reset come back under each filter tried; only the presets narrow. A filter
// matches anywhere in a preset's label, so "5" keeps 5m, 15m, 25m and 45m.
TEST(TimerCommands, PresetsFollowTheFilterAndLoadWithoutStarting)
{
    QStringList calls;
    TimerCommandOps ops;
    ops.start = [&] { calls.append(QStringLiteral("start")); };
    ops.reset = [&] { calls.append(QStringLiteral("reset")); };
    ops.setDuration = [&](qint64 minutes) { calls.append(QStringLiteral("set %1").arg(minutes)); };
    const struct {
        const char* filter;
        QStringList ids;
    } cases[] = {
        {"",
         {"tm-start", "tm-pause", "tm-reset", "tm-1m", "tm-5m", "tm-10m", "tm-15m", "tm-20m", "tm-25m", "tm-30m",
          "tm-45m", "tm-60m"}},
        {"5", {"tm-start", "tm-pause", "tm-reset", "tm-5m", "tm-15m", "tm-25m", "tm-45m"}},
        {"timer", {"tm-start", "tm-pause", "tm-reset"}},
        {"10m", {"tm-start", "tm-pause", "tm-reset", "tm-10m"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(idsOf(timerCommands(ops, QString::fromLatin1(c.filter))), c.ids) << c.filter;
    const auto rows = timerCommands(ops, QStringLiteral("45"));
    // Three fixed rows and one preset make 4. The assert stops the test before rows[3] could reach
    // past the end.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[3].title, QStringLiteral("Set 45m"));
    rows[3].action();
    // The whole list is compared, so the order counts, and a "start" among the calls would fail.
    EXPECT_EQ(calls, (QStringList{"set 45", "reset"}));
}

TEST(PomodoroCommands, TitlesCarryTheLengthsAndFilter)
{
    int switches = 0;
    PomodoroCommandOps ops;
    ops.workMinutes = [] { return qint64(25); };
    ops.breakMinutes = [] { return qint64(5); };
    ops.longBreakMinutes = [] { return qint64(15); };
    ops.switchToBreak = [&] { ++switches; };
    for (const QString& everything : {QString(), QStringLiteral("pomodoro")})
        EXPECT_EQ(idsOf(pomodoroCommands(ops, everything)),
                  (QStringList{"pomo-start", "pomo-pause", "pomo-reset", "pomo-work", "pomo-break", "pomo-long"}))
            << everything.toStdString();
    const auto rows = pomodoroCommands(ops, QStringLiteral("break"));
    EXPECT_EQ(idsOf(rows), (QStringList{"pomo-break", "pomo-long"}));
    EXPECT_EQ(rows[0].title, QStringLiteral("Switch to Break (5m)"));
    EXPECT_EQ(rows[0].keywords, (QStringList{"pomodoro", "switch to break (5m)"}));
    rows[0].action();
    EXPECT_EQ(switches, 1);
    // The length comes from workMinutes, so the filter must be matched against the finished title.
    EXPECT_EQ(idsOf(pomodoroCommands(ops, QStringLiteral("25m"))), QStringList{"pomo-work"});
    // Every row draws a picture of its own, not the empty neutral glyph.
    for (const QuickCommand& row : pomodoroCommands(ops, {}) + timerCommands({}, {}))
        EXPECT_TRUE(tessarine::platform::hasSymbol(row.icon)) << row.id.toStdString() << " " << row.icon.toStdString();
}

} // namespace
