/*
 * Turns sets of callbacks into palette rows for the countdown timer and the focus timer, narrowed
 * by the typed filter. Rows carry copies of the callbacks, so they stay runnable after the ops
 * struct is gone. A callback left empty still yields its row, which then does nothing when run.
 */
#include "palette/WidgetCommandProviders.h"

namespace tessarine::palette {

namespace {

// Calling an empty std::function throws, so the check is made when the row runs.
std::function<void()> calling(const std::function<void()>& operation)
{
    return [operation] {
        if (operation)
            operation();
    };
}

// Only the field is lowered, so the filter must arrive in lower case. An empty filter accepts
// everything.
bool holds(const QString& field, const QString& filter)
{
    return filter.isEmpty() || field.toLower().contains(filter);
}

} // namespace

QList<QuickCommand> timerCommands(const TimerCommandOps& ops, const QString& filter)
{
    QList<QuickCommand> rows{
        {QStringLiteral("tm-start"), QStringLiteral("Start"), {QStringLiteral("timer"), QStringLiteral("start")},
         QStringLiteral("play.fill"), {}, {}, calling(ops.start)},
        {QStringLiteral("tm-pause"), QStringLiteral("Pause"), {QStringLiteral("timer"), QStringLiteral("pause")},
         QStringLiteral("pause.fill"), {}, {}, calling(ops.pause)},
        {QStringLiteral("tm-reset"), QStringLiteral("Reset"), {QStringLiteral("timer"), QStringLiteral("reset")},
         QStringLiteral("arrow.counterclockwise"), {}, {}, calling(ops.reset)},
    };
    for (const qint64 minutes : {1, 5, 10, 15, 20, 25, 30, 45, 60}) {
        const QString label = QString::number(minutes) + u'm';
        // The filter "5" keeps 5m, 15m, 25m and 45m; "30" keeps 30m alone. The three rows above
        // are returned whatever the filter is.
        if (!filter.isEmpty() && !label.contains(filter) && !QString::number(minutes).contains(filter))
            continue;
        rows.append({QStringLiteral("tm-") + label, QStringLiteral("Set ") + label,
                     {QStringLiteral("timer"), label, label}, QStringLiteral("timer"), {}, {},
                     [setDuration = ops.setDuration, reset = ops.reset, minutes] {
                         // The length is set before the reset, so the reset already works with the
                         // new length.
                         if (setDuration)
                             setDuration(minutes);
                         if (reset)
                             reset();
                     }});
    }
    return rows;
}

QList<QuickCommand> pomodoroCommands(const PomodoroCommandOps& ops, const QString& filter)
{
    // Read while the rows are built, so a title shows the length of that moment, or 0 without a
    // reader.
    const auto minutes = [](const std::function<qint64()>& read) { return QString::number(read ? read() : 0); };
    const QList<QuickCommand> all{
        {QStringLiteral("pomo-start"), QStringLiteral("Start"), {}, QStringLiteral("play.fill"), {}, {}, calling(ops.start)},
        {QStringLiteral("pomo-pause"), QStringLiteral("Pause"), {}, QStringLiteral("pause.fill"), {}, {}, calling(ops.pause)},
        {QStringLiteral("pomo-reset"), QStringLiteral("Reset"), {}, QStringLiteral("arrow.counterclockwise"), {}, {},
         calling(ops.reset)},
        {QStringLiteral("pomo-work"), QStringLiteral("Switch to Work (") + minutes(ops.workMinutes) + QStringLiteral("m)"), {},
         QStringLiteral("briefcase.fill"), {}, {}, calling(ops.switchToWork)},
        {QStringLiteral("pomo-break"), QStringLiteral("Switch to Break (") + minutes(ops.breakMinutes) + QStringLiteral("m)"),
         {}, QStringLiteral("cup.and.saucer.fill"), {}, {}, calling(ops.switchToBreak)},
        {QStringLiteral("pomo-long"),
         QStringLiteral("Switch to Long Break (") + minutes(ops.longBreakMinutes) + QStringLiteral("m)"), {},
         QStringLiteral("moon.zzz.fill"), {}, {}, calling(ops.switchToLongBreak)},
    };
    // The widget's word alone asks for its rows, not for rows whose title holds the word.
    const QString rest = filter == QLatin1String("pomodoro") ? QString() : filter;
    QList<QuickCommand> rows;
    // Iterates by copy because the keywords are filled in below. With the filter "break", the two
    // break rows remain.
    for (QuickCommand row : all) {
        if (!holds(row.title, rest))
            continue;
        row.keywords = {QStringLiteral("pomodoro"), row.title.toLower()};
        rows.append(row);
    }
    return rows;
}

} // namespace tessarine::palette
