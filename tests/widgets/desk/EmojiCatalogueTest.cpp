// The emoji catalogue built from the system's ICU, the skin-tone rules, the gallery lists and search.
#include "widgets/desk/EmojiCatalogue.h"

#include "platform/unicode/Unicode.h"

#include <QSet>

#include <gtest/gtest.h>

namespace tessarine::widgets::desk {
namespace {

// Builds text from code points. One above U+FFFF takes two QChars, so U+1F44D gives a string of
// size 2, and lengths in QChars are not counts of scalars.
QString scalars(std::initializer_list<char32_t> list)
{
    return QString::fromUcs4(list.begin(), static_cast<qsizetype>(list.size()));
}

// Keeps the order of the entries, so comparing the result also checks the order.
QStringList ids(const QList<EmojiWithName>& entries)
{
    QStringList list;
    for (const EmojiWithName& entry : entries)
        list.append(entry.id);
    return list;
}

const QString thumbsUp = scalars({0x1F44D});
const QString grinning = scalars({0x1F600});

TEST(EmojiCatalogueTest, IdsAreUniqueAndEachBaseComesRightBeforeItsFiveTones)
{
    const QList<EmojiWithName>& catalogue = emojiCatalogue();
    ASSERT_FALSE(catalogue.isEmpty());
    QSet<QString> seen;
    for (qsizetype i = 0; i < catalogue.size(); ++i) {
        EXPECT_FALSE(seen.contains(catalogue[i].id)) << i;
        seen.insert(catalogue[i].id);
        if (i > 0) {
            // Compared as code points because UTF-16 order differs: the surrogates that spell
            // U+1F600 sort below U+FF00. A toned form sorts just after its base, since a sequence
            // comes after its own prefix, and before the next scalar.
            const QList<uint> previous = catalogue[i - 1].id.toUcs4();
            const QList<uint> current = catalogue[i].id.toUcs4();
            EXPECT_TRUE(std::lexicographical_compare(previous.begin(), previous.end(), current.begin(), current.end()))
                << i;
        }
        const QList<uint> scalarList = catalogue[i].id.toUcs4();
        // Toned forms have two scalars and are checked from their base, so they are passed over
        // here.
        if (scalarList.size() != 1 || !skinToneBaseScalars().contains(scalarList[0]))
            continue;
        // The last tone sits at i + 5, so this must stop the test before the loop reads past the
        // end.
        ASSERT_LE(i + 5, catalogue.size() - 1);
        for (int tone = 0; tone < 5; ++tone) {
            const EmojiWithName& toned = catalogue[i + 1 + tone];
            EXPECT_EQ(toned.id, catalogue[i].id + scalars({kSkinToneModifiers[tone]}));
            // The name and the search text carry no tone, so a search finds a base and its toned
            // forms by the same words.
            EXPECT_EQ(toned.name, catalogue[i].name);
            EXPECT_EQ(toned.searchText, catalogue[i].searchText);
        }
    }
    // The modifiers and the regional indicator letters are entries of their own; text-style emoji are not.
    for (const char32_t scalar : {char32_t(0x1F3FB), char32_t(0x1F1E6), char32_t(0x1F1FF)})
        EXPECT_TRUE(seen.contains(scalars({scalar})));
    EXPECT_FALSE(seen.contains(scalars({0x2764})));
    EXPECT_FALSE(seen.contains(scalars({0x270C})));
    EXPECT_EQ(catalogue.first().name.isEmpty(), false);
}

TEST(EmojiCatalogueTest, BaseTableMatchesTheUnicodeDataOfVersion15)
{
    // The counts below hold for one version of the Unicode data. A system ICU with newer or older
    // data would differ without anything being wrong in the table, so the test is skipped there.
    if (platform::unicode::version() != QLatin1String("15.0"))
        GTEST_SKIP() << "the table is Unicode 15's; ICU here reports " << platform::unicode::version().toStdString();
    QSet<char32_t> fromIcu;
    // Walks the whole code space, so a base missing from the table is found as well as one too
    // many.
    for (char32_t scalar = 0; scalar <= 0x10FFFF; ++scalar) {
        if (platform::unicode::isEmojiModifierBase(scalar))
            fromIcu.insert(scalar);
    }
    EXPECT_EQ(fromIcu, skinToneBaseScalars());
    // The table holds nine more bases than the 125 counted below. Those nine, U+270C among them,
    // have no entry in the catalogue, so code must not expect to find an entry for each base.
    EXPECT_EQ(skinToneBaseScalars().size(), 134);
    // 1,152 single scalars and 125 bases with five tones each.
    EXPECT_EQ(emojiCatalogue().size(), 1152 + 125 * 5);
    EXPECT_EQ(emojiCatalogue().first().id, scalars({0x2614}));
}

TEST(EmojiCatalogueTest, SearchTextAddsSynonymsToTheNameWords)
{
    // Gives a marker instead of an empty text when no entry has the id, so a missing emoji cannot
    // be taken for one with no words.
    auto searchTextOf = [](char32_t scalar) {
        for (const EmojiWithName& entry : emojiCatalogue()) {
            if (entry.id == scalars({scalar}))
                return entry.searchText;
        }
        return QStringLiteral("<missing>");
    };
    EXPECT_EQ(searchTextOf(0x1F602), QStringLiteral("face with tears of joy happy"));
    EXPECT_EQ(searchTextOf(0x1F64B), QStringLiteral("person raising one hand"));
    // The hyphen of the Unicode name HEART-SHAPED has become a space, and the two synonyms follow
    // the name's words.
    EXPECT_EQ(searchTextOf(0x1F60D), QStringLiteral("smiling face with heart shaped eyes happy love"));
    // Split into words first, so a longer word that merely contains the one sought does not pass.
    EXPECT_TRUE(searchTextOf(0x1F52E).split(u' ').contains(QStringLiteral("sad")));  // CRYSTAL BALL
    EXPECT_TRUE(searchTextOf(0x1F692).split(u' ').contains(QStringLiteral("fire"))); // FIRE ENGINE
    EXPECT_EQ(emojiSearchText(QString()), QString());
    EXPECT_EQ(emojiSearchText(QStringLiteral("WAVING HAND SIGN")), QStringLiteral("waving hand sign wave"));
}

// A tone as it may be stored, with the modifier it should choose; no modifier means neutral.
struct ToneCase {
    std::optional<QString> tone;
    std::optional<char32_t> modifier;
};

class SkinToneTextTest : public ::testing::TestWithParam<ToneCase> {};

// Only the five modifiers choose a tone, in either case and with spaces around; anything else is neutral
// in the filter and when a tone is applied alike.
TEST_P(SkinToneTextTest, NamesAModifierOrNeutral)
{
    const ToneCase& c = GetParam();
    EXPECT_EQ(skinToneModifier(c.tone), c.modifier);
    // The modifier is appended straight after the base, so thumbs up with 1F3FD becomes U+1F44D
    // U+1F3FD. The pointer and the length 1 pass a single scalar, which needs no terminator.
    const QString expected = c.modifier ? thumbsUp + QString::fromUcs4(&*c.modifier, 1) : thumbsUp;
    EXPECT_EQ(applyingSkinTone(c.tone, thumbsUp), expected);
    // The filter takes a plain string, so an unset tone is passed as a null one, which must also
    // mean neutral.
    const QStringList shown = ids(emojisFiltered(emojiCatalogue(), c.tone.value_or(QString())));
    EXPECT_TRUE(shown.contains(expected));
    // A chosen tone replaces the plain form of a base instead of adding to it, while an emoji that
    // takes no tone is shown in each case.
    EXPECT_EQ(shown.contains(thumbsUp), !c.modifier.has_value());
    EXPECT_TRUE(shown.contains(grinning));
}

// The rejected texts fail for different reasons: 1F600 is a hexadecimal scalar but no modifier,
// +1F3FB has a sign that a lenient number parser would accept, and 110000 is one past the last
// code point.
INSTANTIATE_TEST_SUITE_P(
    Texts, SkinToneTextTest,
    ::testing::Values(ToneCase{std::nullopt, std::nullopt}, ToneCase{QString(), std::nullopt},
                      ToneCase{QStringLiteral("  "), std::nullopt}, ToneCase{QStringLiteral("1F3FB"), 0x1F3FB},
                      ToneCase{QStringLiteral(" 1f3fd\t"), 0x1F3FD}, ToneCase{QStringLiteral("1F3FF"), 0x1F3FF},
                      ToneCase{QStringLiteral("zz"), std::nullopt}, ToneCase{QStringLiteral("0"), std::nullopt},
                      ToneCase{QStringLiteral("1F600"), std::nullopt}, ToneCase{QStringLiteral("+1F3FB"), std::nullopt},
                      ToneCase{QStringLiteral("110000"), std::nullopt}));

TEST(EmojiCatalogueTest, ToneAppliesOnlyToSingleBases)
{
    EXPECT_EQ(applyingSkinTone(QStringLiteral("1F3FD"), grinning), grinning);
    // A thumb that already has a tone keeps it: the chosen one neither replaces the first nor is
    // added as a second modifier.
    EXPECT_EQ(applyingSkinTone(QStringLiteral("1F3FD"), thumbsUp + scalars({0x1F3FB})), thumbsUp + scalars({0x1F3FB}));
}

TEST(EmojiCatalogueTest, RecentsShowInTheChosenToneAndAreLeftOutOfAll)
{
    // The recent is given in its plain form and comes back toned, so leaving recents out of the
    // full list has to go by the toned id.
    const GallerySections sections = gallerySections({thumbsUp, grinning}, 20, QStringLiteral("1F3FE"));
    EXPECT_EQ(ids(sections.recents), (QStringList{thumbsUp + scalars({0x1F3FE}), grinning}));
    const QStringList all = ids(sections.all);
    EXPECT_FALSE(all.contains(thumbsUp + scalars({0x1F3FE})));
    EXPECT_FALSE(all.contains(grinning));
    // The two lists share out the filtered catalogue: whatever is taken as a recent leaves the
    // other list, and nothing is lost or shown twice.
    EXPECT_EQ(sections.recents.size() + sections.all.size(),
              emojisFiltered(emojiCatalogue(), QStringLiteral("1F3FE")).size());
}

TEST(EmojiCatalogueTest, RecentInAnotherToneIsLeftOutAndDoesNotCount)
{
    const QStringList recents = {thumbsUp + scalars({0x1F3FB}), scalars({0x1F525}), scalars({0x1F389})};
    // With no tone chosen, toned forms are filtered out, so the first recent has no entry to show
    // and the other two keep their order.
    const GallerySections sections = gallerySections(recents, 5, std::nullopt);
    EXPECT_EQ(ids(sections.recents), (QStringList{scalars({0x1F525}), scalars({0x1F389})}));
}

TEST(EmojiCatalogueTest, RecentsBeyondTheLimitStayInAll)
{
    QStringList recents;
    // Makes eight recents, U+1F600 to U+1F607. With a limit of 5 the first five are shown as
    // recents and the last three must be found in the full list.
    for (char32_t scalar = 0x1F600; scalar < 0x1F608; ++scalar)
        recents.append(scalars({scalar}));
    const GallerySections sections = gallerySections(recents, 5, std::nullopt);
    EXPECT_EQ(ids(sections.recents), recents.mid(0, 5));
    for (const QString& left : recents.mid(5))
        EXPECT_TRUE(ids(sections.all).contains(left));
}

TEST(EmojiCatalogueTest, PopularEmojisComeFirstInAllWhenTheCatalogueHasThem)
{
    EXPECT_EQ(popularEmojis().size(), 65);
    const QStringList all = ids(gallerySections({}, 20, std::nullopt).all);
    EXPECT_EQ(all.mid(0, 3), (QStringList{grinning, scalars({0x1F604}), scalars({0x1F60A})}));
    // These are not in the catalogue, with or without the variation selector U+FE0F, so they must
    // not reach the gallery by way of the popular list.
    for (const QString& never : {scalars({0x2B50}), scalars({0x2764, 0xFE0F}), scalars({0x270C, 0xFE0F})})
        EXPECT_FALSE(all.contains(never));
    // A popular base shows in the chosen tone.
    const QStringList toned = ids(gallerySections({}, 20, QStringLiteral("1F3FC")).all);
    EXPECT_LT(toned.indexOf(thumbsUp + scalars({0x1F3FC})), 65);
}

TEST(EmojiCatalogueTest, SearchMatchesIdsAndSearchTextsInOrder)
{
    const GallerySections sections = gallerySections({scalars({0x1F498})}, 20, std::nullopt);
    EXPECT_TRUE(isEmptyEmojiQuery(QStringLiteral(" \t ")));
    EXPECT_FALSE(isEmptyEmojiQuery(QStringLiteral(" a ")));

    // The query is trimmed and matched without regard to case; the comparison with the plain query
    // below checks that the result is the same.
    const QList<EmojiWithName> love = emojiSearchResults(sections, QStringLiteral("  LOVE "));
    ASSERT_FALSE(love.isEmpty());
    EXPECT_EQ(love.first().id, scalars({0x1F498})); // the recent comes first
    for (const EmojiWithName& entry : love)
        EXPECT_TRUE(entry.searchText.contains(QStringLiteral("love")));
    EXPECT_EQ(ids(love), ids(emojiSearchResults(sections, QStringLiteral("love"))));

    // An emoji typed as the query matches by id, as its search text holds words and not the
    // character.
    EXPECT_EQ(ids(emojiSearchResults(sections, grinning)), QStringList{grinning});
    EXPECT_TRUE(emojiSearchResults(sections, scalars({0x2B50})).isEmpty());
    // The Kelvin sign is canonically the letter K.
    EXPECT_TRUE(ids(emojiSearchResults(sections, QStringLiteral("\u212Aiss mark"))).contains(scalars({0x1F48B})));
}

} // namespace
} // namespace tessarine::widgets::desk
