#pragma once

#include <memory>

namespace tessarine::settings {
class WidgetRegistrar;
struct WidgetServices;
} // namespace tessarine::settings

namespace tessarine::widgets::media {

class MediaModule;

// What the media widgets offer the program at start: the music, video, mirror and voice memo views
// and pages, and the video remote's hooks, which the configure window's strip preview calls; all
// working with one module of the folder made over `services`.
void registerMediaWidgets(settings::WidgetRegistrar& registrar, const settings::WidgetServices& services);
// The same over a module the caller made (the program's own, whose voice memos it keeps).
void registerMediaWidgets(settings::WidgetRegistrar& registrar, std::shared_ptr<MediaModule> module);
// Over the program's module.
void registerMediaWidgets(settings::WidgetRegistrar& registrar);

} // namespace tessarine::widgets::media
