#pragma once

namespace tessarine::platform {
class NotificationCenter;
class UserDefaults;
} // namespace tessarine::platform

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::market {

class StocksProvider;

// The instances the stocks views read; tests build them on isolated ones.
struct StocksViewServices {
    StocksProvider& provider;
    platform::UserDefaults& defaults;
    settings::WidgetSettingsStore& store;
    platform::NotificationCenter& notifications;
};

} // namespace tessarine::widgets::market
