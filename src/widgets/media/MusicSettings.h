#pragma once

#include "settings/SettingDeclaration.h"
#include "settings/SettingsColor.h"

// The music item's own settings. Whether it hides when idle is read by the strip's layout too, so it
// stays in the shared store.
namespace tessarine::widgets::media::musicSettings {

inline const settings::DeclaredSetting<bool> showAlbumArt{"musicShowAlbumArt", "music.showAlbumArt", true};
inline const settings::DeclaredSetting<bool> showTitle{"musicShowTitle", "music.showTitle", false};
inline const settings::DeclaredSetting<bool> showVisualizer{"musicShowVisualizer", "music.showVisualizer", true};
// The visualiser's bars, as sRGB components in 0...1.
inline const settings::DeclaredSetting<double> visualizerRed{"musicVisualizerRed", "music.visualizerRed", 1.0};
inline const settings::DeclaredSetting<double> visualizerGreen{"musicVisualizerGreen", "music.visualizerGreen", 1.0};
inline const settings::DeclaredSetting<double> visualizerBlue{"musicVisualizerBlue", "music.visualizerBlue", 1.0};
inline const settings::DeclaredSetting<double> visualizerAlpha{"musicVisualizerAlpha", "music.visualizerAlpha", 0.4};

inline QColor visualizerColor(const settings::WidgetSettingsStore& store)
{
    return settings::colorFromComponents(visualizerRed.get(store), visualizerGreen.get(store),
                                         visualizerBlue.get(store), visualizerAlpha.get(store));
}

// Runs `onChange` after a change of any component of the visualiser's colour.
inline void onVisualizerColorChange(settings::WidgetSettingsStore& store, const QObject* context,
                                    const std::function<void()>& onChange)
{
    for (const auto* component : {&visualizerRed, &visualizerGreen, &visualizerBlue, &visualizerAlpha})
        component->onChange(store, context, onChange);
}

} // namespace tessarine::widgets::media::musicSettings
