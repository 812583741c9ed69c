#pragma once

namespace tessarine::settings {
class WidgetRegistrar;
struct WidgetServices;
} // namespace tessarine::settings

namespace tessarine::widgets::trackers {

// What the trackers offer the program at start: the strip items, full views and preview snapshots of
// the focus timer, the countdown, habits and mood; the three dashboards; and the four settings pages.
// The engines come from the trackers module of `services` (made when a view first needs them).
void registerTrackersWidgets(settings::WidgetRegistrar& registrar, const settings::WidgetServices& services);

} // namespace tessarine::widgets::trackers
