// Categories, previews and colours of clipboard entries.
#include "widgets/desk/ClipboardItem.h"

#include <gtest/gtest.h>

namespace tessarine::widgets::desk {
namespace {

// Checks what a ClipboardItem works out from its fields, namely its category, preview text and
// colour swatch, and parseClipboardColor on its own. Items from textItem carry only an id and
// content, so their category rests on the text alone; the test of files and pictures fills in the
// other fields itself. Two tables feed parameterised tests, one test per row, so a new case needs
// only a new row. Many texts fit more than one rule, and the expected values fix which rule wins.
ClipboardItem textItem(const QString& text)
{
    ClipboardItem item;
    item.id = QUuid::createUuid();
    item.content = text;
    return item;
}

struct CategoryCase {
    const char* text;
    ClipboardItemCategory expected;
};

class ClipboardCategoryTest : public ::testing::TestWithParam<CategoryCase> {};

TEST_P(ClipboardCategoryTest, TextFallsInItsCategory)
{
    const CategoryCase& c = GetParam();
    EXPECT_EQ(rawValue(textItem(QString::fromUtf8(c.text)).category()), rawValue(c.expected)) << c.text;
}

// For a leading # the length decides: #abc and #AABBCCDD are colours, #abcd with four digits is
// not, and #xyz passes without being hex. A link is found anywhere in the text, while an email
// address must be the whole of it. Two spaces in a row are enough to make prose count as code.
INSTANTIATE_TEST_SUITE_P(
    Rules, ClipboardCategoryTest,
    ::testing::Values(
        CategoryCase{"HTTPS://EXAMPLE.COM", ClipboardItemCategory::link},
        CategoryCase{"www.example.org", ClipboardItemCategory::link},
        CategoryCase{"see ftp://files.example.org for it", ClipboardItemCategory::link},
        CategoryCase{"  \n  \t", ClipboardItemCategory::text}, CategoryCase{"let x = 1", ClipboardItemCategory::code},
        // The marker is case-sensitive: a digit without address word or comma is plain text.
        CategoryCase{"Let x = 1", ClipboardItemCategory::text},
        CategoryCase{"Plain prose  with two spaces", ClipboardItemCategory::code},
        CategoryCase{"a\tb", ClipboardItemCategory::code},
        // Tabular text meets the code markers first, so no entry is ever a table.
        CategoryCase{"a\tb\nc\td", ClipboardItemCategory::code}, CategoryCase{"#abc", ClipboardItemCategory::color},
        CategoryCase{"#xyz", ClipboardItemCategory::color}, CategoryCase{"#abcd", ClipboardItemCategory::text},
        CategoryCase{"#AABBCCDD", ClipboardItemCategory::color},
        CategoryCase{"rgb(1, 2)", ClipboardItemCategory::color}, CategoryCase{"Green", ClipboardItemCategory::color},
        CategoryCase{"jane.doe@example.co", ClipboardItemCategory::email},
        CategoryCase{"mail jane@example.co", ClipboardItemCategory::text},
        CategoryCase{"221 Baker Street", ClipboardItemCategory::address},
        CategoryCase{"Test 12", ClipboardItemCategory::address},
        CategoryCase{"Berlin, 10115", ClipboardItemCategory::address},
        CategoryCase{"Baker Street", ClipboardItemCategory::text},
        // Any Unicode decimal digit counts for an address.
        CategoryCase{"\xD9\xA1\xD9\xA2 Main Rd", ClipboardItemCategory::address}));

TEST(ClipboardItemTest, ImageDataWinsOverTheFileItCameFrom)
{
    ClipboardItem item;
    item.content = QStringLiteral("photo.png");
    item.filePath = QStringLiteral("/home/u/photo.png");
    EXPECT_EQ(item.category(), ClipboardItemCategory::file);
    EXPECT_EQ(item.displayText(), QStringLiteral("photo.png"));
    // Four bytes that decode to no picture are enough: the category asks whether image data is
    // there, not whether it is valid.
    item.imageData = QByteArray("\x89PNG", 4);
    EXPECT_EQ(item.category(), ClipboardItemCategory::image);
    EXPECT_EQ(item.displayText(), QStringLiteral("Image"));
}

TEST(ClipboardItemTest, PreviewIsTrimmedAndCutAtSixtyCharacters)
{
    const QString sixty(60, u'a');
    EXPECT_EQ(textItem(sixty).displayText(), sixty);
    // The ellipsis comes on top of the sixty characters kept, so a cut preview is 61 long.
    EXPECT_EQ(textItem(sixty + u'b').displayText(), sixty + QChar(0x2026));
    EXPECT_EQ(textItem(QStringLiteral("\n\nhello\n")).displayText(), QStringLiteral("hello"));
    EXPECT_EQ(textItem(QStringLiteral(" \n ")).displayText(), QStringLiteral("(empty)"));
    EXPECT_EQ(ClipboardItem{}.displayText(), QStringLiteral("(empty)"));
    // A letter with a combining mark is one character: sixty of them are shown whole.
    QString accented;
    for (int i = 0; i < 60; ++i)
        accented += QStringLiteral("e\u0301");
    // These sixty characters take 120 code units; a cut counted in code units would stop after
    // thirty letters.
    EXPECT_EQ(textItem(accented).displayText(), accented);
    EXPECT_EQ(textItem(accented + u'x').displayText(), accented + QChar(0x2026));
}

TEST(ClipboardItemTest, SwatchOnlyForColourEntries)
{
    EXPECT_EQ(textItem(QStringLiteral(" #abc ")).swatchColor(), QColor(0xaa, 0xbb, 0xcc));
    // The category is colour all the same; with only two of three components there is nothing to
    // paint.
    EXPECT_FALSE(textItem(QStringLiteral("rgb(1, 2)")).swatchColor());
    // Code before colour: this is code and has no swatch.
    EXPECT_FALSE(textItem(QStringLiteral("rgb(1,  2, 3)")).swatchColor());
}

struct ColorCase {
    const char* text;
    std::optional<QColor> expected;
};

class ClipboardColorTest : public ::testing::TestWithParam<ColorCase> {};

TEST_P(ClipboardColorTest, ParsesAsTheColourItNames)
{
    const ColorCase& c = GetParam();
    const std::optional<QColor> color = parseClipboardColor(QString::fromUtf8(c.text));
    // Compared first, so that the expected value is opened below only when both sides hold a
    // colour.
    ASSERT_EQ(color.has_value(), c.expected.has_value()) << c.text;
    if (color) {
        // rgba() brings both colours to 8 bits a channel, so an opacity built from a fraction
        // compares equal despite QColor's finer inner precision.
        EXPECT_EQ(color->rgba(), c.expected->rgba()) << c.text;
    }
}

// Components above 255 are held at 255, so rgb(300, 20, 10) starts with 255. In the eight-digit
// form the last pair is the opacity, 0x80 = 128, and a pair that is not hex leaves the colour
// opaque. An opacity written as a whole number counts from 0 to 255, so 51 stays 51.
INSTANTIATE_TEST_SUITE_P(
    Forms, ClipboardColorTest,
    ::testing::Values(ColorCase{"#abc", QColor(0xaa, 0xbb, 0xcc)}, ColorCase{"#xyz", QColor(0, 0, 0)},
                      ColorCase{"#A1B2C3", QColor(0xa1, 0xb2, 0xc3)}, ColorCase{"#ff000080", QColor(255, 0, 0, 128)},
                      ColorCase{"#ff0000zz", QColor(255, 0, 0, 255)}, ColorCase{"#abcd", std::nullopt},
                      ColorCase{"rgb(300, 20, 10)", QColor(255, 20, 10)},
                      ColorCase{"rgba(10, 20, 30, 255)", QColor(10, 20, 30, 255)},
                      ColorCase{"rgba(10, 20, 30, 51)", QColor(10, 20, 30, 51)},
                      // An opacity written as a fraction is that fraction, not the numbers 0 and 5.
                      ColorCase{"rgba(255, 0, 0, 0.5)", QColor::fromRgbF(1, 0, 0, 0.5)},
                      ColorCase{"rgba(255, 0, 0, .25)", QColor::fromRgbF(1, 0, 0, 0.25)},
                      ColorCase{"rgb(1, 2)", std::nullopt}, ColorCase{"WHITE", QColor(255, 255, 255)},
                      ColorCase{"purple", std::nullopt}));

} // namespace
} // namespace tessarine::widgets::desk
