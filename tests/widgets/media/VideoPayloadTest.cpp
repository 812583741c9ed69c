/*
 * Checks the text format in which the page scripts answer and the options that are written into
 * those scripts. A probe answer goes through unquoting, strict base64, then JSON with typed
 * fields, and the tests feed good and bad input to each of these stages. No browser or controller
 * is involved.
 */
#include "platform/browser/BrowserAutomation.h"
#include "widgets/media/VideoPageScripts.h"

#include <gtest/gtest.h>

namespace tessarine::widgets::media {
namespace {

// Takes raw bytes rather than a VideoProbePayload, so malformed JSON and wrongly typed fields can
// be encoded too.
QString b64(const QByteArray& json)
{
    return QString::fromLatin1(json.toBase64());
}

TEST(VideoScriptAnswers, UnquotingTrimsAndRemovesOnePairOfQuotes)
{
    // A lone quote has no partner and stays, while doubled quotes lose just the outer pair.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"  none\n", "none"}, {"\"clicked\"", "clicked"},
        {"\"", "\""},         {"\"\"twice\"\"", "\"twice\""},
        {"\"\"", ""},         {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::unquoteScriptResult(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(VideoScriptAnswers, PayloadDecodingKeepsDefaultsAndRefusesWrongTypes)
{
    // Missing and unknown keys are accepted, but one known key of the wrong type refuses the whole
    // payload: 12.5 fails because c must be a whole number.
    const struct {
        const char* json;
        bool ok;
    } cases[] = {
        {R"({"p":true,"t":"A","c":12,"d":3725,"th":"","svc":"youtube","pip":false})", true},
        {R"({"p":true,"t":"Only two"})", true},
        {R"({"p":true,"c":12.5})", false},
        {R"({"p":"yes"})", false},
        {R"({"t":5})", false},
        {R"({"svc":3})", false},
        {R"({"extra":[1,2],"pip":true})", true},
        {R"([1,2])", false},
        {R"(not json)", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeVideoProbeResult(b64(c.json)).has_value(), c.ok) << c.json;

    const auto twoKeys = decodeVideoProbeResult(b64(R"({"p":true,"t":"Only two"})"));
    ASSERT_TRUE(twoKeys);
    EXPECT_EQ(twoKeys->c, 0);
    EXPECT_EQ(twoKeys->d, 0);
    EXPECT_FALSE(twoKeys->th);
    EXPECT_FALSE(twoKeys->svc);
    EXPECT_FALSE(twoKeys->pip);
}

TEST(VideoScriptAnswers, OnlyStrictBase64OfAPayloadCounts)
{
    // The JSON is 21 bytes, which makes 28 base64 characters without padding. Dropping the last
    // one below leaves 27, not a multiple of four, and a line break after the eighth is refused
    // although one after the closing quote is trimmed.
    const QString good = b64(R"({"p":true,"t":"Film"})");
    EXPECT_TRUE(decodeVideoProbeResult(good));
    EXPECT_TRUE(decodeVideoProbeResult("\"" + good + "\"\n"));
    EXPECT_FALSE(decodeVideoProbeResult("none"));
    EXPECT_FALSE(decodeVideoProbeResult(" error "));
    EXPECT_FALSE(decodeVideoProbeResult(good.left(8) + "\n" + good.mid(8)));
    EXPECT_FALSE(decodeVideoProbeResult(good.left(good.size() - 1)));
    // Valid base64 is not enough; the decoded bytes must also parse as a payload.
    EXPECT_FALSE(decodeVideoProbeResult(b64("plain text, not JSON")));
}

TEST(VideoScriptAnswers, TitlesOutsideAsciiSurviveTheRoundTrip)
{
    VideoProbePayload payload;
    payload.p = true;
    // Accents, CJK, an emoji beyond 16 bits and embedded quotes cover both the UTF-8 step and JSON
    // escaping.
    payload.t = QStringLiteral("Amélie — 東京 🎬 \"quoted\"");
    payload.svc = QStringLiteral("netflix");
    const auto decoded = decodeVideoProbeResult(QString::fromLatin1(payload.toJson().toBase64()));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, payload);
}

TEST(VideoScriptAnswers, SeekScriptCarriesTheSignedStep)
{
    EXPECT_TRUE(buildSeekScript(-10).contains("var d=-10;"));
    EXPECT_TRUE(buildSeekScript(30).contains("var d=30;"));
    EXPECT_TRUE(buildVideoProbeScript(true, false).contains("var SHOW=true,PREFER=false;"));
    EXPECT_TRUE(buildVideoProbeScript(false, true).contains("var SHOW=false,PREFER=true;"));
}

} // namespace
} // namespace tessarine::widgets::media
