#include "widgets/agenda/AgendaWidgets.h"

#include "widgets/agenda/AgendaModule.h"
// The folder's settings are declared wherever registration is linked in, so the preferences read
// them before any view does.
#include "widgets/agenda/CalendarMenuBarView.h"
#include "widgets/agenda/CalendarSettings.h"
#include "widgets/agenda/CalendarWidgetView.h"
#include "widgets/agenda/QuickNoteMenuBarView.h"
#include "widgets/agenda/QuickNoteSettings.h"
#include "widgets/agenda/QuickNoteSettingsPage.h"
#include "widgets/agenda/QuickNoteWidgetView.h"
#include "widgets/agenda/TodoSettings.h"
#include "widgets/agenda/TodosMenuBarView.h"
#include "widgets/agenda/TodosSettingsPage.h"
#include "widgets/agenda/TodosWidgetView.h"

#include "settings/WidgetRegistrar.h"

namespace tessarine::widgets::agenda {

void registerAgendaWidgets(settings::WidgetRegistrar& registrar, const settings::WidgetServices& services)
{
    // Nothing else keeps this new module; the copies captured by the factories are its owners.
    registerAgendaWidgets(registrar, std::make_shared<AgendaModule>(services));
}

void registerAgendaWidgets(settings::WidgetRegistrar& registrar)
{
    registerAgendaWidgets(registrar, AgendaModule::program());
}

void registerAgendaWidgets(settings::WidgetRegistrar& registrar, std::shared_ptr<AgendaModule> module)
{
    // The models are made when a view first needs them, not here.
    registrar.addViews(
        QStringLiteral("calendar"),
        {[module](QWidget* parent) -> QWidget* { return new CalendarWidgetView(module->calendarViews(), parent); },
         [module](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
             return new CalendarMenuBarView(module->calendarViews(), context.configureMenuBarPreview, parent);
         },
         {}});
    registrar.addSettingsPage(
        QStringLiteral("calendar"), [module](settings::WidgetPageServices page, QWidget* parent) -> QWidget* {
            // The page reuses the full view's class but reads and writes through the page's store,
            // clock and defaults. The calendar model stays the module's, so both show the same
            // events.
            return new CalendarWidgetView({module->calendar(), page.store, page.clock, page.defaults}, parent);
        });

    registrar.addViews(
        QStringLiteral("todos"),
        {[module](QWidget* parent) -> QWidget* { return new TodosWidgetView(module->todoViews(), parent); },
         [module](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
             return new TodosMenuBarView(module->todoViews(), context.configureMenuBarPreview, parent);
         },
         {}});
    registrar.addSettingsPage(QStringLiteral("todos"),
                              [module](settings::WidgetPageServices page, QWidget* parent) -> QWidget* {
                                  return new TodosSettingsPage({module->todos(), page.store, page.clock}, parent);
                              });

    registrar.addViews(
        QStringLiteral("quicknote"),
        {[module](QWidget* parent) -> QWidget* { return new QuickNoteWidgetView(module->noteViews(), parent); },
         [module](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
             return new QuickNoteMenuBarView(module->noteViews(), context.configureMenuBarPreview, parent);
         },
         {}});
    registrar.addSettingsPage(
        QStringLiteral("quicknote"), [module](settings::WidgetPageServices page, QWidget* parent) -> QWidget* {
            // `copyText` is read when the page is built, so a replacement set after registration
            // still reaches pages opened later.
            return new QuickNoteSettingsPage({module->notes(), page.store, module->copyText}, parent);
        });
}

} // namespace tessarine::widgets::agenda
