#include "widgets/media/MediaWidgetModule.h"

#include "widgets/media/MediaStripState.h"
#include "widgets/media/MediaWidgets.h"
#include "widgets/media/MusicController.h"
#include "widgets/media/MusicPaletteRows.h"
#include "widgets/media/VideoBrowserController.h"
#include "widgets/media/VideoSettingsPage.h"

namespace tessarine::widgets::media {

void MediaWidgetModule::registerWidgets(settings::WidgetRegistrar& registrar, const settings::WidgetServices& services)
{
    Q_UNUSED(services);
    registerMediaWidgets(registrar);
    addMusicPaletteRows(registrar);
    registrar.addSettingsPage(QStringLiteral("video"),
                              [hooks = registrar.hooks()](settings::WidgetPageServices page, QWidget* parent) -> QWidget* {
                                  return new VideoSettingsPage(page.store, page.defaults, hooks, parent);
                              });
    // Never released, like the controllers it reads.
    strip::StripMediaState::setProgram(
        new MediaStripState(MusicController::shared(), VideoBrowserController::shared()));
}

} // namespace tessarine::widgets::media
