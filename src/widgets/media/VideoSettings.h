#pragma once

#include "settings/SettingDeclaration.h"

#include "platform/defaults/UserDefaults.h"

#include <algorithm>

// The video remote's own settings. Autohide, the thumbnail and the seek and play buttons size the strip
// item, which the strip's layout and the configure window's preview read too: those stay in the
// shared store.
namespace tessarine::widgets::media::videoSettings {

inline const settings::DeclaredSetting<bool> showLivePreviewWhenAvailable{"videoShowLivePreviewWhenAvailable",
                                                                          "video.showLivePreviewWhenAvailable", true};
inline const settings::DeclaredSetting<bool> showTitle{"videoShowTitle", "video.showTitle", false};
inline const settings::DeclaredSetting<bool> hideSkipNextEpisodeButton{"videoHideSkipNextEpisodeButton",
                                                                       "video.hideSkipNextEpisodeButton", false};
inline const settings::DeclaredSetting<qint64> seekSeconds{
    "videoSeekSeconds", "video.seekSeconds", 10, settings::SettingRange{5, 60}, settings::SettingRange{5, 60}};
inline const settings::DeclaredSetting<bool> musicDuckingEnabled{"videoMusicDuckingEnabled",
                                                                 "video.musicDuckingEnabled", false};

// The music player's volume (0...100) while a browser video plays. Before it, the preferences kept how
// far the music is turned down, in points of 5...90, under "video.musicDuckPoints"; that still reads
// when the new key is absent.
inline QVariant loadMusicDuckingVolume(const platform::UserDefaults& defaults,
                                       const settings::SettingDeclaration& declaration)
{
    if (const std::optional<qint64> volume = settings::storedInteger(defaults.object(declaration.key)))
        return QVariant(settings::clampToRange(*volume, *declaration.loadRange));
    if (const std::optional<qint64> points =
            settings::storedInteger(defaults.object(QStringLiteral("video.musicDuckPoints"))))
        return QVariant(qint64(100) - std::min<qint64>(std::max<qint64>(*points, 5), 90));
    return declaration.defaultValue;
}

inline const settings::DeclaredSetting<qint64> musicDuckingVolume{
    "videoMusicDuckingVolume",      "video.musicDuckingVolume",     25,
    settings::SettingRange{0, 100}, settings::SettingRange{0, 100}, loadMusicDuckingVolume};

} // namespace tessarine::widgets::media::videoSettings
