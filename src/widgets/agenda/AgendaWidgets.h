#pragma once

#include <memory>

namespace tessarine::settings {
class WidgetRegistrar;
struct WidgetServices;
} // namespace tessarine::settings

namespace tessarine::widgets::agenda {

class AgendaModule;

// The calendar, todos and quick-note kinds: their strip items, full views and configure pages, in
// place of the catalogue's stand-ins, all working with one module of the folder made over `services`.
// The program calls it once at start, before the strip is built.
void registerAgendaWidgets(settings::WidgetRegistrar& registrar, const settings::WidgetServices& services);
// The same over a module the caller made (the program's own, whose models its palette shares).
void registerAgendaWidgets(settings::WidgetRegistrar& registrar, std::shared_ptr<AgendaModule> module);
// Over the program's module.
void registerAgendaWidgets(settings::WidgetRegistrar& registrar);

} // namespace tessarine::widgets::agenda
