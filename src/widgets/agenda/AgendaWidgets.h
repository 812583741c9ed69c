#pragma once

namespace tessarine::settings {
class WidgetRegistrar;
}

namespace tessarine::widgets::agenda {

// The calendar, todos and quick-note kinds: their strip items, full views and configure pages, in
// place of the catalogue's stand-ins. The program calls this once at start, before the strip is built.
void registerAgendaWidgets(settings::WidgetRegistrar& registrar);

} // namespace tessarine::widgets::agenda
