#include "widgets/media/MediaWidgets.h"

#include "settings/WidgetRegistrar.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/media/VideoBrowserController.h"
#include "widgets/media/VideoMenuBarView.h"
#include "widgets/media/VideoWidgetView.h"

namespace tessarine::widgets::media {

void registerMediaWidgets(settings::WidgetRegistrar& registrar)
{
    settings::WidgetViewMakers video;
    video.makeView = [](QWidget* parent) -> QWidget* {
        return new VideoWidgetView(VideoBrowserController::shared(), settings::WidgetSettingsStore::shared(), parent);
    };
    video.makeMenuBarView = [](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new VideoMenuBarView(VideoBrowserController::shared(), settings::WidgetSettingsStore::shared(),
                                    context.configureMenuBarPreview, parent);
    };
    registrar.addViews(QStringLiteral("video"), std::move(video));

    auto& hooks = registrar.hooks();
    hooks.videoIsPlaying = [] { return VideoBrowserController::shared().isPlaying(); };
    hooks.videoHasPageTitle = [] { return VideoBrowserController::shared().pageTitle().has_value(); };
    hooks.videoUpdateMusicDucking = [](bool isPlaying) { VideoBrowserController::shared().updateMusicDucking(isPlaying); };
    hooks.videoRefresh = [] { VideoBrowserController::shared().refresh(); };
}

} // namespace tessarine::widgets::media
