// The emoji recents: order, cap, stored form and what an unreadable stored value becomes.
#include "widgets/desk/EmojiManager.h"

#include "platform/defaults/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tessarine::widgets::desk {
namespace {

const QString kManagerThumbsUp = QStringLiteral("\U0001F44D");
const QString kManagerThumbsUpMedium = QStringLiteral("\U0001F44D\U0001F3FD");
const QString kManagerGrinning = QStringLiteral("\U0001F600");

class EmojiManagerTest : public ::testing::Test {
protected:
    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();

    // Writes the list straight to the preferences, past the manager, in the form it reads: a
    // compact JSON array of strings. The tests call it before they build the manager, so the list
    // is there to be loaded.
    void store(const QStringList& list)
    {
        QJsonArray array;
        for (const QString& emoji : list)
            array.append(emoji);
        defaults->setData(EmojiManager::recentKey, QJsonDocument(array).toJson(QJsonDocument::Compact));
    }

    // Reads back what was saved rather than what the manager holds in memory. The key must hold
    // data, since the result is dereferenced without a check.
    QStringList stored() const
    {
        QStringList list;
        for (const QJsonValue& value : QJsonDocument::fromJson(*defaults->data(EmojiManager::recentKey)).array())
            list.append(value.toString());
        return list;
    }

    // Gives "0", "1" and so on. The front of the recents is the newest, so the highest number is
    // the oldest entry.
    static QStringList numbered(int count)
    {
        QStringList list;
        for (int i = 0; i < count; ++i)
            list.append(QString::number(i));
        return list;
    }
};

TEST_F(EmojiManagerTest, BlankUsesChangeAndWriteNothing)
{
    EmojiManager manager(*defaults);
    QSignalSpy writes(defaults.get(), &platform::UserDefaults::valueChanged);
    manager.useEmoji(QString());
    // U+3000 is the ideographic space: blank means Unicode white space, not just ASCII spaces and
    // tabs.
    manager.useEmoji(QStringLiteral(" \t\u3000"));
    EXPECT_EQ(writes.count(), 0);
    EXPECT_TRUE(manager.recentEmojis().isEmpty());
}

TEST_F(EmojiManagerTest, UseTrimsMovesToTheFrontAndWritesThreeTimes)
{
    store({kManagerGrinning, QStringLiteral("a"), kManagerThumbsUp, QStringLiteral("b")});
    EmojiManager manager(*defaults);
    // Set up after the list is stored and the manager built, so it counts the writes of the use
    // alone.
    QSignalSpy writes(defaults.get(), &platform::UserDefaults::valueChanged);
    manager.useEmoji(QStringLiteral(" ") + kManagerThumbsUp + QStringLiteral("\t"));
    EXPECT_EQ(manager.recentEmojis(),
              (QStringList{kManagerThumbsUp, kManagerGrinning, QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(stored(), manager.recentEmojis());
    // The number of writes is part of what is checked: one more or one fewer fails here even when
    // the final list is right.
    EXPECT_EQ(writes.count(), 3);
}

TEST_F(EmojiManagerTest, NewEmojiOnAFullListDropsTheOldest)
{
    // Exactly at the cap, with "49" last. The new emoji goes to the front, making 51, and "49"
    // falls off the end.
    store(numbered(50));
    EmojiManager manager(*defaults);
    manager.useEmoji(kManagerGrinning);
    ASSERT_EQ(manager.recentEmojis().size(), 50);
    EXPECT_EQ(manager.recentEmojis().first(), kManagerGrinning);
    EXPECT_FALSE(manager.recentEmojis().contains(QStringLiteral("49")));
}

TEST_F(EmojiManagerTest, TonedAndPlainFormsAreDifferentEntries)
{
    store({kManagerThumbsUp});
    EmojiManager manager(*defaults);
    manager.useEmoji(kManagerThumbsUpMedium);
    EXPECT_EQ(manager.recentEmojis(), (QStringList{kManagerThumbsUpMedium, kManagerThumbsUp}));
}

TEST_F(EmojiManagerTest, StoredListLoadsUnchangedAndTheNextUseCapsIt)
{
    // Sixty entries, with "7" at both 7 and 10: over the cap and with a duplicate, neither of
    // which loading may tidy up.
    QStringList list = numbered(60);
    list[10] = QStringLiteral("7");
    store(list);
    EmojiManager manager(*defaults);
    EXPECT_EQ(manager.recentEmojis(), list);
    manager.useEmoji(QStringLiteral("7"));
    // Using "7" takes out both copies, leaving 58, and puts one in front, making 59; the cap then
    // cuts the list to 50. "0" follows in second place.
    ASSERT_EQ(manager.recentEmojis().size(), 50);
    EXPECT_EQ(manager.recentEmojis().count(QStringLiteral("7")), 1);
    EXPECT_EQ(manager.recentEmojis()[1], QStringLiteral("0"));
}

TEST_F(EmojiManagerTest, UnreadableStoredValueIsKeptAsideBeforeTheFirstUse)
{
    // The first value is an array cut off inside a UTF-8 sequence, the second is valid JSON
    // holding numbers instead of strings, and the third would parse as a list but is stored as a
    // string rather than bytes.
    const std::vector<std::pair<const char*, QVariant>> cases = {
        {"not JSON", QVariant(QByteArray("[\"\xF0\x9F"))},
        {"JSON of another shape", QVariant(QByteArray("[1, 2]"))},
        {"a text, not data", QVariant(QStringLiteral("[\"x\"]"))},
    };
    for (const auto& [what, raw] : cases) {
        // Each case starts with empty preferences, so no value kept aside by the case before is
        // found. The old ones can be replaced here because the manager that refers to them ended
        // with its own round of the loop.
        defaults = platform::UserDefaults::inMemory();
        defaults->setObject(EmojiManager::recentKey, raw);
        EmojiManager manager(*defaults);
        EXPECT_TRUE(manager.recentEmojis().isEmpty()) << what;
        // Loading alone rewrites nothing.
        EXPECT_EQ(defaults->object(EmojiManager::recentKey), raw) << what;
        EXPECT_FALSE(defaults->contains(EmojiManager::recentKey + QStringLiteral(".unreadable"))) << what;

        manager.useEmoji(kManagerGrinning);
        EXPECT_EQ(stored(), QStringList{kManagerGrinning}) << what;
        // The use replaces the value under the main key, so the old one must survive under the
        // second key, unchanged and of the same type.
        EXPECT_EQ(defaults->object(EmojiManager::recentKey + QStringLiteral(".unreadable")), raw) << what;
    }
}

} // namespace
} // namespace tessarine::widgets::desk
