/*
 * Registers the agenda widgets and their palette rows over the program's shared models, so
 * `services` is not used and both work with the same managers.
 */
#include "widgets/agenda/AgendaWidgetModule.h"

#include "widgets/agenda/AgendaPaletteRows.h"
#include "widgets/agenda/AgendaWidgets.h"

namespace tessarine::widgets::agenda {

void AgendaWidgetModule::registerWidgets(settings::WidgetRegistrar& registrar, const settings::WidgetServices& services)
{
    Q_UNUSED(services);
    registerAgendaWidgets(registrar);
    addAgendaPaletteRows(registrar);
}

} // namespace tessarine::widgets::agenda

#include "moc_AgendaWidgetModule.cpp"
