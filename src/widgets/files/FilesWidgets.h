#pragma once

namespace tessarine::settings {
class WidgetRegistrar;
struct WidgetServices;
} // namespace tessarine::settings

namespace tessarine::widgets::files {

// The Files, Drives, Drop Zone and Share Zone kinds: strip items, full views and configure pages, over the
// services handed in. The models are made when a view first needs them. The program's file opener goes
// in `FileOpening::shared()`.
void registerFilesWidgets(settings::WidgetRegistrar& registrar, const settings::WidgetServices& services);

} // namespace tessarine::widgets::files
