// What the desk folder hands the program at start.
#include "DeskViewFixture.h"

#include "platform/net/HttpClient.h"
#include "settings/FocusGroupManager.h"
#include "settings/WidgetRegistrar.h"
#include "settings/WidgetSettingsManager.h"
#include "widgets/desk/DeskWidgets.h"
#include "widgets/desk/EmojiSettingsSection.h"

#include <QLineEdit>

namespace tessarine::widgets::desk {
namespace {

class DeskWidgetsTest : public testing::DeskViewTest {};

TEST_F(DeskWidgetsTest, RegistersBothStripItemsAndTheEmojiPage)
{
    settings::WidgetRegistrar registrar;
    registerDeskWidgets(registrar);
    for (const char* id : {"clipboard", "emoji"}) {
        ASSERT_TRUE(registrar.views().contains(QString::fromLatin1(id))) << id;
        EXPECT_TRUE(registrar.views().value(QString::fromLatin1(id)).makeView) << id;
        EXPECT_TRUE(registrar.views().value(QString::fromLatin1(id)).makeMenuBarView) << id;
    }
    // The clipboard's page is the configure window's own; the emoji page is this folder's.
    EXPECT_FALSE(registrar.settingsPages().contains(QStringLiteral("clipboard")));
    ASSERT_TRUE(registrar.settingsPages().contains(QStringLiteral("emoji")));

    platform::HttpClient http;
    settings::WidgetSettingsManager widgetSettings(*defaults, notifications);
    settings::FocusGroupManager focusGroups(*defaults, notifications);
    settings::WidgetPageServices services{*defaults, notifications, clock, http, store, widgetSettings, focusGroups};
    QWidget parent;
    QWidget* page = registrar.settingsPages().value(QStringLiteral("emoji"))(services, &parent);
    auto* section = qobject_cast<EmojiSettingsSection*>(page);
    ASSERT_NE(section, nullptr);
    section->hideField()->setText(QStringLiteral("\U0001F600"));
    section->addHiddenEmojis();
    EXPECT_EQ(store.emojiHiddenFromWidget(), QStringList{QStringLiteral("\U0001F600")}) << "the page edits the store it was given";
}

} // namespace
} // namespace tessarine::widgets::desk
