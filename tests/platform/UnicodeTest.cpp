// Unicode data from ICU: emoji properties, names, grapheme clusters, canonical equivalence.
#include "platform/unicode/Unicode.h"

#include <gtest/gtest.h>

namespace tessarine::platform::unicode {
namespace {

TEST(UnicodeTest, EmojiPropertiesAndNames)
{
    EXPECT_TRUE(hasEmoji(0x1F600) && hasEmojiPresentation(0x1F600));
    EXPECT_TRUE(hasEmoji(0x2764) && !hasEmojiPresentation(0x2764)); // text style by default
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
    const QString text = QStringLiteral("a\u0301\U0001F44D\U0001F3FD\U0001F1E9\U0001F1EA\U0001F468\u200D\U0001F4BBz");
    const QStringList pieces = graphemes(text);
    EXPECT_EQ(pieces.size(), 5);
    EXPECT_EQ(pieces.join(QString()), text);
    EXPECT_EQ(pieces[1], QStringLiteral("\U0001F44D\U0001F3FD"));
    EXPECT_TRUE(graphemes(QString()).isEmpty());
}

TEST(UnicodeTest, CanonicallyEquivalentTextMatches)
{
    EXPECT_TRUE(containsCanonically(QStringLiteral("caf\u00E9 au lait"), QStringLiteral("cafe\u0301")));
    EXPECT_TRUE(containsCanonically(QStringLiteral("cafe\u0301"), QStringLiteral("caf\u00E9")));
    EXPECT_FALSE(containsCanonically(QStringLiteral("cafe"), QStringLiteral("caf\u00E9")));
    EXPECT_EQ(nfc(QStringLiteral("\u212B")), QStringLiteral("\u00C5"));
}

} // namespace
} // namespace tessarine::platform::unicode
