/*
 * Compares the output of richTextWithColourEmoji with exact HTML for a table of inputs. Each
 * result sits in one outer pre-wrap span, even for empty text, and each emoji gets an inner span
 * that names the colour font.
 */
#include "platform/symbols/EmojiText.h"

#include <gtest/gtest.h>

using namespace tessarine::platform;

namespace {

// Which characters of a text are set in the colour emoji font, and that each goes whole.
TEST(EmojiText, RichTextSetsWholeEmojiInTheColourFontAndEscapesTheRest)
{
    // The family name is asked of the platform code, so the expected HTML holds whichever font it
    // picks.
    const QString open = QStringLiteral("<span style=\"font-family:'%1'\">").arg(colourEmojiFamily());
    const QString close = QStringLiteral("</span>");
    const QString wrap = QStringLiteral("<span style=\"white-space:pre-wrap\">%1</span>");
    struct Case {
        const char* name;
        QString plain;
        QString html;
    };
    // U+2764 alone stays text, but with U+FE0F after it the pair is an emoji. The family is three
    // people joined by U+200D in one span; the thumb with its skin tone follows directly and must
    // open a second span.
    const Case cases[] = {
        {"plain text, digits and signs stay text", QStringLiteral("# 7 * (c) \u00a9 \u2764"),
         wrap.arg(QStringLiteral("# 7 * (c) \u00a9 \u2764"))},
        {"markup is shown, not obeyed", QStringLiteral("<i>a</i> & \"b\""),
         wrap.arg(QStringLiteral("&lt;i&gt;a&lt;/i&gt; &amp; &quot;b&quot;"))},
        {"line breaks and runs of spaces kept", QStringLiteral("a  b\nc"), wrap.arg(QStringLiteral("a  b<br/>c"))},
        {"an emoji by default", QString::fromUcs4(U"ok \U0001F389"),
         wrap.arg(QStringLiteral("ok ") + open + QString::fromUcs4(U"\U0001F389") + close)},
        {"a heart asked for as emoji", QString::fromUcs4(U"\u2764\uFE0F!"),
         wrap.arg(open + QString::fromUcs4(U"\u2764\uFE0F") + close + QStringLiteral("!"))},
        {"a keycap is one emoji", QString::fromUcs4(U"1\uFE0F\u20E3"),
         wrap.arg(open + QString::fromUcs4(U"1\uFE0F\u20E3") + close)},
        {"a family and a skin tone stay whole",
         QString::fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F467\U0001F44D\U0001F3FD"),
         wrap.arg(open + QString::fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F467") + close + open
                  + QString::fromUcs4(U"\U0001F44D\U0001F3FD") + close)},
        {"empty", QString(), wrap.arg(QString())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(richTextWithColourEmoji(c.plain), c.html);
    }
}

} // namespace
