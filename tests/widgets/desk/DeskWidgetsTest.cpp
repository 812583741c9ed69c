// What the desk folder hands the program at start.
#include "DeskViewFixture.h"

#include "platform/net/HttpClient.h"
#include "settings/FocusGroupManager.h"
#include "settings/WidgetRegistrar.h"
#include "settings/WidgetSettingsManager.h"
#include "widgets/desk/ClipboardSettings.h"
#include "widgets/desk/ClipboardSettingsPage.h"
#include "widgets/desk/DeskWidgets.h"
#include "widgets/desk/EmojiSettings.h"
#include "widgets/desk/EmojiSettingsPage.h"
#include "widgets/desk/SearchSettings.h"
#include "widgets/desk/SearchSettingsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace tessarine::widgets::desk {
namespace {

// Adds to the view fixture what the registration needs. The base's members are built first, so the
// managers here can take its preferences and notification centre.
class DeskWidgetsTest : public testing::DeskViewTest {
protected:
    platform::HttpClient http;
    settings::WidgetSettingsManager widgetSettings{*defaults, notifications};
    settings::FocusGroupManager focusGroups{*defaults, notifications};
    // Gathers objects declared above it and in the base, so it has to stay last.
    settings::WidgetServices services{*defaults, notifications, clock, http, store, widgetSettings, focusGroups};
};

TEST_F(DeskWidgetsTest, RegistersEveryKindsViewsAndPageOnce)
{
    settings::WidgetRegistrar registrar;
    registerDeskWidgets(registrar, services);
    // The assertion on the views comes before value(), which on a missing key would return a
    // default entry and hide which kind was absent; the trace names the kind in any failure.
    for (const char* id : {"clipboard", "emoji", "websearch", "maps", "quicksettings"}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(registrar.views().contains(QString::fromLatin1(id)));
        EXPECT_TRUE(registrar.views().value(QString::fromLatin1(id)).makeView);
        EXPECT_TRUE(registrar.views().value(QString::fromLatin1(id)).makeMenuBarView);
        EXPECT_TRUE(registrar.settingsPages().contains(QString::fromLatin1(id)));
    }
    // With the five ids found above, a size of five means nothing else was registered, under a
    // misspelt id for instance.
    EXPECT_EQ(registrar.views().size(), 5);
    EXPECT_EQ(registrar.settingsPages().size(), 5);
    EXPECT_TRUE(registrar.dashboards().isEmpty());
}

TEST_F(DeskWidgetsTest, PagesEditTheStoreTheyWereGiven)
{
    settings::WidgetRegistrar registrar;
    registerDeskWidgets(registrar, services);
    QWidget parent;

    // The page is made by calling the registered factory, as the cast then shows which class the
    // id leads to. The parent on the stack deletes the pages when the test ends.
    auto* emoji =
        qobject_cast<EmojiSettingsPage*>(registrar.settingsPages().value(QStringLiteral("emoji"))(services, &parent));
    ASSERT_NE(emoji, nullptr);
    emoji->hideField()->setText(QStringLiteral("\U0001F600"));
    emoji->addHiddenEmojis();
    EXPECT_EQ(emojiSettings::hiddenFromWidget.get(store), QStringList{QStringLiteral("\U0001F600")});

    QWidget* clipboard = registrar.settingsPages().value(QStringLiteral("clipboard"))(services, &parent);
    ASSERT_NE(qobject_cast<ClipboardSettingsPage*>(clipboard), nullptr);
    clipboard->findChild<QCheckBox*>(QStringLiteral("clipboardCollapsed"))->click();
    EXPECT_TRUE(clipboardSettings::collapsed.get(store));
    // Read past the store, straight from the preferences, to pin the key and show that the click
    // was written through.
    EXPECT_EQ(defaults->boolValue("clipboard.collapsed"), true);

    auto* maps =
        qobject_cast<SearchSettingsPage*>(registrar.settingsPages().value(QStringLiteral("maps"))(services, &parent));
    ASSERT_NE(maps, nullptr);
    maps->browserPicker()->setCurrentIndex(maps->browserPicker()->findData(QStringLiteral("chrome")));
    EXPECT_EQ(searchSettings::mapsBrowser.get(store), settings::WebSearchBrowser::chrome);
    // Web search has a browser setting of its own, so choosing Chrome on the maps page must leave
    // it at Safari.
    EXPECT_EQ(searchSettings::webSearchBrowser.get(store), settings::WebSearchBrowser::safari);
}

} // namespace
} // namespace tessarine::widgets::desk
