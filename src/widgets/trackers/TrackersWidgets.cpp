/*
 * Registers factories for the views, dashboards and settings pages of four widgets, each under a
 * string id. Registration builds no widget itself: it hands closures to the registrar, and a
 * closure creates its widget when it is called, for the parent it is given. The closures share one
 * TrackersModule and one settings store, so a widget's strip view, full view, dashboard and page
 * get their engine from the same module. The mood widgets also share a small function that reads
 * the menu bar scale.
 */
#include "widgets/trackers/TrackersWidgets.h"

#include "settings/WidgetRegistrar.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/trackers/HabitManager.h"
#include "widgets/trackers/HabitsDashboardView.h"
#include "widgets/trackers/HabitsMenuBarView.h"
#include "widgets/trackers/HabitsSettingsPage.h"
#include "widgets/trackers/HabitsWidgetView.h"
#include "widgets/trackers/MoodDashboardView.h"
#include "widgets/trackers/MoodManager.h"
#include "widgets/trackers/MoodSettingsPage.h"
#include "widgets/trackers/MoodWidgetView.h"
#include "widgets/trackers/PomodoroDashboardView.h"
#include "widgets/trackers/PomodoroManager.h"
#include "widgets/trackers/PomodoroMenuBarView.h"
#include "widgets/trackers/PomodoroSettingsPage.h"
#include "widgets/trackers/PomodoroWidgetView.h"
#include "widgets/trackers/TimerManager.h"
#include "widgets/trackers/TimerMenuBarView.h"
#include "widgets/trackers/TimerSettingsPage.h"
#include "widgets/trackers/TimerWidgetView.h"
#include "widgets/trackers/TrackersModule.h"
#include "widgets/trackers/TrackersSettings.h"

namespace tessarine::widgets::trackers {

// Most factories capture the module or the store as raw pointers, so both objects must outlive the
// last call of a factory. `registrar` and `services` are not captured and need to live only for
// the length of this call.
void registerTrackersWidgets(settings::WidgetRegistrar& registrar, const settings::WidgetServices& services)
{
    TrackersModule* module = &TrackersModule::forServices(services);
    // Points at the store itself, not at the `services` struct, so the closures stay valid when
    // that struct is gone.
    settings::WidgetSettingsStore* store = &services.store;

    settings::WidgetViewMakers pomodoro;
    // module->pomodoro() stands inside the closure, so the engine is asked for when a view is
    // made. Moving the call out of the closure would ask for it already during registration.
    pomodoro.makeView = [module, store](QWidget* parent) -> QWidget* {
        return new PomodoroWidgetView(module->pomodoro(), *store, parent);
    };
    // The context belongs to a single call: its configureMenuBarPreview goes straight to the new
    // view, and the closure keeps nothing of it.
    pomodoro.makeMenuBarView = [module, store](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new PomodoroMenuBarView(module->pomodoro(), *store, context.configureMenuBarPreview, parent);
    };
    // The same id is repeated below for the dashboard and the settings page, so a change must be
    // made in all of these calls. Saved focus groups list such ids in their widgetIds too.
    registrar.addViews(QStringLiteral("pomodoro"), std::move(pomodoro));

    settings::WidgetViewMakers timer;
    timer.makeView = [module, store](QWidget* parent) -> QWidget* {
        return new TimerWidgetView(module->timer(), *store, parent);
    };
    timer.makeMenuBarView = [module, store](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new TimerMenuBarView(module->timer(), *store, context.configureMenuBarPreview, parent);
    };
    registrar.addViews(QStringLiteral("timer"), std::move(timer));

    settings::WidgetViewMakers habits;
    habits.makeView = [module, store](QWidget* parent) -> QWidget* {
        return new HabitsWidgetView(module->habits(), *store, false, parent);
    };
    habits.makeMenuBarView = [module, store](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new HabitsMenuBarView(module->habits(), *store, context.configureMenuBarPreview, parent);
    };
    registrar.addViews(QStringLiteral("habits"), std::move(habits));

    // The mood views read the strip's scale when they draw.
    auto menuBarScale = [store] { return store->tessarineMenuBarScale(); };
    settings::WidgetViewMakers mood;
    // The mood view gets the scale function instead of the store. The function holds its own copy
    // of the store pointer, so it works after this call has returned.
    mood.makeView = [module, menuBarScale](QWidget* parent) -> QWidget* {
        return new MoodWidgetView(module->mood(), menuBarScale, parent);
    };
    mood.makeMenuBarView = [module, store, menuBarScale](const settings::StripViewContext& context,
                                                         QWidget* parent) -> QWidget* {
        // Kept as MoodMenuBarView* until the return, because the connection below needs the
        // concrete type for followScale.
        auto* view = new MoodMenuBarView(module->mood(), menuBarScale, context.configureMenuBarPreview, parent);
        // Reading the scale while drawing does not cause a redraw, so this view is also told when
        // the scale changes. With the view as receiver, Qt drops the connection when the view is
        // destroyed.
        QObject::connect(store, &settings::WidgetSettingsStore::tessarineMenuBarScaleChanged, view,
                         &MoodMenuBarView::followScale);
        return view;
    };
    registrar.addViews(QStringLiteral("mood"), std::move(mood));

    // The timer gets views and a settings page but no dashboard, so there are three registrations
    // here against four elsewhere.
    registrar.addDashboard(QStringLiteral("pomodoro"),
                           [module](settings::WidgetPageServices page, QWidget* parent) -> QWidget* {
                               return new PomodoroDashboardView(module->pomodoro(), page.clock, parent);
                           });
    registrar.addDashboard(QStringLiteral("habits"),
                           [module](settings::WidgetPageServices, QWidget* parent) -> QWidget* {
                               return new HabitsDashboardView(module->habits(), parent);
                           });
    registrar.addDashboard(QStringLiteral("mood"),
                           [module, menuBarScale](settings::WidgetPageServices, QWidget* parent) -> QWidget* {
                               return new MoodDashboardView(module->mood(), menuBarScale, parent);
                           });

    registrar.addSettingsPage(QStringLiteral("pomodoro"),
                              [](settings::WidgetPageServices page, QWidget* parent) -> QWidget* {
                                  // This page needs no engine: it works from the store and focus
                                  // groups of the page services, which is why the closure captures
                                  // nothing.
                                  return new PomodoroSettingsPage(page.store, page.focusGroups, parent);
                              });
    // A stopped countdown takes a new default length at once (and keeps it as its target).
    registrar.addSettingsPage(QStringLiteral("timer"),
                              [module](settings::WidgetPageServices page, QWidget* parent) -> QWidget* {
                                  // The inner closure copies the module pointer for itself, since
                                  // the page may call it long after the factory has returned.
                                  return new TimerSettingsPage(
                                      page.store, [module] { module->timer().applyDefaultDuration(); }, parent);
                              });
    registrar.addSettingsPage(QStringLiteral("habits"),
                              [module, store](settings::WidgetPageServices, QWidget* parent) -> QWidget* {
                                  return new HabitsSettingsPage(module->habits(), *store, parent);
                              });
    registrar.addSettingsPage(QStringLiteral("mood"),
                              [module, menuBarScale](settings::WidgetPageServices, QWidget* parent) -> QWidget* {
                                  return new MoodSettingsPage(module->mood(), menuBarScale, parent);
                              });
}

} // namespace tessarine::widgets::trackers
