#include "widgets/media/MediaWidgets.h"

#include "settings/WidgetRegistrar.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/media/MirrorCameraSession.h"
#include "widgets/media/MirrorViews.h"
#include "widgets/media/MusicController.h"
#include "widgets/media/MusicViews.h"
#include "widgets/media/VideoBrowserController.h"
#include "widgets/media/VideoMenuBarView.h"
#include "widgets/media/VideoWidgetView.h"
#include "widgets/media/VoiceMemoManager.h"
#include "widgets/media/VoiceMemoViews.h"

namespace tessarine::widgets::media {

void registerMediaWidgets(settings::WidgetRegistrar& registrar)
{
    promoteAacEncoder();
    // The shared models are created by the first view that needs them, not here.
    settings::WidgetViewMakers music;
    music.makeView = [](QWidget* parent) -> QWidget* {
        return new MusicWidgetView(MusicController::shared(), settings::WidgetSettingsStore::shared(), parent);
    };
    music.makeMenuBarView = [](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new MusicMenuBarView(MusicController::shared(), settings::WidgetSettingsStore::shared(),
                                    context.configureMenuBarPreview, parent);
    };
    registrar.addViews(QStringLiteral("music"), std::move(music));
    registerVideoWidgets(registrar);
    registerMirrorWidgets(registrar);
    registerVoiceMemoWidgets(registrar);
}

void registerVideoWidgets(settings::WidgetRegistrar& registrar)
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

void registerMirrorWidgets(settings::WidgetRegistrar& registrar)
{
    settings::WidgetViewMakers mirror;
    mirror.makeView = [](QWidget* parent) -> QWidget* {
        return new MirrorWidgetView(settings::WidgetSettingsStore::shared(), parent);
    };
    mirror.makeMenuBarView = [](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new MirrorMenuBarView(MirrorCameraSession::shared(), settings::WidgetSettingsStore::shared(),
                                     context.configureMenuBarPreview, parent);
    };
    registrar.addViews(QStringLiteral("mirror"), std::move(mirror));
    registrar.addSettingsPage(QStringLiteral("mirror"), [](settings::WidgetPageServices services, QWidget* parent) -> QWidget* {
        return new MirrorWidgetView(services.store, parent);
    });
}

void registerVoiceMemoWidgets(settings::WidgetRegistrar& registrar)
{
    settings::WidgetViewMakers memos;
    memos.makeView = [](QWidget* parent) -> QWidget* {
        return new VoiceMemoWidgetView(VoiceMemoManager::shared(), settings::WidgetSettingsStore::shared(), parent);
    };
    memos.makeMenuBarView = [](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new VoiceMemoMenuBarView(VoiceMemoManager::shared(), settings::WidgetSettingsStore::shared(),
                                        context.configureMenuBarPreview, parent);
    };
    registrar.addViews(QStringLiteral("voicememo"), std::move(memos));
    registrar.addSettingsPage(QStringLiteral("voicememo"),
                              [](settings::WidgetPageServices services, QWidget* parent) -> QWidget* {
                                  return new VoiceMemoSettingsView(services.store, VoiceMemoManager::shared(), parent);
                              });
}

} // namespace tessarine::widgets::media
