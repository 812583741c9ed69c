// Unicode data from ICU: emoji properties, names, grapheme clusters, canonical equivalence.
#include "platform/unicode/ClipboardTextDecoder.h"
#include "platform/unicode/Unicode.h"

#include <gtest/gtest.h>

namespace tessarine::platform::unicode {
namespace {

TEST(UnicodeTest, EmojiPropertiesAndNames)
{
    EXPECT_TRUE(hasEmoji(0x1F600) && hasEmojiPresentation(0x1F600));
    EXPECT_TRUE(hasEmoji(0x2764) && !hasEmojiPresentation(0x2764)); // text style by default
    // A digit has the emoji property because it starts keycap sequences, so hasEmoji alone does
    // not mean that a character is drawn as an emoji.
    EXPECT_TRUE(hasEmoji(U'7'));
    EXPECT_TRUE(isEmojiModifierBase(0x1F44D));
    EXPECT_FALSE(isEmojiModifierBase(0x1F600));
    EXPECT_EQ(characterName(0x1F600), QStringLiteral("GRINNING FACE"));
    EXPECT_EQ(characterName(0xE000), QString()); // private use has no name
    EXPECT_TRUE(isDecimalDigit(0x0663));
    EXPECT_FALSE(isDecimalDigit(U'x'));
    EXPECT_FALSE(version().isEmpty());
}

TEST(UnicodeTest, GraphemesKeepSequencesTogether)
{
    // Five clusters: a with a combining acute, a thumbs up with a skin tone, two regional
    // indicators making one flag, a man joined to a laptop by U+200D, and a plain z.
    const QString text = QStringLiteral("a\u0301\U0001F44D\U0001F3FD\U0001F1E9\U0001F1EA\U0001F468\u200D\U0001F4BBz");
    const QStringList pieces = graphemes(text);
    EXPECT_EQ(pieces.size(), 5);
    // Joining the pieces must give the input back exactly, so the split may not drop, reorder or
    // normalise anything.
    EXPECT_EQ(pieces.join(QString()), text);
    EXPECT_EQ(pieces[1], QStringLiteral("\U0001F44D\U0001F3FD"));
    EXPECT_TRUE(graphemes(QString()).isEmpty());
}

TEST(UnicodeTest, CanonicallyEquivalentTextMatches)
{
    EXPECT_TRUE(containsCanonically(QStringLiteral("caf\u00E9 au lait"), QStringLiteral("cafe\u0301")));
    EXPECT_TRUE(containsCanonically(QStringLiteral("cafe\u0301"), QStringLiteral("caf\u00E9")));
    // Canonical equivalence is not accent folding: a bare e must not match an e with an acute.
    EXPECT_FALSE(containsCanonically(QStringLiteral("cafe"), QStringLiteral("caf\u00E9")));
    EXPECT_EQ(nfc(QStringLiteral("\u212B")), QStringLiteral("\u00C5"));
}

// Clipboard text as owners send it: UTF-8, and the CESU-8 of Tk and Java programs (each surrogate half
// of a character past U+FFFF in three bytes), whole or in pieces split at every byte.
TEST(ClipboardTextDecoderTest, ReadsUtf8AndSeparatelyEncodedSurrogatesWhereverThePiecesSplit)
{
    // A surrogate half without its partner costs one U+FFFD per byte: three for one half, six for
    // two in the wrong order. Literals are broken before a b because a hex escape would take that
    // letter as one more digit.
    const struct {
        const char* what;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"plain UTF-8", "caf\xc3\xa9 \xe2\x82\xac", QStringLiteral("caf\u00e9 \u20ac")},
        {"an emoji as UTF-8",
         "a\xf0\x9f\x98\x80"
         "b",
         QStringLiteral("a\U0001F600b")},
        {"an emoji as CESU-8 (Tk)",
         "a\xed\xa0\xbd\xed\xb8\x80"
         "b",
         QStringLiteral("a\U0001F600b")},
        {"a flag, two CESU-8 pairs", "\xed\xa0\xbc\xed\xb7\xab\xed\xa0\xbc\xed\xb7\xb7",
         QStringLiteral("\U0001F1EB\U0001F1F7")},
        {"a high half alone", "x\xed\xa0\xbdy", QStringLiteral("x\uFFFD\uFFFD\uFFFDy")},
        {"a low half alone", "x\xed\xb8\x80y", QStringLiteral("x\uFFFD\uFFFD\uFFFDy")},
        {"halves the wrong way round", "\xed\xb8\x80\xed\xa0\xbd", QString(6, QChar::ReplacementCharacter)},
        {"a byte that is no UTF-8", "x\xffy", QStringLiteral("x\uFFFDy")},
        // Marked as plain UTF-8 decoding marks it.
        {"an unfinished sequence at the end", "ab\xe2\x82", QString::fromUtf8("ab\xe2\x82")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClipboardTextDecoder whole;
        QString all = whole.decode(c.bytes);
        all += whole.finish();
        EXPECT_EQ(all, c.text);
        // Both pieces are non-empty, as split runs from 1 to size - 1. The decoder must hold back
        // an incomplete tail, even a complete high half whose low half may still come, until the
        // next piece or finish() settles it.
        for (qsizetype split = 1; split < c.bytes.size(); ++split) {
            ClipboardTextDecoder pieces;
            QString text = pieces.decode(c.bytes.left(split));
            text += pieces.decode(c.bytes.mid(split));
            text += pieces.finish();
            EXPECT_EQ(text, c.text) << "split at " << split;
        }
        ClipboardTextDecoder bytes;
        QString text;
        // Fed like this, a CESU-8 pair spans six calls, so the held state must survive more than
        // one boundary.
        for (const char byte : c.bytes)
            text += bytes.decode(QByteArrayView(&byte, 1));
        text += bytes.finish();
        EXPECT_EQ(text, c.text) << "one byte at a time";
    }
}

} // namespace
} // namespace tessarine::platform::unicode
