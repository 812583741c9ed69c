/*
 * Puts the media folder into the running program: its widgets, its palette rows and the media
 * state the strip reads.
 */
#include "widgets/media/MediaWidgetModule.h"

#include "widgets/media/MediaStripState.h"
#include "widgets/media/MediaWidgets.h"
#include "widgets/media/MusicController.h"
#include "widgets/media/MusicPaletteRows.h"
#include "widgets/media/VideoBrowserController.h"

namespace tessarine::widgets::media {

void MediaWidgetModule::registerWidgets(settings::WidgetRegistrar& registrar, const settings::WidgetServices& services)
{
    // Not needed, since the overload called below works over the program's module, which brings
    // its own services.
    Q_UNUSED(services);
    registerMediaWidgets(registrar);
    addMusicPaletteRows(registrar);
    // Never released, like the controllers it reads.
    strip::StripMediaState::setProgram(
        new MediaStripState(MusicController::shared(), VideoBrowserController::shared()));
}

} // namespace tessarine::widgets::media

#include "moc_MediaWidgetModule.cpp"
