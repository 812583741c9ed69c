/*
 * Checks the search history kept in defaults: how text is cleaned, replaced and capped on
 * recording, how suggestions are ranked, and which form is stored. Entries go in through the web
 * or maps manager, each of which writes to a key of its own, and are read back both from the
 * manager and as raw JSON. A hand-driven clock supplies the visit times, so the order by age does
 * not depend on how fast a test runs. Some tests write the key first and then build a manager,
 * since loading happens on construction.
 */
#include "widgets/desk/SearchHistory.h"

#include "platform/clock/Clock.h"
#include "platform/defaults/StoredRecords.h"
#include "platform/defaults/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tessarine;
using widgets::desk::MapsHistoryManager;
using widgets::desk::SearchHistoryEntry;
using widgets::desk::SearchHistoryManager;
using widgets::desk::WebSearchHistoryManager;

namespace {

// The managers take defaults and the clock by reference, so each test builds its manager as a
// local that ends before the fixture does. Two managers built in one test see the same stored
// data.
class SearchHistoryTest : public ::testing::Test {
protected:
    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    platform::FakeClock clock;

    QStringList texts(const QList<SearchHistoryEntry>& entries) const
    {
        QStringList result;
        for (const auto& entry : entries)
            result << entry.text;
        return result;
    }

    // Records the texts oldest first, one second apart, so the last is the newest.
    void recordInOrder(WebSearchHistoryManager& history, const QStringList& oldestFirst)
    {
        // The clock moves before each entry, so no two entries recorded here share a visit time
        // and the newest one carries the clock's current time.
        for (const QString& text : oldestFirst) {
            clock.advanceSeconds(1);
            history.addWebSearchHistoryEntry(text);
        }
    }

    // Yields an empty array for a missing key and for data that is not a JSON array, so a size of
    // 0 does not prove that anything was stored.
    QJsonArray stored(const QString& key) const
    {
        return QJsonDocument::fromJson(defaults->data(key).value_or(QByteArray())).array();
    }
};

TEST_F(SearchHistoryTest, RecordingTrimsCutsAndReplacesTheSameTextInAnyCase)
{
    WebSearchHistoryManager history(*defaults, clock);
    history.addWebSearchHistoryEntry(QStringLiteral("  coffee near me\n"));
    EXPECT_EQ(texts(history.entries()), QStringList{QStringLiteral("coffee near me")});

    // The last text replaces the first despite the different case, which leaves rome, lisbon,
    // coffee near me. That is why index 1 below is lisbon.
    recordInOrder(history, {QStringLiteral("ROME"), QStringLiteral("lisbon"), QStringLiteral("rome")});
    const QUuid oldLisbon = history.entries().at(1).id;
    clock.advanceSeconds(5);
    // Both texts are recorded at the same clock time, and the later call still comes first: equal
    // times keep the order of recording.
    history.addWebSearchHistoryEntry(QStringLiteral("Lisbon"));
    history.addWebSearchHistoryEntry(QStringLiteral("Rome"));
    EXPECT_EQ(texts(history.entries()),
              (QStringList{QStringLiteral("Rome"), QStringLiteral("Lisbon"), QStringLiteral("coffee near me")}));
    // Recording a known text makes a new entry with a new id and the current time; the old one is
    // not edited in place.
    EXPECT_NE(history.entries().at(1).id, oldLisbon);
    EXPECT_EQ(history.entries().at(1).visitedAt, clock.now());

    // 2,500 emoji keep their first 2,000, however many UTF-16 units each takes.
    QString emoji;
    // Each of these is two code points and four UTF-16 units but one visible character. The limit
    // of 2,000 therefore keeps 8,000 units; counting units instead would leave 500 emoji and could
    // cut one in half.
    for (int i = 0; i < 2500; ++i)
        emoji += QStringLiteral("👍🏽");
    history.addWebSearchHistoryEntry(emoji);
    EXPECT_EQ(history.entries().first().text, emoji.left(2000 * QStringLiteral("👍🏽").size()));
}

TEST_F(SearchHistoryTest, BlankTextChangesNothingAndWritesNothing)
{
    WebSearchHistoryManager history(*defaults, clock);
    QSignalSpy changed(&history, &SearchHistoryManager::entriesChanged);
    history.addWebSearchHistoryEntry(QStringLiteral(" \n\t "));
    EXPECT_TRUE(history.entries().isEmpty());
    // The missing key shows that neither building the manager nor the ignored text writes an empty
    // list.
    EXPECT_FALSE(defaults->contains(WebSearchHistoryManager::kKey));
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(SearchHistoryTest, HoldsTwoHundredNewestFirst)
{
    WebSearchHistoryManager history(*defaults, clock);
    for (int i = 0; i < 200; ++i) {
        clock.advanceSeconds(1);
        history.addWebSearchHistoryEntry(QStringLiteral("query %1").arg(i));
    }
    // Already in the full list, so it moves to the front and the size stays at 200. The next text
    // is new, makes 201, and pushes out the oldest, query 0.
    history.addWebSearchHistoryEntry(QStringLiteral("query 150"));
    EXPECT_EQ(history.entries().size(), 200);
    history.addWebSearchHistoryEntry(QStringLiteral("fresh"));
    ASSERT_EQ(history.entries().size(), 200);
    EXPECT_EQ(history.entries().first().text, QStringLiteral("fresh"));
    EXPECT_EQ(history.entries().last().text, QStringLiteral("query 1")); // "query 0" dropped off
    // The cap holds for the stored list too, not just for the one in memory.
    EXPECT_EQ(stored(WebSearchHistoryManager::kKey).size(), 200);
}

TEST_F(SearchHistoryTest, SuggestionsPutPrefixMatchesFirstThenTheNewer)
{
    WebSearchHistoryManager history(*defaults, clock);
    // Newest first the list is unrelated, lego shop, go home, Google Maps. For GO the two texts
    // that start with it lead, the newer before the older, and lego shop follows because it has
    // the letters further in, although it is newer than both. A limit of 2 cuts after the ranking,
    // so lego shop goes. A blank query matches nothing instead of everything.
    recordInOrder(history, {QStringLiteral("Google Maps"), QStringLiteral("go home"), QStringLiteral("lego shop"),
                            QStringLiteral("unrelated")});
    struct Case {
        QString query;
        qsizetype limit;
        QStringList expected;
    } cases[] = {
        {QStringLiteral("GO"),
         8,
         {QStringLiteral("go home"), QStringLiteral("Google Maps"), QStringLiteral("lego shop")}},
        {QStringLiteral("  go  "), 2, {QStringLiteral("go home"), QStringLiteral("Google Maps")}},
        {QStringLiteral("go"), 0, {}},
        {QStringLiteral("   "), 8, {}},
        {QString(), 8, {}},
        {QStringLiteral("zzz"), 8, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        EXPECT_EQ(texts(history.suggestions(c.query, c.limit)), c.expected);
    }
}

TEST_F(SearchHistoryTest, StoredFormIsNewestFirstWithUpperCaseIdsAndReferenceSeconds)
{
    {
        WebSearchHistoryManager history(*defaults, clock);
        recordInOrder(history, {QStringLiteral("first"), QStringLiteral("second")});
    }
    const QJsonArray array = stored(WebSearchHistoryManager::kKey);
    ASSERT_EQ(array.size(), 2);
    const QJsonObject newest = array.at(0).toObject();
    EXPECT_EQ(newest.value(QStringLiteral("text")).toString(), QStringLiteral("second"));
    const QString id = newest.value(QStringLiteral("id")).toString();
    // 36 characters are 32 hex digits and four hyphens; the braces QUuid adds by default would
    // make it 38.
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toUpper());
    EXPECT_DOUBLE_EQ(newest.value(QStringLiteral("visitedAt")).toDouble(), platform::referenceSeconds(clock.now()));

    // A list stored oldest first loads newest first and is written back so.
    QJsonArray reversed{array.at(1), array.at(0)};
    defaults->setData(WebSearchHistoryManager::kKey, QJsonDocument(reversed).toJson());
    WebSearchHistoryManager reloaded(*defaults, clock);
    EXPECT_EQ(texts(reloaded.entries()), (QStringList{QStringLiteral("second"), QStringLiteral("first")}));
    // No entry was added after the reload, so the corrected order in defaults was written by
    // loading itself.
    EXPECT_EQ(stored(WebSearchHistoryManager::kKey).at(0).toObject().value(QStringLiteral("text")).toString(),
              QStringLiteral("second"));
}

TEST_F(SearchHistoryTest, UnreadableHistoryLoadsEmptyAndIsKeptAsideBeforeTheFirstWrite)
{
    // The JSON is well formed, but the id is not a UUID. One such entry makes the whole list count
    // as unreadable.
    const QByteArray broken = R"([{"id": "not-a-uuid", "text": "x", "visitedAt": 1}])";
    defaults->setData(WebSearchHistoryManager::kKey, broken);
    WebSearchHistoryManager history(*defaults, clock);
    EXPECT_TRUE(history.entries().isEmpty());
    // Loading leaves the unreadable bytes where they are and makes no copy yet, so merely opening
    // the history changes nothing in defaults.
    EXPECT_EQ(defaults->data(WebSearchHistoryManager::kKey), broken);
    EXPECT_FALSE(defaults->contains(WebSearchHistoryManager::kKey + QStringLiteral(".unreadable")));

    // The first write would overwrite the old bytes, so they are put under the .unreadable key
    // unchanged, and the list starts again with one entry.
    history.addWebSearchHistoryEntry(QStringLiteral("new"));
    EXPECT_EQ(defaults->data(WebSearchHistoryManager::kKey + QStringLiteral(".unreadable")), broken);
    EXPECT_EQ(stored(WebSearchHistoryManager::kKey).size(), 1);
}

TEST_F(SearchHistoryTest, RemovingAndClearing)
{
    WebSearchHistoryManager history(*defaults, clock);
    recordInOrder(history, {QStringLiteral("a"), QStringLiteral("b")});
    QList<SearchHistoryEntry> entries = history.entries();
    // Copied from a, the older entry, and given the text b, so the list reads b, a, b with three
    // different ids. setEntries accepts the repeated text, unlike recording, which would replace
    // it.
    SearchHistoryEntry twin = entries.at(1);
    twin.text = QStringLiteral("b"); // same text as the other entry, own id
    twin.id = QUuid::createUuid();
    entries.append(twin);
    history.setEntries(entries);

    // Removal goes by id: the first b leaves and its twin stays. Matching by text would have taken
    // both and left a alone.
    history.removeEntry(entries.at(0));
    EXPECT_EQ(texts(history.entries()), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    QSignalSpy changed(&history, &SearchHistoryManager::entriesChanged);
    history.setEntries({});
    // The list is already empty, so the second call emits no signal. The key stays with an empty
    // array and is not removed, which the contains check confirms where the size alone could not.
    history.setEntries({});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(stored(WebSearchHistoryManager::kKey).size(), 0);
    EXPECT_TRUE(defaults->contains(WebSearchHistoryManager::kKey));
}

TEST_F(SearchHistoryTest, WebAndMapsNeverTouchEachOthersKey)
{
    WebSearchHistoryManager web(*defaults, clock);
    MapsHistoryManager maps(*defaults, clock);
    web.addWebSearchHistoryEntry(QStringLiteral("web only"));
    // The maps manager already exists here, so its key would be present if construction or the web
    // entry had written to it.
    EXPECT_FALSE(defaults->contains(MapsHistoryManager::kKey));
    maps.addMapsHistoryEntry(QStringLiteral("Alexanderplatz"));
    EXPECT_EQ(texts(web.entries()), QStringList{QStringLiteral("web only")});
    EXPECT_EQ(texts(maps.entries()), QStringList{QStringLiteral("Alexanderplatz")});
    // The text alex is a prefix of the maps entry, so a shared list would have offered
    // Alexanderplatz.
    EXPECT_TRUE(web.suggestions(QStringLiteral("alex"), 8).isEmpty());
    EXPECT_EQ(stored(WebSearchHistoryManager::kKey).size(), 1);
    EXPECT_EQ(stored(MapsHistoryManager::kKey).size(), 1);
}

} // namespace
