#include "settings/WidgetSettingsManager.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "settings/BarItem.h"
#include "settings/SettingsNotifications.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tessarine::settings;
using tessarine::platform::NotificationCenter;
using tessarine::platform::UserDefaults;

TEST(WidgetSettingsManager, LoadsStoredValuesWithDefaultsAndClamps)
{
    struct Case {
        const char* what;
        QVariant style;
        QVariant enabled;
        QVariant spacing;
        SeparatorStyle expectedStyle;
        bool expectedEnabled;
        double expectedSpacing;
    };
    const Case cases[] = {
        {"nothing stored", {}, {}, {}, SeparatorStyle::line, false, 16},
        {"bullet, on, 8", "bullet", true, 8.0, SeparatorStyle::bullet, true, 8},
        {"integer spacing", "line", false, qint64(12), SeparatorStyle::line, false, 12},
        {"below the range", "dots", {}, 1.0, SeparatorStyle::line, false, 2},
        {"above the range", "LINE", {}, 25.0, SeparatorStyle::line, false, 20},
        {"wrong kinds", 3.0, "true", "10", SeparatorStyle::line, false, 16},
        {"not a number", {}, qint64(1), std::numeric_limits<double>::quiet_NaN(), SeparatorStyle::line, false, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto defaults = UserDefaults::inMemory();
        NotificationCenter center;
        int posts = 0;
        auto token = center.addObserver(QString(), [&](const auto&) { ++posts; });
        defaults->setObject("separatorStyle", c.style);
        defaults->setObject("separatorsEnabled", c.enabled);
        defaults->setObject("widgetSpacing", c.spacing);
        const QVariantMap before = defaults->dictionaryRepresentation();

        WidgetSettingsManager manager(*defaults, center);
        EXPECT_EQ(manager.separatorStyle(), c.expectedStyle);
        EXPECT_EQ(manager.separatorsEnabled(), c.expectedEnabled);
        EXPECT_EQ(manager.widgetSpacing(), c.expectedSpacing);
        EXPECT_EQ(posts, 0);
        // Loading rewrites nothing; stored values that name no case stay as they were.
        const QVariantMap after = defaults->dictionaryRepresentation();
        EXPECT_EQ(after.keys(), before.keys());
        EXPECT_EQ(after.value("separatorStyle"), before.value("separatorStyle"));
    }
}

TEST(WidgetSettingsManager, StoredSpaceStyleLoadsAsLineAndIsRewritten)
{
    auto defaults = UserDefaults::inMemory();
    NotificationCenter center;
    defaults->setString("separatorStyle", "space");
    WidgetSettingsManager manager(*defaults, center);
    EXPECT_EQ(manager.separatorStyle(), SeparatorStyle::line);
    EXPECT_EQ(*defaults->string("separatorStyle"), "line");
}

TEST(WidgetSettingsManager, EveryAssignmentWritesAndPostsButObserversHearOnlyChanges)
{
    auto defaults = UserDefaults::inMemory();
    NotificationCenter center;
    int posts = 0;
    auto token = center.addObserver(tessarineWidgetSettingsDidChange, [&](const auto&) { ++posts; });
    WidgetSettingsManager manager(*defaults, center);
    QSignalSpy styleSpy(&manager, &WidgetSettingsManager::separatorStyleChanged);
    QSignalSpy spacingSpy(&manager, &WidgetSettingsManager::widgetSpacingChanged);
    QSignalSpy enabledSpy(&manager, &WidgetSettingsManager::separatorsEnabledChanged);

    manager.setSeparatorStyle(SeparatorStyle::line);
    EXPECT_EQ(*defaults->string("separatorStyle"), "line");
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(styleSpy.size(), 0);
    manager.setSeparatorStyle(SeparatorStyle::bullet);
    EXPECT_EQ(*defaults->string("separatorStyle"), "bullet");
    EXPECT_EQ(styleSpy.size(), 1);

    manager.setSeparatorsEnabled(false);
    EXPECT_EQ(defaults->object("separatorsEnabled"), QVariant(false));
    EXPECT_EQ(enabledSpy.size(), 0);
    manager.setSeparatorsEnabled(true);
    EXPECT_EQ(enabledSpy.size(), 1);

    manager.setWidgetSpacing(24);
    EXPECT_EQ(manager.widgetSpacing(), 24);
    EXPECT_EQ(defaults->object("widgetSpacing"), QVariant(20.0));
    manager.setWidgetSpacing(0.5);
    EXPECT_EQ(defaults->object("widgetSpacing"), QVariant(2.0));
    manager.setWidgetSpacing(0.5);
    EXPECT_EQ(spacingSpy.size(), 2);
    EXPECT_EQ(posts, 7);

    // The next start reads the clamped value.
    manager.setWidgetSpacing(24);
    EXPECT_EQ(WidgetSettingsManager(*defaults, center).widgetSpacing(), 20);
}

TEST(BarItem, IdentityIsTheStripItemKey)
{
    EXPECT_EQ(BarItem::widget("calendar").id(), "widget-calendar");
    EXPECT_EQ(BarItem::widget("git"), BarItem::widget("git"));
    EXPECT_NE(BarItem::widget("git"), BarItem::widget("timer"));
    EXPECT_EQ(separatorStyleFromString("space"), SeparatorStyle::space);
    EXPECT_EQ(separatorStyleFromString("Line"), std::nullopt);
}
