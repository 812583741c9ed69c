/*
 * Checks the palette rows built for favourites, music, git, habits and moods: which rows a filter
 * leaves and in what order, what they say, and what they run. Each builder is given plain items
 * with callbacks, so no live service is needed and the expected lists can be written out by hand.
 * The first test covers filtering, the second titles, keywords and icons, and the third that each
 * action reaches its own callback.
 */
#include "settings/PaletteRowBuilders.h"

#include "palette/CommandRowIds.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace tessarine::settings;
using tessarine::palette::testing::idsOf;

namespace {

// One field of every row, in order.
QStringList fieldOf(const QList<QuickCommand>& rows, QString QuickCommand::*field)
{
    QStringList values;
    for (const QuickCommand& row : rows)
        values.append(row.*field);
    return values;
}
QStringList titlesOf(const QList<QuickCommand>& rows)
{
    return fieldOf(rows, &QuickCommand::title);
}

// Row ids are a widget prefix plus the item's id, as in "habit-" + kRun, so the expected ids are
// built from these same constants.
const QString kRun = QStringLiteral("AAAAAAAA-0000-4000-8000-000000000001");
const QString kRead = QStringLiteral("AAAAAAAA-0000-4000-8000-000000000002");
const QString kCalm = QStringLiteral("BBBBBBBB-0000-4000-8000-000000000001");
const QString kTired = QStringLiteral("BBBBBBBB-0000-4000-8000-000000000002");

// Each provider over a fixed list: the filter as the routing hands it over, and the rows it gives.
TEST(ActivityCommands, FiltersGiveTheseRows)
{
    QStringList calls;
    // The callback copies the pointer call but holds calls by reference. The pointer stays valid
    // because string literals are passed, and calls must outlive any row whose action is run.
    const auto record = [&](const char* call) { return [&calls, call] { calls.append(QString::fromLatin1(call)); }; };
    // Firefox has an empty callback and must still give a row.
    const QList<FavouriteCommandItem> favourites{
        {QStringLiteral("F1"), QStringLiteral("Files"), record("launch files")},
        {QStringLiteral("F2"), QStringLiteral("Firefox"), {}}};
    MusicCommandOps paused{[] { return false; }, record("toggle"), record("next"), record("previous")};
    // The copy differs in isPlaying alone, so a different result for the same filter can come only
    // from the play state.
    MusicCommandOps playing = paused;
    playing.isPlaying = [] { return true; };
    const GitCommandOps git{record("stage"), record("push"), record("pull"), record("open")};
    const QList<HabitCommandItem> habits{{kRun, QStringLiteral("Run"), true, record("toggle run")},
                                         {kRead, QStringLiteral("Read a book"), false, {}}};
    const QList<MoodCommandItem> moods{{kCalm, QStringLiteral("Calm"), record("calm")},
                                       {kTired, QStringLiteral("Tired"), {}}};

    // One table serves all the builders: rows hides their different arguments behind a single
    // filter parameter, and provider only labels a failure.
    const struct {
        const char* provider;
        const char* filter;
        // The lambdas capture the lists above by reference, so those must stay alive until the
        // loop below has run.
        std::function<QList<QuickCommand>(const QString&)> rows;
        // The expected ids, in order. A filter is matched against names or titles, not keywords:
        // "launch" leaves no favourite although it is one of their keywords, and "play" leaves no
        // music row while playing, since that row is then titled Pause.
        QStringList ids;
    } cases[] = {
        {"applauncher", "", [&](const QString& f) { return appLauncherCommands(favourites, f); }, {"app-F1", "app-F2"}},
        {"applauncher", "fire", [&](const QString& f) { return appLauncherCommands(favourites, f); }, {"app-F2"}},
        {"applauncher", "launch", [&](const QString& f) { return appLauncherCommands(favourites, f); }, {}},
        // The query that is only the widget's id asks for its rows.
        {"applauncher",
         "applauncher",
         [&](const QString& f) { return appLauncherCommands(favourites, f); },
         {"app-F1", "app-F2"}},
        {"music",
         "",
         [&](const QString& f) { return musicCommands(paused, f); },
         {"music-play", "music-next", "music-prev"}},
        {"music",
         "music",
         [&](const QString& f) { return musicCommands(paused, f); },
         {"music-play", "music-next", "music-prev"}},
        {"music", "play", [&](const QString& f) { return musicCommands(paused, f); }, {"music-play"}},
        {"music (playing)", "play", [&](const QString& f) { return musicCommands(playing, f); }, {}},
        {"music (playing)", "pause", [&](const QString& f) { return musicCommands(playing, f); }, {"music-play"}},
        {"music", "track", [&](const QString& f) { return musicCommands(paused, f); }, {"music-next", "music-prev"}},
        {"git",
         "",
         [&](const QString& f) { return gitCommands(git, f); },
         {"git-stage", "git-push", "git-pull", "git-open"}},
        {"git",
         "git",
         [&](const QString& f) { return gitCommands(git, f); },
         {"git-stage", "git-push", "git-pull", "git-open"}},
        {"git", "pu", [&](const QString& f) { return gitCommands(git, f); }, {"git-push", "git-pull"}},
        {"git", "repo", [&](const QString& f) { return gitCommands(git, f); }, {"git-open"}},
        {"habits", "", [&](const QString& f) { return habitCommands(habits, f); }, {"habit-" + kRun, "habit-" + kRead}},
        {"habits",
         "hab",
         [&](const QString& f) { return habitCommands(habits, f); },
         {"habit-" + kRun, "habit-" + kRead}},
        {"habits",
         "habits",
         [&](const QString& f) { return habitCommands(habits, f); },
         {"habit-" + kRun, "habit-" + kRead}},
        {"habits", "book", [&](const QString& f) { return habitCommands(habits, f); }, {"habit-" + kRead}},
        {"habits", "swim", [&](const QString& f) { return habitCommands(habits, f); }, {}},
        {"mood",
         "mo",
         [&](const QString& f) { return moodCommands(moods, {}, f); },
         {"mood-" + kCalm, "mood-" + kTired}},
        {"mood",
         "moods",
         [&](const QString& f) { return moodCommands(moods, {}, f); },
         {"mood-" + kCalm, "mood-" + kTired}},
        {"mood", "ti", [&](const QString& f) { return moodCommands(moods, {}, f); }, {"mood-" + kTired}},
        // "moody" is no form of the widget's word, so it filters (and nothing holds it).
        {"mood", "moody", [&](const QString& f) { return moodCommands(moods, {}, f); }, {}},
    };
    // The start of a widget's own word asks for all its rows: "hab" gives both habits though
    // neither name holds it. Otherwise the text must be found in a row, so "pu" leaves Push and
    // Pull, and "ti" leaves Tired. All cases share this line, so the label tells which one failed.
    for (const auto& c : cases)
        EXPECT_EQ(idsOf(c.rows(QString::fromLatin1(c.filter))), c.ids) << c.provider << " / " << c.filter;
}

TEST(ActivityCommands, RowsCarryTheirTitlesKeywordsAndIcons)
{
    const auto favourite = appLauncherCommands({{QStringLiteral("F1"), QStringLiteral("Text Editor"), {}}}, {});
    // An assertion that stops the test, because favourite[0] below would be out of range on an
    // empty list.
    ASSERT_EQ(favourite.size(), 1);
    EXPECT_EQ(favourite[0].title, QStringLiteral("Launch Text Editor"));
    // The name is one keyword in lower case, not split at its space, while the title keeps its
    // capitals.
    EXPECT_EQ(favourite[0].keywords, (QStringList{"launch", "app", "text editor"}));
    EXPECT_EQ(favourite[0].icon, QStringLiteral("play.circle.fill"));

    // The toggle, next and previous operations stay empty here; the rows are built without them.
    MusicCommandOps ops;
    ops.isPlaying = [] { return true; };
    const auto music = musicCommands(ops, {});
    EXPECT_EQ(titlesOf(music), (QStringList{"Pause", "Next Track", "Previous Track"}));
    EXPECT_EQ(music[0].icon, QStringLiteral("pause.fill"));
    EXPECT_EQ(music[0].keywords, (QStringList{"music", "play", "pause"}));
    EXPECT_EQ(music[2].keywords, (QStringList{"music", "previous", "back"}));
    // The play state is read when rows are built, so the builder must be called again after this
    // change. Only title and icon follow the state; the id is music-play in both, as the filter
    // cases show.
    ops.isPlaying = [] { return false; };
    EXPECT_EQ(musicCommands(ops, {})[0].title, QStringLiteral("Play"));
    EXPECT_EQ(musicCommands(ops, {})[0].icon, QStringLiteral("play.fill"));

    // Default-constructed operations still give all four git rows.
    const auto git = gitCommands({}, {});
    EXPECT_EQ(titlesOf(git), (QStringList{"Stage All", "Push", "Pull", "Open repo"}));
    EXPECT_EQ(git[3].keywords, (QStringList{"git", "open repo"}));
    EXPECT_EQ(git[1].icon, QStringLiteral("arrow.up.circle.fill"));

    // The flag after the name marks a habit as done, which changes both its title and its icon:
    // Run gets the tick and the filled circle, Read stays plain.
    const auto habits =
        habitCommands({{kRun, QStringLiteral("Run"), true, {}}, {kRead, QStringLiteral("Read"), false, {}}}, {});
    EXPECT_EQ(titlesOf(habits), (QStringList{QStringLiteral("\u2713 Run"), "Read"}));
    EXPECT_EQ(habits[0].icon, QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(habits[1].icon, QStringLiteral("circle"));
    EXPECT_EQ(habits[1].keywords, (QStringList{"habit", "habits", "mark", "complete", "read"}));

    // The second argument is the id of the chosen mood. Here it is kTired, so only the second row
    // gets the tick; the filter cases pass an empty id.
    const auto moods =
        moodCommands({{kCalm, QStringLiteral("Calm"), {}}, {kTired, QStringLiteral("Tired"), {}}}, kTired, {});
    EXPECT_EQ(titlesOf(moods), (QStringList{"Calm", QStringLiteral("\u2713 Tired")}));
    EXPECT_EQ(moods[0].keywords, (QStringList{"mood", "moods", "select", "calm"}));
    EXPECT_EQ(moods[0].icon, QStringLiteral("face.smiling"));
    // A done mark is no part of the name the filter reads.
    EXPECT_EQ(idsOf(moodCommands({{kTired, QStringLiteral("Tired"), {}}}, kTired, QStringLiteral("\u2713"))),
              QStringList{});
}

// Runs each row once and compares a single log, so a swapped, lost or doubled callback shows up as
// a changed sequence.
TEST(ActivityCommands, EachRowCallsItsOwnOperation)
{
    QStringList calls;
    const auto record = [&](const QString& call) { return [&calls, call] { calls.append(call); }; };
    // The first member, isPlaying, is empty here, so the builder has to cope without it.
    const auto music = musicCommands({{}, record("toggle"), record("next"), record("previous")}, {});
    const auto git = gitCommands({record("stage"), record("push"), record("pull"), record("open")}, {});
    const auto habits =
        habitCommands({{kRun, "Run", false, record("run")}, {kRead, "Read", false, record("read")}}, {});
    const auto moods = moodCommands({{kCalm, "Calm", record("calm")}, {kTired, "Tired", record("tired")}}, {}, {});
    const auto apps = appLauncherCommands({{"F1", "Files", record("files")}, {"F2", "Firefox", {}}}, {});
    // The order of this list fixes the order of the expected log below.
    for (const auto* rows : {&music, &git, &habits, &moods, &apps}) {
        for (const QuickCommand& row : *rows)
            row.action(); // a missing operation does nothing
    }
    // Thirteen rows leave twelve entries: 3 from music, 4 from git, 2 from habits, 2 from moods
    // and 1 from the favourites, where Firefox has no callback.
    EXPECT_EQ(calls, (QStringList{"toggle", "next", "previous", "stage", "push", "pull", "open", "run", "read", "calm",
                                  "tired", "files"}));
}

} // namespace
