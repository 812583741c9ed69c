#include "widgets/trackers/TrackersWidgetModule.h"

#include "widgets/trackers/PomodoroManager.h"
#include "widgets/trackers/PomodoroPhaseSource.h"
#include "widgets/trackers/TrackersModule.h"
#include "widgets/trackers/TrackersPaletteRows.h"
#include "widgets/trackers/TrackersWidgets.h"

namespace tessarine::widgets::trackers {

void TrackersWidgetModule::registerWidgets(settings::WidgetRegistrar& registrar,
                                           const settings::WidgetServices& services)
{
    registerTrackersWidgets(registrar, services);
    addTrackersPaletteRows(registrar);
    // The engine exists from here on, and the desktop tint follows it (a phase restored at start
    // included).
    TrackersModule& module = TrackersModule::forServices(services);
    strip::FocusPhaseSource::provide(new PomodoroPhaseSource(module.pomodoro(), &module));
}

} // namespace tessarine::widgets::trackers

#include "moc_TrackersWidgetModule.cpp"
