#include "widgets/agenda/AgendaWidgets.h"

#include "widgets/agenda/CalendarViews.h"
#include "widgets/agenda/QuickNoteViews.h"
#include "widgets/agenda/TodosViews.h"

#include "settings/WidgetRegistrar.h"

namespace tessarine::widgets::agenda {

void registerAgendaWidgets(settings::WidgetRegistrar& registrar)
{
    // The shared models are made when a view first needs them, not here.
    registrar.addViews(QStringLiteral("calendar"),
                       {[](QWidget* parent) -> QWidget* { return new CalendarWidgetView(CalendarViewServices::shared(), parent); },
                        [](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
                            return new CalendarMenuBarView(CalendarViewServices::shared(), context.configureMenuBarPreview,
                                                           parent);
                        },
                        {}});
    registrar.addSettingsPage(QStringLiteral("calendar"), [](settings::WidgetPageServices page, QWidget* parent) -> QWidget* {
        return new CalendarWidgetView({CalendarManager::shared(), page.store, page.clock, page.defaults}, parent);
    });

    registrar.addViews(QStringLiteral("todos"),
                       {[](QWidget* parent) -> QWidget* { return new TodosWidgetView(TodoViewServices::shared(), parent); },
                        [](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
                            return new TodosMenuBarView(TodoViewServices::shared(), context.configureMenuBarPreview, parent);
                        },
                        {}});
    registrar.addSettingsPage(QStringLiteral("todos"), [](settings::WidgetPageServices page, QWidget* parent) -> QWidget* {
        return new TodosSettingsSection({TodoManager::shared(), page.store, page.clock}, parent);
    });

    registrar.addViews(QStringLiteral("quicknote"),
                       {[](QWidget* parent) -> QWidget* { return new QuickNoteWidgetView(QuickNoteViewServices::shared(), parent); },
                        [](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
                            return new QuickNoteMenuBarView(QuickNoteViewServices::shared(),
                                                            context.configureMenuBarPreview, parent);
                        },
                        {}});
    registrar.addSettingsPage(QStringLiteral("quicknote"), [](settings::WidgetPageServices page, QWidget* parent) -> QWidget* {
        QuickNoteViewServices services = QuickNoteViewServices::shared();
        return new QuickNoteSettingsView({services.manager, page.store, services.copyText}, parent);
    });
}

} // namespace tessarine::widgets::agenda
