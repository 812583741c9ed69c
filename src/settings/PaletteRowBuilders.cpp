/*
 * Builds command rows from widget items or sets of callbacks, narrowed by a filter. Most builders
 * first turn a filter that merely names the widget into an empty one, then keep the rows whose
 * title or name contains it. Only the field is lowered for that test, so callers must pass the
 * filter in lower case. Callbacks are copied into the rows, which therefore do not depend on the
 * argument they were built from. Titles, marks and symbols are settled while building, so a change
 * of state shows only in rows built afterwards.
 */
#include "settings/PaletteRowBuilders.h"

#include "platform/words/TextUnits.h"

namespace tessarine::settings {

namespace {

// The trailing space separates the mark from the name. It goes into titles only; matching and
// keywords use the bare name.
const QString kDoneMark = QStringLiteral("\u2713 ");

// A query that is only the widget's word reaches its provider as that word; it asks for the widget's
// rows, not for rows whose title holds the word ("git" would otherwise list no git row at all).
QString filterBeyondWord(const QString& filter, const QString& word)
{
    // Only the exact word counts: "git" becomes empty and lists all the git rows, while "gi" stays
    // and is looked for in the titles.
    return filter == word ? QString() : filter;
}

// The habits and mood filters: a filter that begins one of the widget's words asks for every row.
QString filterBeyondWords(const QString& filter, const QString& singular, const QString& plural)
{
    // With "habit" and "habits", the filters "h", "hab" and "habits" all become empty, but
    // "habitual" is kept and tested against names. An empty filter begins any string and so stays
    // empty.
    return singular.startsWith(filter) || plural.startsWith(filter) ? QString() : filter;
}

bool fieldMatches(const QString& field, const QString& filter)
{
    return filter.isEmpty() || field.toLower().contains(filter);
}

std::function<void()> running(const std::function<void()>& operation)
{
    // Calling an empty std::function throws, so the check makes a row whose operation is unset do
    // nothing when run. The lambda holds its own copy of the operation.
    return [operation] {
        if (operation)
            operation();
    };
}

// Fixed rows keep those whose title holds the filter; each gets `word` and its lowered title as keywords.
QList<QuickCommand> fixedRowsMatching(QList<QuickCommand> rows, const QString& filter, const QString& word)
{
    // The rows arrive by value, so the kept ones can be changed and moved out without touching the
    // caller's list.
    QList<QuickCommand> kept;
    for (QuickCommand& row : rows) {
        if (!fieldMatches(row.title, filter))
            continue;
        // Keywords a row brings along are left alone, as with the music rows. The git rows come
        // with none, so "Push" receives "git" and "push".
        if (row.keywords.isEmpty())
            row.keywords = {word, row.title.toLower()};
        kept.append(std::move(row));
    }
    return kept;
}

} // namespace

QList<QuickCommand> appLauncherCommands(const QList<FavouriteCommandItem>& favourites, const QString& filter)
{
    const QString wanted = filterBeyondWord(filter, QStringLiteral("applauncher"));
    QList<QuickCommand> rows;
    for (const FavouriteCommandItem& favourite : favourites) {
        // Tested against the bare name, not the title built below. Every title starts with "Launch
        // ", so testing the title would let the filter "launch" keep every favourite.
        if (!fieldMatches(favourite.name, wanted))
            continue;
        rows.append({QStringLiteral("app-") + favourite.id,
                     QStringLiteral("Launch ") + favourite.name,
                     {QStringLiteral("launch"), QStringLiteral("app"), favourite.name.toLower()},
                     QStringLiteral("play.circle.fill"),
                     {},
                     {},
                     running(favourite.launch)});
    }
    return rows;
}

QList<QuickCommand> musicCommands(const MusicCommandOps& ops, const QString& filter)
{
    // Read once, so the title and symbol of the first row agree. An unset isPlaying counts as not
    // playing. The filter sees the title chosen here: "pause" finds the row during playback,
    // "play" finds it otherwise.
    const bool playing = ops.isPlaying && ops.isPlaying();
    return fixedRowsMatching(
        {
            {QStringLiteral("music-play"),
             playing ? QStringLiteral("Pause") : QStringLiteral("Play"),
             {QStringLiteral("music"), QStringLiteral("play"), QStringLiteral("pause")},
             playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"),
             {},
             {},
             running(ops.togglePlayPause)},
            {QStringLiteral("music-next"),
             QStringLiteral("Next Track"),
             {QStringLiteral("music"), QStringLiteral("next"), QStringLiteral("skip")},
             QStringLiteral("forward.fill"),
             {},
             {},
             running(ops.nextTrack)},
            {QStringLiteral("music-prev"),
             QStringLiteral("Previous Track"),
             {QStringLiteral("music"), QStringLiteral("previous"), QStringLiteral("back")},
             QStringLiteral("backward.fill"),
             {},
             {},
             running(ops.previousTrack)},
        },
        filterBeyondWord(filter, QStringLiteral("music")), QStringLiteral("music"));
}

QList<QuickCommand> gitCommands(const GitCommandOps& ops, const QString& filter)
{
    // The empty keyword lists are deliberate input for fixedRowsMatching, which fills them from
    // the word and the title. As an example of the filter, "pu" keeps Push and Pull and drops the
    // other two.
    return fixedRowsMatching(
        {
            {QStringLiteral("git-stage"),
             QStringLiteral("Stage All"),
             {},
             QStringLiteral("plus.circle.fill"),
             {},
             {},
             running(ops.stageAll)},
            {QStringLiteral("git-push"),
             QStringLiteral("Push"),
             {},
             QStringLiteral("arrow.up.circle.fill"),
             {},
             {},
             running(ops.push)},
            {QStringLiteral("git-pull"),
             QStringLiteral("Pull"),
             {},
             QStringLiteral("arrow.down.circle.fill"),
             {},
             {},
             running(ops.pull)},
            {QStringLiteral("git-open"),
             QStringLiteral("Open repo"),
             {},
             QStringLiteral("folder.fill"),
             {},
             {},
             running(ops.openRepo)},
        },
        filterBeyondWord(filter, QStringLiteral("git")), QStringLiteral("git"));
}

QList<QuickCommand> habitCommands(const QList<HabitCommandItem>& habits, const QString& filter)
{
    const QString wanted = filterBeyondWords(filter, QStringLiteral("habit"), QStringLiteral("habits"));
    QList<QuickCommand> rows;
    for (const HabitCommandItem& habit : habits) {
        if (!fieldMatches(habit.name, wanted))
            continue;
        // The id does not depend on doneToday, so a habit's row keeps the same id when it is
        // toggled; only the title's mark and the symbol change.
        rows.append({QStringLiteral("habit-") + habit.id,
                     habit.doneToday ? kDoneMark + habit.name : habit.name,
                     {QStringLiteral("habit"), QStringLiteral("habits"), QStringLiteral("mark"),
                      QStringLiteral("complete"), habit.name.toLower()},
                     habit.doneToday ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                     {},
                     {},
                     running(habit.toggleToday)});
    }
    return rows;
}

QList<QuickCommand> moodCommands(const QList<MoodCommandItem>& moods, const QString& todaysMoodId,
                                 const QString& filter)
{
    const QString wanted = filterBeyondWords(filter, QStringLiteral("mood"), QStringLiteral("moods"));
    QList<QuickCommand> rows;
    for (const MoodCommandItem& mood : moods) {
        if (!fieldMatches(mood.name, wanted))
            continue;
        // An empty todaysMoodId means no mood is marked. Without the first test, a mood whose own
        // id is empty would compare equal to it and be marked.
        const bool today = !todaysMoodId.isEmpty() && mood.id == todaysMoodId;
        rows.append({QStringLiteral("mood-") + mood.id,
                     today ? kDoneMark + mood.name : mood.name,
                     {QStringLiteral("mood"), QStringLiteral("moods"), QStringLiteral("select"), mood.name.toLower()},
                     QStringLiteral("face.smiling"),
                     {},
                     {},
                     running(mood.select)});
    }
    return rows;
}

namespace {

std::function<void()> calling(const std::function<void()>& operation)
{
    return [operation] {
        if (operation)
            operation();
    };
}

bool holds(const QString& field, const QString& filter)
{
    return filter.isEmpty() || field.toLower().contains(filter);
}

} // namespace

QList<QuickCommand> timerCommands(const TimerCommandOps& ops, const QString& filter)
{
    // These three rows are returned whatever the filter is; only the presets added below are
    // narrowed by it.
    QList<QuickCommand> rows{
        {QStringLiteral("tm-start"),
         QStringLiteral("Start"),
         {QStringLiteral("timer"), QStringLiteral("start")},
         QStringLiteral("play.fill"),
         {},
         {},
         calling(ops.start)},
        {QStringLiteral("tm-pause"),
         QStringLiteral("Pause"),
         {QStringLiteral("timer"), QStringLiteral("pause")},
         QStringLiteral("pause.fill"),
         {},
         {},
         calling(ops.pause)},
        {QStringLiteral("tm-reset"),
         QStringLiteral("Reset"),
         {QStringLiteral("timer"), QStringLiteral("reset")},
         QStringLiteral("arrow.counterclockwise"),
         {},
         {},
         calling(ops.reset)},
    };
    for (const qint64 minutes : {1, 5, 10, 15, 20, 25, 30, 45, 60}) {
        const QString label = QString::number(minutes) + u'm';
        // The filter is looked for anywhere in the label, so "5" keeps 5m, 15m, 25m and 45m, and
        // "m" keeps every preset.
        if (!filter.isEmpty() && !label.contains(filter) && !QString::number(minutes).contains(filter))
            continue;
        rows.append({QStringLiteral("tm-") + label,
                     QStringLiteral("Set ") + label,
                     {QStringLiteral("timer"), label, label},
                     QStringLiteral("timer"),
                     {},
                     {},
                     [setDuration = ops.setDuration, reset = ops.reset, minutes] {
                         // The duration is set before the reset, so a reset that reads the
                         // duration finds the new one. Each callback is checked by itself, and
                         // either may be unset.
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
    // Reads a length at the moment the rows are built. An unset reader gives 0, so the title would
    // read "Switch to Work (0m)".
    const auto minutes = [](const std::function<qint64()>& read) { return QString::number(read ? read() : 0); };
    // The lengths are part of the titles and can be searched: with a work length of 25, the filter
    // "25" finds "Switch to Work (25m)". The filter "break" keeps both the short and the long
    // break.
    const QList<QuickCommand> all{
        {QStringLiteral("pomo-start"),
         QStringLiteral("Start"),
         {},
         QStringLiteral("play.fill"),
         {},
         {},
         calling(ops.start)},
        {QStringLiteral("pomo-pause"),
         QStringLiteral("Pause"),
         {},
         QStringLiteral("pause.fill"),
         {},
         {},
         calling(ops.pause)},
        {QStringLiteral("pomo-reset"),
         QStringLiteral("Reset"),
         {},
         QStringLiteral("arrow.counterclockwise"),
         {},
         {},
         calling(ops.reset)},
        {QStringLiteral("pomo-work"),
         QStringLiteral("Switch to Work (") + minutes(ops.workMinutes) + QStringLiteral("m)"),
         {},
         QStringLiteral("briefcase.fill"),
         {},
         {},
         calling(ops.switchToWork)},
        {QStringLiteral("pomo-break"),
         QStringLiteral("Switch to Break (") + minutes(ops.breakMinutes) + QStringLiteral("m)"),
         {},
         QStringLiteral("cup.and.saucer.fill"),
         {},
         {},
         calling(ops.switchToBreak)},
        {QStringLiteral("pomo-long"),
         QStringLiteral("Switch to Long Break (") + minutes(ops.longBreakMinutes) + QStringLiteral("m)"),
         {},
         QStringLiteral("moon.zzz.fill"),
         {},
         {},
         calling(ops.switchToLongBreak)},
    };
    // The widget's word alone asks for its rows, not for rows whose title holds the word.
    const QString rest = filter == QLatin1String("pomodoro") ? QString() : filter;
    QList<QuickCommand> rows;
    // The list is const, so each row is taken as a copy that can be given its keywords.
    for (QuickCommand row : all) {
        if (!holds(row.title, rest))
            continue;
        // The lowered title carries the length too, for example "switch to work (25m)".
        row.keywords = {QStringLiteral("pomodoro"), row.title.toLower()};
        rows.append(row);
    }
    return rows;
}

bool rowFieldMatches(const QString& field, const QString& filter)
{
    // An empty filter, a null string included, matches every field, even an empty one.
    return filter.isEmpty() || field.toLower().contains(filter);
}

QString cutForRow(const QString& text, qsizetype count)
{
    return platform::graphemeCount(text) > count ? platform::graphemePrefix(text, count) + QStringLiteral("\u2026")
                                                 : text;
}

QString upperIdText(const QUuid& id)
{
    // QUuid writes its hex digits in lower case, hence the conversion. The result is 36 characters
    // with the hyphens kept; a null id gives all zeros in the same layout.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace tessarine::settings
