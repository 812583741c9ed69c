#include "widgets/trackers/TrackersWidgetModule.h"

#include "widgets/trackers/PomodoroManager.h"
#include "widgets/trackers/PomodoroPhaseSource.h"
#include "widgets/trackers/TrackersPaletteRows.h"
#include "widgets/trackers/TrackersWidgets.h"

namespace tessarine::widgets::trackers {

void TrackersWidgetModule::registerWidgets(settings::WidgetRegistrar& registrar, const settings::WidgetServices& services)
{
    registerTrackersWidgets(registrar, services);
    addTrackersPaletteRows(registrar);
    // The desktop tint follows the focus timer from here on (a phase restored at start included).
    strip::FocusPhaseSource::provide(new PomodoroPhaseSource(PomodoroManager::shared()));
}

} // namespace tessarine::widgets::trackers
