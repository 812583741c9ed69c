/*
 * Checks the plain data steps of the feed, with no network and no window. JSON text becomes a
 * payload or an error, the payload's news block becomes a trimmed and shortened strip item or
 * nothing, link texts are accepted or refused, and version texts are put in order. Wrong types in
 * known members are refused at decoding, while blank or unsuitable text decodes and is dropped
 * only when the strip item is made. The larger tests are tables run in a loop, so a new rule is
 * usually one more row.
 */
#include "feed/AppStatusManager.h"
#include "feed/AppStatusPayload.h"
#include "feed/StripNewsItem.h"

#include <gtest/gtest.h>

using tessarine::feed::AppStatusManager;
using tessarine::feed::AppStatusPayload;
using tessarine::feed::StripNewsItem;
using tessarine::feed::webLink;

TEST(AppStatusPayload, DecodesKnownMembersStrictly)
{
    struct Case {
        const char* json;
        bool decodes;
    };
    // An absent member, a null and an unknown member are all accepted. The number under "other"
    // passes because latestVersion is checked only inside release. Decoding fails on a known
    // member of the wrong type, a top level that is not an object, and text that is cut short or
    // empty.
    const Case cases[] = {
        {R"({})", true},
        {R"({"release":null,"news":null})", true},
        {R"({"release":{"latestVersion":null},"news":{"title":null,"message":null,"url":null}})", true},
        {R"({"release":{},"news":{},"other":{"latestVersion":5}})", true},
        {R"({"release":{"latestVersion":"1.0","build":7}})", true},
        {R"({"release":{"latestVersion":3}})", false},
        {R"({"release":{"latestVersion":["1.0"]}})", false},
        {R"({"release":"1.0"})", false},
        {R"({"news":"hello"})", false},
        {R"({"news":{"title":true}})", false},
        {R"({"news":{"url":{}}})", false},
        {R"({"Release":{"LatestVersion":3}})", true}, // keys match exactly, so these are unknown members
        {R"([])", false},
        {R"("text")", false},
        {R"({"release":)", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const auto payload = AppStatusPayload::fromJson(c.json);
        EXPECT_EQ(payload.has_value(), c.decodes);
        if (!payload) {
            // The wording of the error is left open, but it may not be empty.
            EXPECT_FALSE(payload.error().isEmpty());
        }
    }
}

TEST(AppStatusPayload, EncodesCompactlyWithAbsentFieldsLeftOut)
{
    AppStatusPayload payload;
    payload.release = AppStatusPayload::ReleaseBlock{QString("2.0")};
    // The unset middle value is the message. No other value here contains that word, so finding it
    // in the output could only mean that its key was written.
    payload.news = AppStatusPayload::NewsBlock{QString("T"), std::nullopt, QString("https://a.test")};
    const QByteArray json = payload.toJson();
    EXPECT_FALSE(json.contains('\n'));
    EXPECT_FALSE(json.contains("message"));
    // A key that was left out has to come back as nullopt; an empty string in its place would
    // break the equality.
    EXPECT_EQ(AppStatusPayload::fromJson(json), payload);
    EXPECT_EQ(AppStatusPayload().toJson(), "{}");
}

TEST(StripNewsItem, MadeFromTheNewsMember)
{
    using News = AppStatusPayload::NewsBlock;
    struct Case {
        const char* label;
        std::optional<News> news;
        std::optional<StripNewsItem> expected;
    };
    // An item needs a title or a message: a link alone gives none, and a message without a title
    // is headed "News". The length limits include the ellipsis, so 300 letters become 199 plus the
    // mark, and 5000 become 1999 plus the mark. In the last row 198 letters and two emoji make 202
    // UTF-16 units; cutting after 199 would keep half an emoji, so the cut moves back to 198.
    const Case cases[] = {
        {"no member", std::nullopt, std::nullopt},
        {"empty object", News{}, std::nullopt},
        {"title only", News{" Hello\n", std::nullopt, std::nullopt},
         StripNewsItem{"Hello", std::nullopt, std::nullopt}},
        {"message only", News{std::nullopt, "Body", std::nullopt},
         StripNewsItem{"News", QString("Body"), std::nullopt}},
        {"blank title with message", News{"  ", "Body", "https://a.test/x"},
         StripNewsItem{"News", QString("Body"), QString("https://a.test/x")}},
        {"url only", News{std::nullopt, std::nullopt, "https://a.test"}, std::nullopt},
        {"blank fields count as absent", News{"T", " \t", "\n"}, StripNewsItem{"T", std::nullopt, std::nullopt}},
        {"non-web link dropped", News{"T", std::nullopt, "file:///home"},
         StripNewsItem{"T", std::nullopt, std::nullopt}},
        {"long texts cut to what the notice shows", News{QString(300, 'a'), QString(5000, 'b'), std::nullopt},
         StripNewsItem{QString(199, 'a') + QChar(0x2026), QString(1999, 'b') + QChar(0x2026), std::nullopt}},
        {"a cut never splits a surrogate pair",
         News{QString(198, 'a') + QString::fromUtf8("\U0001F600\U0001F600"), std::nullopt, std::nullopt},
         StripNewsItem{QString(198, 'a') + QChar(0x2026), std::nullopt, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(StripNewsItem::fromNewsBlock(c.news), c.expected);
    }
}

TEST(StripNewsItem, OnlyAbsoluteWebAddressesAreLinks)
{
    for (const char* good : {"https://a.test", "http://a.test/path?q=1", "HTTPS://A.test/x", " https://a.test "})
        EXPECT_TRUE(webLink(good)) << good;
    // A web scheme alone is not enough: the host must be there and be valid, which rules out the
    // last three.
    for (const char* bad : {"", "a.test", "/etc/passwd", "file:///etc/passwd", "ftp://a.test", "mailto:x@a.test",
                            "javascript:alert(1)", "https://", "https:///path", "http://a b.test/"})
        EXPECT_FALSE(webLink(bad)) << bad;
}

TEST(VersionOrder, ComparesDottedComponentsAsIntegers)
{
    struct Case {
        QString a;
        QString b;
        int expected;
    };
    // Missing components count as 0, so 1.2 equals 1.2.0. Empty ones are skipped, so 1..2 equals
    // 1.2 and is not read as 1.0.2. A sign or a letter keeps a component from counting as its
    // digits: "+5" equals 0 and "x2" sorts below 1.
    const Case cases[] = {
        {"1.10", "1.9", 1},
        {"1.2", "1.2.0", 0},
        {"2.0-beta", "2.0", 0},
        {"x2", "1", -1},
        {"3", "", 1},
        {"", "", 0},
        {"1..2", "1.2", 0},
        {".1.", "1", 0},
        {"1.02", "1.2", 0},
        {"1.2.3", "1.2.4", -1},
        {"10", "9.99.99", 1},
        // Digits of another script are numeric but do not read as an integer, so they count as 0.
        {"\u0663", "0", 0},
        {"1.\u0663", "1.1", -1},
        // Beyond 64 bits reads as 0.
        {"99999999999999999999", "1", -1},
        {"9223372036854775807", "9223372036854775806", 1},
        {"+5", "0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.a + " vs " + c.b).toStdString());
        EXPECT_EQ(AppStatusManager::compareVersions(c.a, c.b), c.expected);
        // Swapping the arguments must flip the sign, so each row also tests the opposite order.
        EXPECT_EQ(AppStatusManager::compareVersions(c.b, c.a), -c.expected);
    }
}
