#pragma once

namespace tessarine::settings {
class WidgetRegistrar;
}

namespace tessarine::widgets::media {

// What the media widgets offer the program at start: the music, mirror and voice memo views and pages,
// and the video remote's hooks, which the configure window's video page and strip preview call.
void registerMediaWidgets(settings::WidgetRegistrar& registrar);
void registerVideoWidgets(settings::WidgetRegistrar& registrar);
void registerMirrorWidgets(settings::WidgetRegistrar& registrar);
void registerVoiceMemoWidgets(settings::WidgetRegistrar& registrar);

} // namespace tessarine::widgets::media
