/*
 * Registers the four media widgets, giving the registrar functions that build their views and
 * settings pages. Two overloads only choose a module, a new one or the program's, and pass it to
 * the third, which does the work. Models are looked up in the module when a function runs. Views
 * take their store from the module, while pages take theirs from the services handed to them on
 * opening.
 */
#include "widgets/media/MediaWidgets.h"

#include "settings/WidgetRegistrar.h"
#include "widgets/media/MediaModule.h"
// The folder's settings are declared wherever registration is linked in, so the preferences read
// them before any view does.
#include "widgets/media/MirrorSettings.h"
#include "widgets/media/MusicSettings.h"
#include "widgets/media/VideoSettings.h"
#include "widgets/media/VoiceMemoSettings.h"
#include "widgets/media/MirrorCameraSession.h"
#include "widgets/media/MirrorMenuBarView.h"
#include "widgets/media/MirrorWidgetView.h"
#include "widgets/media/MusicMenuBarView.h"
#include "widgets/media/MusicWidgetView.h"
#include "widgets/media/VideoWidgetView.h"
#include "widgets/media/VoiceMemoMenuBarView.h"
#include "widgets/media/VoiceMemoWidgetView.h"
#include "widgets/media/MusicController.h"
#include "widgets/media/MusicSettingsPage.h"
#include "widgets/media/VideoBrowserController.h"
#include "widgets/media/VideoMenuBarView.h"
#include "widgets/media/VideoSettingsPage.h"
#include "widgets/media/VoiceMemoManager.h"
#include "widgets/media/VoiceMemoSettingsPage.h"

namespace tessarine::widgets::media {

void registerMediaWidgets(settings::WidgetRegistrar& registrar, const settings::WidgetServices& services)
{
    // Nothing else keeps this module: the functions registered with it share its ownership, so it
    // and its voice memo manager live as long as they do.
    registerMediaWidgets(registrar, std::make_shared<MediaModule>(services));
}

void registerMediaWidgets(settings::WidgetRegistrar& registrar)
{
    registerMediaWidgets(registrar, MediaModule::program());
}

void registerMediaWidgets(settings::WidgetRegistrar& registrar, std::shared_ptr<MediaModule> module)
{
    // The models are made by the first view that needs them, not here.
    settings::WidgetViewMakers music;
    // The shared pointer is captured by value, because the function runs after this call has
    // returned and its parameter is gone.
    music.makeView = [module](QWidget* parent) -> QWidget* {
        return new MusicWidgetView(module->music(), module->services().store, parent);
    };
    music.makeMenuBarView = [module](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        // The preview flag arrives with the context at each call, so one maker serves both the
        // strip and its preview.
        return new MusicMenuBarView(module->music(), module->services().store, context.configureMenuBarPreview, parent);
    };
    registrar.addViews(QStringLiteral("music"), std::move(music));
    registrar.addSettingsPage(QStringLiteral("music"),
                              [](settings::WidgetPageServices page, QWidget* parent) -> QWidget* {
                                  // Captures no module: this page is built from the store alone.
                                  return new MusicSettingsPage(page.store, parent);
                              });

    settings::WidgetViewMakers video;
    video.makeView = [module](QWidget* parent) -> QWidget* {
        return new VideoWidgetView(module->video(), module->services().store, parent);
    };
    video.makeMenuBarView = [module](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new VideoMenuBarView(module->video(), module->services().store, context.configureMenuBarPreview, parent);
    };
    registrar.addViews(QStringLiteral("video"), std::move(video));
    // Tests only whether a title is present, so a title that is present but empty would count as
    // well.
    registrar.hooks().videoHasPageTitle = [module] { return module->video().pageTitle().has_value(); };
    // The page tells the remote of its changes at once.
    VideoRemoteCalls remote;
    // The video settings page gets these three functions and not the controller itself. Each looks
    // the controller up when called, so filling in `remote` and copying it into the page's maker
    // does not create one.
    remote.isPlaying = [module] { return module->video().isPlaying(); };
    remote.updateMusicDucking = [module](bool isPlaying) { module->video().updateMusicDucking(isPlaying); };
    remote.refresh = [module] { module->video().refresh(); };
    registrar.addSettingsPage(QStringLiteral("video"),
                              [remote](settings::WidgetPageServices page, QWidget* parent) -> QWidget* {
                                  return new VideoSettingsPage(page.store, page.defaults, remote, parent);
                              });

    settings::WidgetViewMakers mirror;
    mirror.makeView = [module](QWidget* parent) -> QWidget* {
        // Unlike the menu bar view below, this one is given no camera, so making it does not ask
        // the module for the camera session.
        return new MirrorWidgetView(module->services().store, parent);
    };
    mirror.makeMenuBarView = [module](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new MirrorMenuBarView(module->camera(), module->services().store, context.configureMenuBarPreview,
                                     parent);
    };
    registrar.addViews(QStringLiteral("mirror"), std::move(mirror));
    registrar.addSettingsPage(QStringLiteral("mirror"),
                              [](settings::WidgetPageServices page, QWidget* parent) -> QWidget* {
                                  // The settings page is the same view class as the widget, here
                                  // over the page's store.
                                  return new MirrorWidgetView(page.store, parent);
                              });

    settings::WidgetViewMakers memos;
    memos.makeView = [module](QWidget* parent) -> QWidget* {
        return new VoiceMemoWidgetView(module->voiceMemos(), module->services().store, parent);
    };
    memos.makeMenuBarView = [module](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new VoiceMemoMenuBarView(module->voiceMemos(), module->services().store, context.configureMenuBarPreview,
                                        parent);
    };
    registrar.addViews(QStringLiteral("voicememo"), std::move(memos));
    registrar.addSettingsPage(QStringLiteral("voicememo"),
                              [module](settings::WidgetPageServices page, QWidget* parent) -> QWidget* {
                                  // Opening this page makes the voice memo manager if no view has
                                  // done so yet; page and views then work with the same one.
                                  return new VoiceMemoSettingsPage(page.store, module->voiceMemos(), parent);
                              });
}

} // namespace tessarine::widgets::media
