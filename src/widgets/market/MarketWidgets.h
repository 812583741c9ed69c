#pragma once

class QWidget;

namespace tessarine::platform {
class NotificationCenter;
class UserDefaults;
} // namespace tessarine::platform

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::market {

// Puts the stocks, weather and system monitor views in the widget catalogue: strip items, their
// preview copies and main views. The program calls it once at start, before the strip is built.
void registerMarketWidgets();

// The configure window's pages of "stocks" and "systemmonitor", over the window's own preferences and
// store (the quote provider is the program's).
QWidget* makeStocksSettingsPage(platform::UserDefaults& defaults, settings::WidgetSettingsStore& store,
                                platform::NotificationCenter& notifications, QWidget* parent);
QWidget* makeSystemMonitorSettingsPage(platform::UserDefaults& defaults, QWidget* parent);

} // namespace tessarine::widgets::market
