// The agenda widgets' counts: what is stored, what a read is held to, and what a write keeps.

#include "widgets/agenda/CalendarSettings.h"
#include "widgets/agenda/QuickNoteSettings.h"
#include "widgets/agenda/TodoSettings.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "settings/WidgetSettingsStore.h"

#include <gtest/gtest.h>

#include <memory>

namespace tessarine::widgets::agenda::testing {
namespace {

// Checks how far each agenda count is bounded when it is stored and when it is read. The test
// writes raw values into the in-memory preferences first, then makes a settings store over them,
// and compares what the settings return with what the preferences hold. Stores made by makeStore
// share one set of preferences, so a second store sees what the first one wrote.
class AgendaSettingsTest : public ::testing::Test {
protected:
    std::unique_ptr<settings::WidgetSettingsStore> makeStore()
    {
        return std::make_unique<settings::WidgetSettingsStore>(*defaults, notifications, secrets);
    }

    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    platform::NotificationCenter notifications;
    platform::InMemorySecretStore secrets;
};

TEST_F(AgendaSettingsTest, CountsClampWhereTheirRangesSayAndKeepTheRestAsStored)
{
    defaults->setInteger("todos.count", 0);
    defaults->setInteger("calendar.eventCount", -4);
    defaults->setInteger("quicknote.maxCount", 99);
    defaults->setInteger("quicknote.maxCharacters", 0);
    auto store = makeStore(); // writes the strip's own style flags, nothing of the agenda's
    // Taken after the store is made, because making it writes to these same preferences; an
    // earlier snapshot would differ for that reason alone.
    const QVariantMap before = defaults->dictionaryRepresentation();

    EXPECT_EQ(todoSettings::count.get(*store), 0);
    EXPECT_EQ(todoSettings::effectiveCount(*store), 1);
    EXPECT_EQ(calendarSettings::eventCount.get(*store), 1);
    EXPECT_EQ(quickNoteSettings::maxCount.get(*store), 30);
    EXPECT_EQ(quickNoteSettings::maxCharacters.get(*store), 1);
    EXPECT_EQ(defaults->dictionaryRepresentation(), before) << "a read writes nothing";

    todoSettings::count.set(*store, 99);
    EXPECT_EQ(defaults->integer("todos.count"), 99);
    EXPECT_EQ(todoSettings::effectiveCount(*store), 20);
    calendarSettings::eventCount.set(*store, 12);
    // This setting is bounded on the way in: 12 is stored as 10.
    EXPECT_EQ(defaults->integer("calendar.eventCount"), 10);
    quickNoteSettings::maxCount.set(*store, 2);
    EXPECT_EQ(defaults->integer("quicknote.maxCount"), 2) << "written as given, held to 3...30 when read back";
    EXPECT_EQ(quickNoteSettings::maxCount.get(*makeStore()), 3);
    quickNoteSettings::maxCharacters.set(*store, 5000);
    EXPECT_EQ(defaults->integer("quicknote.maxCharacters"), 2000);
}

} // namespace
} // namespace tessarine::widgets::agenda::testing
