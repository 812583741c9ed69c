#pragma once

#include "support/Screenshots.h"
#include "support/WaitUntil.h"
#include "configure/ConfigureServices.h"

#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "platform/symbols/SymbolRenderings.h"
#include "settings/FocusGroupManager.h"
#include "settings/WidgetSettingsManager.h"
#include "settings/WidgetSettingsStore.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tessarine::configure::testing {

// Relative luminance and the contrast ratio between two colours (1 to 21), as the readability
// guidelines define them.
inline double luminance(QColor color)
{
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    color = color.toRgb();
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

inline double contrastBetween(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Isolated services for the configure window: in-memory preferences, a private notification hub, a
// fake clock, a main screen of 1512 x 982 points and no status feed. Every posted name is recorded.
class ConfigureTest : public ::testing::Test {
protected:
    ConfigureTest() : ConfigureTest(platform::UserDefaults::inMemory()) {}
    // Over the given preferences (a file, where a test reads back what was stored).
    explicit ConfigureTest(std::unique_ptr<platform::UserDefaults> preferences) : defaults(std::move(preferences))
    {
        start();
        m_token = center.addObserver(QString(), [this](const platform::Notification& n) { posted.append(n.name); });
    }

    // A new start of the program's stores over the same preferences: what they hold is read afresh, as
    // at the next launch. Whatever was made over the stores before must be gone first.
    void restart()
    {
        services.reset();
        focusGroups.reset();
        widgetSettings.reset();
        store.reset();
        start();
    }

    // A group list the tests can reason about: "a" (active) with two widgets, "b" empty.
    void useGroups(const QList<settings::FocusGroup>& groups, const QString& active)
    {
        focusGroups->setFocusGroups(groups);
        focusGroups->setActiveFocusGroupId(active);
        posted.clear();
    }

    // The window as its user sees it once the workers have drawn its symbols.
    static void settle()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        EXPECT_TRUE(tessarine::testing::waitUntil([] { return !platform::SymbolRenderings::shared().isBusy(); }))
            << "the symbols were never drawn";
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

    static QString saveScreenshot(QWidget& widget, const QString& name)
    {
        return tessarine::testing::saveScreenshot(widget, name);
    }

    std::unique_ptr<platform::UserDefaults> defaults;
    platform::NotificationCenter center;
    platform::FakeClock clock;
    platform::HttpClient http;
    platform::InMemorySecretStore secrets;
    std::unique_ptr<settings::WidgetSettingsStore> store;
    std::unique_ptr<settings::WidgetSettingsManager> widgetSettings;
    std::unique_ptr<settings::FocusGroupManager> focusGroups;
    std::unique_ptr<ConfigureServices> services;
    QStringList posted;

private:
    void start()
    {
        store = std::make_unique<settings::WidgetSettingsStore>(
            *defaults, center, secrets, [] { return std::optional<QSizeF>(QSizeF(1512, 982)); });
        widgetSettings = std::make_unique<settings::WidgetSettingsManager>(*defaults, center);
        focusGroups = std::make_unique<settings::FocusGroupManager>(*defaults, center);
        services =
            std::make_unique<ConfigureServices>(ConfigureServices{*defaults,
                                                                  center,
                                                                  clock,
                                                                  http,
                                                                  *store,
                                                                  *widgetSettings,
                                                                  *focusGroups,
                                                                  nullptr,
                                                                  {},
                                                                  [] { return std::optional<QSize>(QSize(1512, 982)); },
                                                                  [] { return QString(); }});
    }

    platform::ObserverToken m_token;
};

} // namespace tessarine::configure::testing
