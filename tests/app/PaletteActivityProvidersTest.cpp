// The palette rows of the app launcher, git, music, habits and mood widgets over real managers: typed
// queries reach the rows through the catalogue's routing, and a picked row acts on the manager (a fake
// MPRIS player on this test's private session bus, a throw-away git repository, a fake workspace).

#include "widgets/media/FakeMprisPlayer.h"
#include "palette/QuickCommandCatalogue.h"
#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/mpris/MprisPlayers.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "settings/FocusGroupManager.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/EntryCache.h"
#include "support/ApplicationFiles.h"
#include "support/FakeTimerQueue.h"
#include "support/FakeWorkspace.h"
#include "support/GitRepo.h"
#include "support/QtPrinters.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"
#include "widgets/git/GitManager.h"
#include "widgets/git/GitPaletteRows.h"
#include "widgets/git/GitSettings.h"
#include "widgets/launcher/AppLauncherManager.h"
#include "widgets/launcher/LauncherPaletteRows.h"
#include "widgets/media/MusicController.h"
#include "widgets/media/MusicPaletteRows.h"
#include "widgets/trackers/HabitManager.h"
#include "widgets/trackers/MoodManager.h"
#include "widgets/trackers/TrackersPaletteRows.h"

#include <QDBusConnection>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace tessarine;
using tessarine::testing::waitUntil;

namespace {

// The ids are fixed so that the tests can spell out row ids. They are lower case here, while the
// rows' ids carry the same digits in upper case.
const QUuid kRun = QUuid::fromString(QStringLiteral("11111111-aaaa-4aaa-8aaa-aaaaaaaaaaaa"));
const QUuid kRead = QUuid::fromString(QStringLiteral("22222222-bbbb-4bbb-8bbb-bbbbbbbbbbbb"));
const QUuid kCalm = QUuid::fromString(QStringLiteral("33333333-cccc-4ccc-8ccc-cccccccccccc"));
const QUuid kTired = QUuid::fromString(QStringLiteral("44444444-dddd-4ddd-8ddd-dddddddddddd"));

// Isolated managers over in-memory preferences and a fake clock, and a catalogue whose widget rows
// come from the providers under test.
class PaletteActivityTest : public ::testing::Test, protected tessarine::testing::ApplicationFiles {
protected:
    // The initialiser list builds what the other members lean on. The two tracker managers wait
    // for the body, because their preferences have to be written first.
    PaletteActivityTest()
        : ApplicationFiles(QStringLiteral("share/Tessarine/CustomAppIcons"))
        , defaults(platform::UserDefaults::inMemory())
        , store(*defaults, center, secrets)
        , focusGroups(*defaults, center)
    {
        // Habits and moods are stored before their managers are made, so the managers start with
        // two of each, in this order, and the row tests rely on that order.
        defaults->setData(
            widgets::trackers::HabitManager::habitsKey,
            widgets::trackers::encodeHabits({{kRun, QStringLiteral("Run"), QStringLiteral("circle")},
                                             {kRead, QStringLiteral("Read a book"), QStringLiteral("circle")}}));
        defaults->setData(
            widgets::trackers::MoodManager::moodsKey,
            widgets::trackers::encodeMoods({{kCalm, QStringLiteral("Calm"), QStringLiteral("face.smiling"), {}},
                                            {kTired, QStringLiteral("Tired"), QStringLiteral("face.smiling"), {}}}));
        habits = std::make_unique<widgets::trackers::HabitManager>(*defaults, store, clock, queue.scheduler());
        moods = std::make_unique<widgets::trackers::MoodManager>(*defaults, clock, home.file(QStringLiteral("moods")));
        workspace.applicationDirs = {appsDir};
    }

    // A catalogue that routes the five widgets to providers over these managers.
    palette::QuickCommandCatalogue& catalogue()
    {
        // Built on the first call, not in the constructor, because the launcher and git managers
        // exist only in the tests that make them. Such a test must set its manager before it first
        // asks for the catalogue: a null one gets no provider, and the catalogue is not built
        // again later.
        if (!m_catalogue) {
            palette::PaletteServices services;
            services.widgetProviders.insert(QStringLiteral("habits"), widgets::trackers::habitProvider(*habits));
            services.widgetProviders.insert(QStringLiteral("mood"), widgets::trackers::moodProvider(*moods));
            services.widgetProviders.insert(QStringLiteral("music"), widgets::media::musicProvider(music));
            if (launcher)
                services.widgetProviders.insert(QStringLiteral("applauncher"),
                                                widgets::launcher::appLauncherProvider(*launcher));
            if (git)
                services.widgetProviders.insert(QStringLiteral("git"), widgets::git::gitProvider(*git));
            m_catalogue = std::make_unique<palette::QuickCommandCatalogue>(std::move(services));
        }
        return *m_catalogue;
    }

    // The rows of a typed query whose id starts with `prefix` (the widget's own rows, without the
    // visibility rows after them).
    QList<palette::QuickCommand> rowsFor(const QString& query, const QString& prefix)
    {
        // Goes through setQuery() and filteredCommands() as typed text would, so the routing from
        // the widget's name to its provider is tested along with the provider itself.
        catalogue().setQuery(query);
        QList<palette::QuickCommand> rows;
        for (const palette::QuickCommand& row : catalogue().filteredCommands()) {
            if (row.id.startsWith(prefix))
                rows.append(row);
        }
        return rows;
    }
    static QStringList titles(const QList<palette::QuickCommand>& rows)
    {
        QStringList list;
        for (const auto& row : rows)
            list.append(row.title);
        return list;
    }
    // Runs the row with this id among the query's rows.
    ::testing::AssertionResult pick(const QString& query, const QString& id)
    {
        // Sets the query itself, so a pick does not depend on what an earlier call had typed. The
        // id must be among the rows of that query; otherwise the failure names both.
        catalogue().setQuery(query);
        for (const palette::QuickCommand& row : catalogue().filteredCommands()) {
            if (row.id == id) {
                row.action();
                // Leaves the loop as soon as the action has run, so it never goes on over rows
                // that the action may have made stale.
                return ::testing::AssertionSuccess();
            }
        }
        return ::testing::AssertionFailure() << "no row " << id.toStdString() << " for " << query.toStdString();
    }

    // The order of the members matters from here on: the preferences, the centre and the secrets
    // come before the store built on them, the clock before the timer queue, and the players
    // before the music controller.
    std::unique_ptr<platform::UserDefaults> defaults;
    platform::NotificationCenter center;
    platform::InMemorySecretStore secrets;
    // Time stands still at ten in the morning, so "today" cannot change in the middle of a test,
    // whatever the real date.
    platform::FakeClock clock{QDateTime(QDate(2026, 3, 5), QTime(10, 0))};
    tessarine::testing::FakeTimerQueue queue{clock};
    settings::WidgetSettingsStore store;
    settings::FocusGroupManager focusGroups;
    tessarine::testing::FakeWorkspace workspace;
    platform::MprisPlayers players{[] { return QDBusConnection::sessionBus(); }, tessarine::testing::kEventBoundMs};
    // Takes the program's own timer scheduling, not the fake queue that the habit manager gets, so
    // the music test waits for real events instead of moving the clock.
    widgets::media::MusicController music{&players, nullptr, platform::scheduleOnTimer};
    std::unique_ptr<widgets::trackers::HabitManager> habits;
    std::unique_ptr<widgets::trackers::MoodManager> moods;
    // This and the git manager stay null until a test makes them, and catalogue() checks for that.
    std::unique_ptr<widgets::launcher::AppLauncherManager> launcher;
    std::unique_ptr<widgets::git::GitManager> git;

private:
    // Declared last and so destroyed first: its providers were made over the managers above and
    // must not outlive them.
    std::unique_ptr<palette::QuickCommandCatalogue> m_catalogue;
};

TEST_F(PaletteActivityTest, AHabitPickedFromThePaletteTogglesTodayAndIsMarkedNextTime)
{
    // The id is that of kRun in upper case behind the widget's prefix.
    const QString run = QStringLiteral("habit-11111111-AAAA-4AAA-8AAA-AAAAAAAAAAAA");
    // The widget's name alone lists both habits; a word after it narrows them, so "book" leaves
    // "Read a book" and drops "Run".
    EXPECT_EQ(titles(rowsFor(QStringLiteral("habits"), QStringLiteral("habit-"))), (QStringList{"Run", "Read a book"}));
    EXPECT_EQ(titles(rowsFor(QStringLiteral("habit book"), QStringLiteral("habit-"))), QStringList{"Read a book"});

    ASSERT_TRUE(pick(QStringLiteral("habit run"), run));
    // A copy, so it stays usable for the second check after the manager's list has changed.
    const widgets::trackers::Habit runHabit = habits->habits().first();
    EXPECT_TRUE(habits->isCompletedToday(runHabit));
    const auto rows = rowsFor(QStringLiteral("habits"), QStringLiteral("habit-"));
    // The tick goes into the title alone. The id stays the same, which is why the second pick
    // below can find the row by it.
    EXPECT_EQ(titles(rows), (QStringList{QStringLiteral("\u2713 Run"), "Read a book"}));
    EXPECT_EQ(rows[0].id, run);

    // The same row toggles: the first pick completed today's habit and this one takes it back.
    ASSERT_TRUE(pick(QStringLiteral("habits"), run));
    EXPECT_FALSE(habits->isCompletedToday(runHabit));
}

TEST_F(PaletteActivityTest, AMoodPickedFromThePaletteIsLoggedAndMarkedAsTodays)
{
    // Part of the widget's name is enough to reach it: "mo" already lists both moods. In the next
    // query "ti" is the filter, found in "Tired" and not in "Calm".
    EXPECT_EQ(titles(rowsFor(QStringLiteral("mo"), QStringLiteral("mood-"))), (QStringList{"Calm", "Tired"}));
    EXPECT_EQ(titles(rowsFor(QStringLiteral("mood ti"), QStringLiteral("mood-"))), QStringList{"Tired"});

    ASSERT_TRUE(pick(QStringLiteral("mood tired"), QStringLiteral("mood-44444444-DDDD-4DDD-8DDD-DDDDDDDDDDDD")));
    // One pick makes one entry, and the index below needs it to be there.
    ASSERT_EQ(moods->moodEntries().size(), 1);
    EXPECT_EQ(moods->moodEntries()[0].moodId, kTired);
    ASSERT_TRUE(moods->todaysMood().has_value());
    EXPECT_EQ(moods->todaysMood()->id, kTired);
    // The logged mood gets the tick and keeps its place; the moods are not reordered around it.
    EXPECT_EQ(titles(rowsFor(QStringLiteral("moods"), QStringLiteral("mood-"))),
              (QStringList{"Calm", QStringLiteral("\u2713 Tired")}));
}

TEST_F(PaletteActivityTest, MusicRowsFindThePausedPlayerAndPlayPauseReachesIt)
{
    // The player has to be on the bus, with its state set, before the first music query, since
    // that query starts the one poll this test gets.
    tessarine::testing::FakeMprisPlayer player(QStringLiteral("vlc"));
    ASSERT_TRUE(player.isRegistered());
    player.playbackStatus = QStringLiteral("Paused");
    player.title = QStringLiteral("So What");
    player.artists = {QStringLiteral("Miles Davis")};

    // No poll loop runs (the music widget is not on the strip): building the rows polls once.
    QSignalSpy polled(&music, &widgets::media::MusicController::pollFinished);
    // The rows come back before the poll has finished, so the first title is "Play" without an
    // answer from the player. The wait below starts after that and still catches the signal.
    EXPECT_EQ(titles(rowsFor(QStringLiteral("music"), QStringLiteral("music-"))),
              (QStringList{"Play", "Next Track", "Previous Track"}));
    ASSERT_TRUE(polled.wait(tessarine::testing::kEventBoundMs));
    // The fake player is reported under this enumerator, whatever the name it registered with.
    ASSERT_EQ(music.activePlaybackTarget(), widgets::media::MusicWidgetPlaybackTarget::appleMusic);
    // Later queries in the same palette do not poll again.
    rowsFor(QStringLiteral("music n"), QStringLiteral("music-"));
    // Two queries have been typed by now, and the count is still one.
    EXPECT_EQ(music.pollRounds(), 1);

    ASSERT_TRUE(pick(QStringLiteral("music play"), QStringLiteral("music-play")));
    // The controller counts itself as playing at once, while the fake player still says "Paused".
    // The call travels over the bus, so its arrival is waited for separately.
    EXPECT_TRUE(music.isPlaying());
    ASSERT_TRUE(waitUntil([&] { return player.methodsReceived.contains(QStringLiteral("PlayPause")); }));
    // Set by hand so that the player agrees with the controller, should its state be read again.
    player.playbackStatus = QStringLiteral("Playing");
    EXPECT_EQ(titles(rowsFor(QStringLiteral("music"), QStringLiteral("music-"))),
              (QStringList{"Pause", "Next Track", "Previous Track"}));
    // Once music plays, the first row is "Pause" and "play" finds nothing: neither that row nor
    // the two track rows answer to it.
    EXPECT_TRUE(rowsFor(QStringLiteral("music play"), QStringLiteral("music-")).isEmpty());

    // The word after "music" may be cut short, as with "prev" below. Each call is awaited before
    // the next pick, so a missing one is blamed on the right row.
    ASSERT_TRUE(pick(QStringLiteral("music next"), QStringLiteral("music-next")));
    ASSERT_TRUE(waitUntil([&] { return player.methodsReceived.contains(QStringLiteral("Next")); }));
    ASSERT_TRUE(pick(QStringLiteral("music prev"), QStringLiteral("music-prev")));
    ASSERT_TRUE(waitUntil([&] { return player.methodsReceived.contains(QStringLiteral("Previous")); }));
}

TEST_F(PaletteActivityTest, AnOpenPaletteRecomputesItsRowsWhenThePlayerOrAHabitChanges)
{
    // The three watchers share this callback. It makes the catalogue drop its computed rows, which
    // are worked out again when they are next asked for.
    const auto invalidate = [this] { catalogue().invalidate(); };
    widgets::media::watchMusicRows(music, &catalogue(), invalidate);
    widgets::trackers::watchHabitRows(*habits, &catalogue(), invalidate);
    widgets::trackers::watchMoodRows(*moods, &catalogue(), invalidate);
    catalogue().setQuery(QStringLiteral("music"));
    // Fills the rows before the count is taken, so the later difference holds just the work caused
    // by the changes.
    catalogue().filteredCommands();
    const int computed = catalogue().computeCount();
    QSignalSpy changed(&catalogue(), &palette::QuickCommandCatalogue::commandsChanged);

    music.setIsPlaying(true);
    // The first recomputation: the player's change made the rows stale, and reading them brings
    // the new title.
    EXPECT_EQ(catalogue().filteredCommands().first().title, QStringLiteral("Pause"));
    habits->toggleHabitToday(habits->habits().first());
    // The habit and the mood change one after the other with no read between them, so the single
    // read that follows covers both.
    moods->selectMood(moods->activeMoods().first());
    catalogue().filteredCommands();
    // Three changes give at least three signals; a manager may announce one change more than once.
    EXPECT_GE(changed.count(), 3);
    // Two, not three: one recomputation for the read after the player's change and one for the
    // read after the other two. Rows are computed on reading, not on each signal.
    EXPECT_EQ(catalogue().computeCount(), computed + 2);
}

TEST_F(PaletteActivityTest, AFavouriteIsFoundByItsEntryNameAndLaunchedThroughTheWorkspace)
{
    // Made before the catalogue is first asked for, since the launcher's provider is added only if
    // the manager exists by then.
    launcher = std::make_unique<widgets::launcher::AppLauncherManager>(*defaults, store, focusGroups, workspace, clock,
                                                                       iconDir);
    const QString editor = app(QStringLiteral("org.example.TextEditor"), "Text Editor");
    const QString files = app(QStringLiteral("org.example.Files"), "Files");
    // A new favourite goes first.
    launcher->addApp(files);
    // Added second and therefore listed first, so the editor is the first of currentApps() below
    // and heads the rows.
    launcher->addApp(editor);
    // Their names are read on a worker.
    ASSERT_TRUE(tessarine::testing::waitUntil([] { return !strip::EntryCache::shared().isBusy(); }));
    // The id is given when the favourite is added, so it is read from the manager and not written
    // out.
    const QString editorId = QStringLiteral("app-") + launcher->currentApps().first().idString();

    const auto rows = rowsFor(QStringLiteral("applauncher"), QStringLiteral("app-"));
    EXPECT_EQ(titles(rows), (QStringList{"Launch Text Editor", "Launch Files"}));
    EXPECT_EQ(rows.first().id, editorId);
    // The filter looks in the entry's name: "edit" is part of "Text Editor" but not of "Files".
    EXPECT_EQ(titles(rowsFor(QStringLiteral("applauncher edit"), QStringLiteral("app-"))),
              QStringList{"Launch Text Editor"});

    ASSERT_TRUE(pick(QStringLiteral("applauncher text"), editorId));
    // The workspace gets the very string app() returned for the entry, not the name shown in the
    // row.
    EXPECT_EQ(workspace.launched, QStringList{editor});
}

TEST_F(PaletteActivityTest, GitRowsStageEverythingAndOpenTheRepository)
{
    // The two guards keep the machine's own git configuration out of the test and stay in force
    // until it ends.
    const tessarine::testing::EnvGuard noSystemConfig("GIT_CONFIG_NOSYSTEM", "1");
    const tessarine::testing::EnvGuard noGlobalConfig("GIT_CONFIG_GLOBAL", "/dev/null");
    tessarine::testing::GitRepo repo;
    ASSERT_TRUE(repo.isValid());
    // One file that git does not track yet, so staging has something to do and the check below has
    // one name to look for.
    repo.writeFile(QStringLiteral("notes.txt"), "first\n");
    // The repository is stored before the manager is made, so the manager has it from the start.
    widgets::git::gitSettings::setSelectedRepoPath(store, repo.path());
    QList<QUrl> opened;
    widgets::git::GitManager::Options options;
    options.gitPath = [] { return std::optional<QString>(QStringLiteral("/usr/bin/git")); };
    // Records the address and reports success, so no file manager opens during the test.
    options.openUrl = [&opened](const QUrl& url) {
        opened.append(url);
        return true;
    };
    // With no polling of its own, the manager does its work here when a row asks for it.
    options.startPolling = false;
    git = std::make_unique<widgets::git::GitManager>(store, options);

    EXPECT_EQ(titles(rowsFor(QStringLiteral("git"), QStringLiteral("git-"))),
              (QStringList{"Stage All", "Push", "Pull", "Open repo"}));
    // "pu" is found in "Push" and "Pull" but in neither of the other two titles.
    EXPECT_EQ(titles(rowsFor(QStringLiteral("git pu"), QStringLiteral("git-"))), (QStringList{"Push", "Pull"}));

    ASSERT_TRUE(pick(QStringLiteral("git stage"), QStringLiteral("git-stage")));
    // Staging goes on after the pick has returned, so the repository itself is asked again and
    // again. The command prints the staged names, one to a line, hence the trim before the
    // comparison.
    EXPECT_TRUE(waitUntil([&] {
        return repo.git({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only")})
                   .standardOutput.trimmed()
               == "notes.txt";
    }));

    ASSERT_TRUE(pick(QStringLiteral("git open"), QStringLiteral("git-open")));
    // The opening is done by the time the pick returns, so nothing is waited for here.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toLocalFile(), repo.path());
}

} // namespace
