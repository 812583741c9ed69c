// The weather widget's configure page: its controls write the widget's own preferences.

#include "widgets/market/WeatherSettingsPage.h"

#include "platform/defaults/UserDefaults.h"

#include <QCheckBox>
#include <QComboBox>

#include <gtest/gtest.h>

#include <memory>

namespace tessarine::widgets::market::testing {
namespace {

// Controls are looked up by object name, which equals the preference key each one edits. The steps
// run from untouched defaults, through user changes, to a page built over an existing value.
TEST(WeatherSettingsPage, WritesItsOwnPreferences)
{
    auto defaults = platform::UserDefaults::inMemory();
    auto page = std::make_unique<WeatherSettingsPage>(*defaults);
    page->show();
    // The unused pointer argument only tells the compiler which widget type T is.
    auto find = [&page]<typename T>(const char* name, T*) {
        T* control = page->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    };
    for (const char* key :
         {"tessarine_weather_show_icon", "tessarine_weather_show_temperature", "tessarine_weather_show_forecast"})
        EXPECT_TRUE(find(key, static_cast<QCheckBox*>(nullptr))->isChecked()) << key;
    auto* lookAhead = find("tessarine_weather_forecast_window_minutes", static_cast<QComboBox*>(nullptr));
    auto* interval = find("tessarine_weather_update_interval_minutes", static_cast<QComboBox*>(nullptr));
    EXPECT_EQ(lookAhead->currentText(), "15 minutes");
    EXPECT_EQ(interval->currentText(), "10 minutes");
    EXPECT_TRUE(defaults->allKeys().filter("weather").isEmpty()) << "nothing written just by looking";

    // Selecting by code does not emit activated(), which Qt reserves for a user's choice, so the
    // test emits it itself. Index 4 is the 60-minute entry.
    interval->setCurrentIndex(4);
    emit interval->activated(4);
    EXPECT_EQ(defaults->integer("tessarine_weather_update_interval_minutes"), 60);
    find("tessarine_weather_show_forecast", static_cast<QCheckBox*>(nullptr))->click();
    // The fallback is true, so reading false proves that the click stored a value.
    EXPECT_EQ(defaults->boolValue("tessarine_weather_show_forecast", true), false);
    EXPECT_FALSE(lookAhead->isEnabledTo(page.get()));

    // A stored value outside the options selects nothing and stays stored.
    defaults->setInteger("tessarine_weather_update_interval_minutes", 20);
    // The old page is destroyed here, taking lookAhead and interval with it; find() holds page by
    // reference and so searches the new one.
    page = std::make_unique<WeatherSettingsPage>(*defaults);
    EXPECT_EQ(find("tessarine_weather_update_interval_minutes", static_cast<QComboBox*>(nullptr))->currentIndex(), -1);
    EXPECT_EQ(defaults->integer("tessarine_weather_update_interval_minutes"), 20);
}

} // namespace
} // namespace tessarine::widgets::market::testing
