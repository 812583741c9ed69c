/*
 * Checks how lists of records are stored as JSON and read back: UUID text, dates as seconds,
 * strict decoding, the aside copy of an unreadable value, and writing with a fixed field order.
 * The decoding cases go through decodeRecordList, which hands an element's object to decodeSample;
 * that reads the fields through a RecordReader and gives nothing if the reader is not ok. The
 * keeper case runs on in-memory defaults.
 */
#include "platform/defaults/StoredRecords.h"
#include "platform/defaults/UserDefaults.h"

#include <gtest/gtest.h>

#include <QJsonObject>

using namespace tessarine::platform;

namespace {

struct Sample {
    QUuid id;
    QDateTime at;
    std::optional<QByteArray> bytes;
};

std::optional<Sample> decodeSample(const QJsonObject& object)
{
    RecordReader reader(object);
    // All three fields are read before ok() is asked, so one check covers them; the sample holds
    // usable values only if it passes.
    Sample sample{reader.requiredUuid("id"), reader.requiredDate("at"), reader.optionalData("bytes")};
    if (!reader.ok())
        return std::nullopt;
    return sample;
}

std::optional<QList<Sample>> decode(const char* json)
{
    return decodeRecordList<Sample>(QByteArray(json), decodeSample);
}

} // namespace

TEST(StoredRecords, UuidTextIsUpperCaseAndParsingAcceptsOnlyTheHyphenatedForm)
{
    const QUuid id = QUuid::fromString(QStringLiteral("{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0}"));
    EXPECT_EQ(uuidText(id), "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    EXPECT_EQ(uuidFromText("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"), id);
    // In order: braces, no hyphens, one digit short, empty, and plain text. QUuid's own parser
    // takes the braced form, so uuidFromText has to be stricter than it.
    for (const char* bad : {"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}", "0F1E2D3C4B5A69788796A5B4C3D2E1F0",
                            "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F", "", "not-a-uuid"})
        EXPECT_FALSE(uuidFromText(bad)) << bad;
}

TEST(StoredRecords, DatesCountSecondsFrom2001)
{
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    EXPECT_EQ(referenceSeconds(reference), 0.0);
    EXPECT_EQ(referenceSeconds(reference.addMSecs(1500)), 1.5);
    EXPECT_EQ(dateFromReferenceSeconds(-0.25), reference.addMSecs(-250));
    const QDateTime now = QDateTime::currentDateTime();
    // The current time has milliseconds, so the trip through a double must give back the same
    // millisecond. QDateTime compares instants, so a local time may equal a UTC one.
    EXPECT_EQ(dateFromReferenceSeconds(referenceSeconds(now)), now);
}

TEST(StoredRecords, OneBadElementMakesTheWholeListUnreadable)
{
    const char* id = "\"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0\"";
    // An unknown key is ignored and a null for the optional field reads as absent, so neither
    // spoils the record.
    auto good = decode(QByteArray("[{\"id\":" + QByteArray(id) + ",\"at\":10,\"extra\":[1],\"bytes\":null}]"));
    ASSERT_TRUE(good);
    ASSERT_EQ(good->size(), 1);
    EXPECT_FALSE(good->first().bytes);
    EXPECT_EQ(referenceSeconds(good->first().at), 10.0);

    const struct {
        QByteArray json;
        const char* why;
    } cases[] = {
        {"{}", "not an array"},
        {"[1]", "element not an object"},
        {"[{\"at\":1}]", "missing id"},
        {"[{\"id\":null,\"at\":1}]", "null id"},
        {"[{\"id\":\"nope\",\"at\":1}]", "invalid UUID"},
        {"[{\"id\":" + QByteArray(id) + ",\"at\":\"1\"}]", "date as text"},
        {"[{\"id\":" + QByteArray(id) + ",\"at\":1,\"bytes\":\"a$==\"}]", "bad Base64"},
        {"[{\"id\":" + QByteArray(id) + ",\"at\":1,\"bytes\":\"YQ\"}]", "unpadded Base64"},
        {"[{\"id\":" + QByteArray(id) + ",\"at\":1},{\"id\":" + QByteArray(id) + "}]", "second element broken"},
        {"[{\"id\":", "truncated"},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(decodeRecordList<Sample>(c.json, decodeSample)) << c.why;
}

TEST(StoredRecords, AnUnreadableValueIsCopiedAsideOnceBeforeTheFirstWrite)
{
    auto defaults = UserDefaults::inMemory();
    defaults->setData("list", "garbage");
    UnreadableValueKeeper keeper(*defaults, "list");
    keeper.markUnreadable();
    EXPECT_FALSE(defaults->contains("list.unreadable")) << "loading alone must not write";

    keeper.keepAsideBeforeWrite();
    defaults->setData("list", "[]");
    EXPECT_EQ(defaults->data("list.unreadable"), QByteArray("garbage"));

    // The stored value is now "[]"; a second copy here would replace "garbage", the only trace of
    // what could not be read.
    keeper.keepAsideBeforeWrite();
    defaults->setData("list", "[1]");
    EXPECT_EQ(defaults->data("list.unreadable"), QByteArray("garbage")) << "the aside copy is taken once";
}

// Records written with their fields in the format's own order read back as the same objects, whatever
// their texts hold.
TEST(StoredRecords, OrderedRecordsKeepTheirFieldOrderAndReadBackUnchanged)
{
    // The texts need escaping or lie outside ASCII, one even outside the 16-bit range. The empty
    // record must still take its place in the array, and a null value must keep its key.
    const QList<OrderedRecord> records = {
        {{QStringLiteral("id"), QStringLiteral("A\"B\\C\n\u00e9\U0001F600")},
         {QStringLiteral("createdAt"), 787654321.25},
         {QStringLiteral("durationSeconds"), 3}},
        {},
        {{QStringLiteral("z"), QJsonValue(true)}, {QStringLiteral("a"), QJsonValue()}},
    };
    const QByteArray json = encodeOrderedRecordArray(records);
    EXPECT_TRUE(json.startsWith("[{\"id\":\"A\\\"B\\\\C\\n")) << json.toStdString();
    EXPECT_LT(json.indexOf("\"createdAt\""), json.indexOf("\"durationSeconds\""));
    EXPECT_LT(json.indexOf("\"z\""), json.indexOf("\"a\""));
    const std::optional<QJsonArray> back = recordArray(json);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 3);
    // QJsonObject keeps its keys sorted, so this comparison sees only keys and values; the order
    // of fields is checked on the raw text above.
    for (qsizetype i = 0; i < records.size(); ++i) {
        QJsonObject expected;
        for (const auto& [key, value] : records.at(i))
            expected.insert(key, value);
        EXPECT_EQ(back->at(i).toObject(), expected) << i;
    }
    EXPECT_EQ(encodeOrderedRecordArray({}), "[]");
}
