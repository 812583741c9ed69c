#include "widgets/trackers/TrackersWidgets.h"

#include "settings/WidgetRegistrar.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/trackers/HabitManager.h"
#include "widgets/trackers/HabitsDashboardView.h"
#include "widgets/trackers/HabitsMenuBarView.h"
#include "widgets/trackers/HabitsSettingsSection.h"
#include "widgets/trackers/HabitsWidgetView.h"
#include "widgets/trackers/MoodDashboardView.h"
#include "widgets/trackers/MoodManager.h"
#include "widgets/trackers/MoodSettingsSection.h"
#include "widgets/trackers/MoodWidgetView.h"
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
    return {&PomodoroManager::shared, &TimerManager::shared, &settings::WidgetSettingsStore::shared, &HabitManager::shared,
            &MoodManager::shared};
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
    settings::WidgetViewMakers habits;
    habits.makeView = [instances](QWidget* parent) -> QWidget* {
        return new HabitsWidgetView(instances.habits(), instances.store(), false, parent);
    };
    habits.makeMenuBarView = [instances](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new HabitsMenuBarView(instances.habits(), instances.store(), context.configureMenuBarPreview, parent);
    };
    registrar.addViews(QStringLiteral("habits"), std::move(habits));

    // The mood views read the strip's scale when they draw.
    auto menuBarScale = [instances] { return instances.store().tessarineMenuBarScale(); };
    settings::WidgetViewMakers mood;
    mood.makeView = [instances, menuBarScale](QWidget* parent) -> QWidget* {
        return new MoodWidgetView(instances.mood(), menuBarScale, parent);
    };
    mood.makeMenuBarView = [instances, menuBarScale](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new MoodMenuBarView(instances.mood(), menuBarScale, context.configureMenuBarPreview, parent);
    };
    registrar.addViews(QStringLiteral("mood"), std::move(mood));

    registrar.addDashboard(QStringLiteral("habits"), [instances](settings::WidgetPageServices, QWidget* parent) -> QWidget* {
        return new HabitsDashboardView(instances.habits(), parent);
    });
    registrar.addDashboard(QStringLiteral("mood"), [instances, menuBarScale](settings::WidgetPageServices, QWidget* parent) -> QWidget* {
        return new MoodDashboardView(instances.mood(), menuBarScale, parent);
    });
    registrar.addSettingsPage(QStringLiteral("habits"), [instances](settings::WidgetPageServices, QWidget* parent) -> QWidget* {
        return new HabitsSettingsSection(instances.habits(), instances.store(), parent);
    });
    registrar.addSettingsPage(QStringLiteral("mood"), [instances, menuBarScale](settings::WidgetPageServices, QWidget* parent) -> QWidget* {
        return new MoodSettingsSection(instances.mood(), menuBarScale, parent);
    });
    // The configure window's timer page has already stored the new default; the countdown reads it.
    registrar.hooks().timerApplyDefaultDuration = [instances](qint64) { instances.timer().applyDefaultDuration(); };
}

} // namespace tessarine::widgets::trackers
