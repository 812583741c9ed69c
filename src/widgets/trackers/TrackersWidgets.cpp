#include "widgets/trackers/TrackersWidgets.h"

#include "settings/WidgetRegistrar.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/trackers/PomodoroDashboardView.h"
#include "widgets/trackers/PomodoroManager.h"
#include "widgets/trackers/PomodoroMenuBarView.h"
#include "widgets/trackers/PomodoroWidgetView.h"
#include "widgets/trackers/TimerManager.h"
#include "widgets/trackers/TimerMenuBarView.h"
#include "widgets/trackers/TimerWidgetView.h"

namespace tessarine::widgets::trackers {

TrackersInstances TrackersInstances::shared()
{
    return {&PomodoroManager::shared, &TimerManager::shared, &settings::WidgetSettingsStore::shared};
}

void registerTrackersWidgets(settings::WidgetRegistrar& registrar, TrackersInstances instances)
{
    settings::WidgetViewMakers pomodoro;
    pomodoro.makeView = [instances](QWidget* parent) -> QWidget* {
        return new PomodoroWidgetView(instances.pomodoro(), instances.store(), parent);
    };
    pomodoro.makeMenuBarView = [instances](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new PomodoroMenuBarView(instances.pomodoro(), instances.store(), context.configureMenuBarPreview, parent);
    };
    registrar.addViews(QStringLiteral("pomodoro"), std::move(pomodoro));

    settings::WidgetViewMakers timer;
    timer.makeView = [instances](QWidget* parent) -> QWidget* {
        return new TimerWidgetView(instances.timer(), instances.store(), parent);
    };
    timer.makeMenuBarView = [instances](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new TimerMenuBarView(instances.timer(), instances.store(), context.configureMenuBarPreview, parent);
    };
    registrar.addViews(QStringLiteral("timer"), std::move(timer));

    registrar.addDashboard(QStringLiteral("pomodoro"), [instances](settings::WidgetPageServices services, QWidget* parent) -> QWidget* {
        return new PomodoroDashboardView(instances.pomodoro(), services.clock, parent);
    });
    // The configure window's timer page has already stored the new default; the countdown reads it.
    registrar.hooks().timerApplyDefaultDuration = [instances](qint64) { instances.timer().applyDefaultDuration(); };
}

} // namespace tessarine::widgets::trackers
