/*
 * Connects the palette to the music controller through two callbacks: one builds the playback rows
 * for a filter, the other reports when they need building again. The rows keep a reference to the
 * controller, so it must outlive them.
 */
#include "widgets/media/MusicPaletteRows.h"

#include "settings/PaletteRowBuilders.h"
#include "settings/WidgetRegistrar.h"
#include "widgets/media/MusicController.h"

#include <memory>

namespace tessarine::widgets::media {

settings::CommandProvider musicProvider(MusicController& music)
{
    // Shared, so copies of the returned function still poll once between them.
    auto polled = std::make_shared<bool>(false);
    return [&music, polled](const QString& filter) {
        if (!*polled) {
            *polled = true;
            // The flag is already set here, so a loop that stops later causes no poll.
            if (!music.isPolling())
                music.pollPlayersOnce();
        }
        return settings::musicCommands({[&music] { return music.isPlaying(); }, [&music] { music.togglePlayPause(); },
                                        [&music] { music.nextTrack(); }, [&music] { music.previousTrack(); }},
                                       filter);
    };
}

void watchMusicRows(MusicController& music, QObject* context, std::function<void()> changed)
{
    QObject::connect(&music, &MusicController::isPlayingChanged, context, std::move(changed));
}

void addMusicPaletteRows(settings::WidgetRegistrar& registrar)
{
    registrar.addPaletteRows(
        QStringLiteral("music"),
        [](const QString& filter) {
            // Static, so the polled flag survives from one build to the next.
            static const settings::CommandProvider provider = musicProvider(MusicController::shared());
            return provider(filter);
        },
        [](QObject* context, std::function<void()> changed) {
            watchMusicRows(MusicController::shared(), context, std::move(changed));
        });
}

} // namespace tessarine::widgets::media
