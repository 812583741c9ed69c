/*
 * Turns the launcher, music, git, habit and mood managers into palette command providers,
 * functions that take a filter and return rows. A provider and the actions in its rows hold the
 * manager by reference, so the manager has to outlive both. addActivityProviders registers the
 * providers under widget ids behind a wrapper that builds them on first use. watchActivitySources
 * ties music, habit and mood signals to the catalogue's invalidate, so that rows built from older
 * state are replaced.
 */
#include "app/PaletteActivityProviders.h"

#include "palette/ActivityCommandProviders.h"
#include "widgets/git/GitManager.h"
#include "widgets/launcher/AppLauncherManager.h"
#include "widgets/media/MusicController.h"
#include "widgets/trackers/HabitManager.h"
#include "widgets/trackers/MoodManager.h"

#include <functional>
#include <memory>

namespace tessarine::app {

namespace {

QString upperUuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

palette::CommandProvider appLauncherProvider(widgets::launcher::AppLauncherManager& launcher)
{
    return [&launcher](const QString& filter) {
        QList<palette::FavouriteCommandItem> favourites;
        // The action captures its own copy of the app, because the loop variable is gone by the
        // time a row is picked.
        for (const widgets::launcher::FavouriteApp& app : launcher.currentApps()) {
            // The entry's own name: a desktop file's name is an id ("org.gnome.Nautilus"), not what
            // the user calls the application.
            favourites.append({app.idString(), launcher.displayName(app), [&launcher, app] { launcher.launchApp(app); }});
        }
        return palette::appLauncherCommands(favourites, filter);
    };
}

palette::CommandProvider musicProvider(widgets::media::MusicController& music)
{
    // The flag lives on the heap because a provider can be copied: the copies share one flag, so
    // the single poll holds for all of them together. A bool captured by value could not be
    // changed in this lambda either.
    auto polled = std::make_shared<bool>(false);
    return [&music, polled](const QString& filter) {
        // The flag is set before polling, so a rebuild set off by the poll itself would not poll a
        // second time.
        if (!*polled) {
            *polled = true;
            if (!music.isPolling())
                music.pollPlayersOnce();
        }
        // The playing state is handed over as a callable, not as a value read here.
        return palette::musicCommands({[&music] { return music.isPlaying(); }, [&music] { music.togglePlayPause(); },
                                       [&music] { music.nextTrack(); }, [&music] { music.previousTrack(); }},
                                      filter);
    };
}

palette::CommandProvider gitProvider(widgets::git::GitManager& git)
{
    return [&git](const QString& filter) {
        return palette::gitCommands(
            {[&git] { git.stageAll(); }, [&git] { git.push(); }, [&git] { git.pull(); }, [&git] { git.openRepo(); }},
            filter);
    };
}

palette::CommandProvider habitProvider(widgets::trackers::HabitManager& habits)
{
    return [&habits](const QString& filter) {
        QList<palette::HabitCommandItem> items;
        for (const widgets::trackers::Habit& habit : habits.habits()) {
            // The done state is a snapshot from when the row is built, while picking the row goes
            // through the manager with the habit as copied here.
            items.append({upperUuidText(habit.id), habit.name, habits.isCompletedToday(habit),
                          [&habits, habit] { habits.toggleHabitToday(habit); }});
        }
        return palette::habitCommands(items, filter);
    };
}

palette::CommandProvider moodProvider(widgets::trackers::MoodManager& moods)
{
    return [&moods](const QString& filter) {
        QList<palette::MoodCommandItem> items;
        for (const widgets::trackers::Mood& mood : moods.activeMoods())
            items.append({upperUuidText(mood.id), mood.name, [&moods, mood] { moods.selectMood(mood); }});
        const auto today = moods.todaysMood();
        // With no mood for today an empty id is passed, which can equal no row's id, since
        // upperUuidText gives 36 characters.
        return palette::moodCommands(items, today ? upperUuidText(today->id) : QString(), filter);
    };
}

void addActivityProviders(QHash<QString, palette::CommandProvider>& providers)
{
    // A manager is reached the first time the query names its widget: the launcher's and git's run
    // timers of their own, and opening the palette should start nothing.
    const auto lazily = [](std::function<palette::CommandProvider()> make) -> palette::CommandProvider {
        // Copies of the wrapper share this slot, so make runs once for all of them. For music that
        // matters twice over, as a second provider would bring a fresh flag and poll again.
        auto made = std::make_shared<palette::CommandProvider>();
        return [made, make = std::move(make)](const QString& filter) {
            // The slot starts as an empty function, which tests false until the first query fills
            // it.
            if (!*made)
                *made = make();
            return (*made)(filter);
        };
    };
    providers.insert(QStringLiteral("applauncher"),
                     lazily([] { return appLauncherProvider(widgets::launcher::AppLauncherManager::shared()); }));
    providers.insert(QStringLiteral("music"),
                     lazily([] { return musicProvider(widgets::media::MusicController::shared()); }));
    providers.insert(QStringLiteral("git"), lazily([] { return gitProvider(widgets::git::GitManager::shared()); }));
    providers.insert(QStringLiteral("habits"),
                     lazily([] { return habitProvider(widgets::trackers::HabitManager::shared()); }));
    providers.insert(QStringLiteral("mood"), lazily([] { return moodProvider(widgets::trackers::MoodManager::shared()); }));
}

void watchActivitySources(palette::QuickCommandCatalogue& catalogue, widgets::media::MusicController& music,
                          widgets::trackers::HabitManager& habits, widgets::trackers::MoodManager& moods)
{
    using palette::QuickCommandCatalogue;
    QObject::connect(&music, &widgets::media::MusicController::isPlayingChanged, &catalogue,
                     &QuickCommandCatalogue::invalidate);
    QObject::connect(&habits, &widgets::trackers::HabitManager::habitsChanged, &catalogue,
                     &QuickCommandCatalogue::invalidate);
    // Habit rows carry both the name and today's done state, so they depend on two signals: one
    // for the habits, one for their completions.
    QObject::connect(&habits, &widgets::trackers::HabitManager::completionsChanged, &catalogue,
                     &QuickCommandCatalogue::invalidate);
    QObject::connect(&moods, &widgets::trackers::MoodManager::moodsChanged, &catalogue,
                     &QuickCommandCatalogue::invalidate);
    QObject::connect(&moods, &widgets::trackers::MoodManager::moodEntriesChanged, &catalogue,
                     &QuickCommandCatalogue::invalidate);
}

void watchActivitySources(palette::QuickCommandCatalogue& catalogue)
{
    // The three shared managers are reached as soon as this is called, without the lazy wrapper
    // the providers have.
    watchActivitySources(catalogue, widgets::media::MusicController::shared(),
                         widgets::trackers::HabitManager::shared(), widgets::trackers::MoodManager::shared());
}

} // namespace tessarine::app
