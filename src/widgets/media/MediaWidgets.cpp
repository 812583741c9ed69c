#include "widgets/media/MediaWidgets.h"

#include "settings/WidgetRegistrar.h"
#include "widgets/media/VideoBrowserController.h"

namespace tessarine::widgets::media {

void registerMediaWidgets(settings::WidgetRegistrar& registrar)
{
    auto& hooks = registrar.hooks();
    hooks.videoIsPlaying = [] { return VideoBrowserController::shared().isPlaying(); };
    hooks.videoHasPageTitle = [] { return VideoBrowserController::shared().pageTitle().has_value(); };
}

} // namespace tessarine::widgets::media
