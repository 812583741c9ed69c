// Phone numbers, labels, names, call and draft addresses, and the captions drawn from names.
#include "widgets/contacts/ContactFavorite.h"
#include "widgets/contacts/ContactFunctions.h"
#include "widgets/contacts/QuickTextAvatarView.h"

#include <gtest/gtest.h>

using namespace tessarine;
using namespace tessarine::widgets::contacts;
using platform::Contact;
using platform::ContactPhoneNumber;

namespace {

// The table pins the filter by its results: digits stay in order, a plus is kept at the front of
// the number, and spaces, punctuation and letters drop out. In "1+2" the plus stands between
// digits, so the result is "12".
TEST(ContactFunctionsTest, NormalizePhoneNumber)
{
    // A lone "+" comes back as "+", so a non-empty result does not prove that there is a digit to
    // dial. The call address test below expects no link for that same input.
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"  +1 (555) 010-2000 \n", "+15550102000"},
        {"555.010.2000", "5550102000"},
        {"1+2", "12"},
        {"+", "+"},
        {" \t\n", ""},
        {"call me", ""},
        {"+44 20-ext.9", "+44209"},
        {QString::fromUtf8("+\u0661\u0662\u0663"), QString::fromUtf8("+\u0661\u0662\u0663")}, // Arabic-Indic digits
        {QString::fromUtf8("\u00bd 7"), QString::fromUtf8("\u00bd7")},                        // other numerics count
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalizePhoneNumber(c.in), c.out) << c.in.toStdString();
}

TEST(ContactFunctionsTest, LabelsNamesAndThePreferredNumber)
{
    // A missing label falls back to "phone", the platform's constants become readable words, and a
    // custom label passes through as it is.
    EXPECT_EQ(phoneLabelName(std::nullopt), "phone");
    EXPECT_EQ(phoneLabelName(platform::kPhoneLabelMobile), "mobile");
    EXPECT_EQ(phoneLabelName(platform::kPhoneLabelIPhone), "iPhone");
    EXPECT_EQ(phoneLabelName(platform::kPhoneLabelMain), "main");
    EXPECT_EQ(phoneLabelName(QStringLiteral("Front desk")), "Front desk");

    // Both names are trimmed and joined with one space, and an empty part leaves no stray space.
    // "family only" also has a number and still gives "Smith", so names outrank numbers. Without
    // names the first number appears as entered, not normalised.
    const struct {
        const char* name;
        Contact contact;
        QString display;
    } names[] = {
        {"both names", {"a", " Ann ", "Lee\n", {}, {}, {}}, "Ann Lee"},
        {"family only", {"b", "", "  Smith  ", {{std::nullopt, "1"}}, {}, {}}, "Smith"},
        {"no names", {"c", " ", "", {{std::nullopt, "+1 555 0100"}, {std::nullopt, "2"}}, {}, {}}, "+1 555 0100"},
        {"nothing", {"d", "", "", {}, {}, {}}, "Contact"},
    };
    for (const auto& c : names)
        EXPECT_EQ(contactDisplayName(c.contact), c.display) << c.name;

    // The labels are listed as work, main, iPhone, so taking the first entry would give "1".
    // Getting "3" proves that the label decides before the list order does.
    Contact contact{"x", "A", "", {{"work", "1"}, {platform::kPhoneLabelMain, "2"}, {platform::kPhoneLabelIPhone, "3"}},
                    {},  {}};
    EXPECT_EQ(preferredPhoneNumber(contact)->value, "3") << "iPhone before main";
    // Mobile is appended last and still wins, which puts it above iPhone whatever its position.
    contact.phoneNumbers.append({platform::kPhoneLabelMobile, "4"});
    EXPECT_EQ(preferredPhoneNumber(contact)->value, "4");
    // Neither "work" nor "home" is a ranked label, so the choice falls back to the first entry.
    contact.phoneNumbers = {{"work", "5"}, {"home", "6"}};
    EXPECT_EQ(preferredPhoneNumber(contact)->value, "5");
    contact.phoneNumbers.clear();
    EXPECT_FALSE(preferredPhoneNumber(contact).has_value());

    // Numbers without a digit give no option; duplicates stay.
    contact.phoneNumbers = {{platform::kPhoneLabelMobile, "ask reception"}, {"work", "555 0100"}, {"work", "555-0100"}};
    // "ask reception" normalises to an empty string and is left out despite its mobile label. The
    // two work numbers differ in punctuation alone, so both become 5550100 and appear twice.
    EXPECT_EQ(phoneOptions(contact), QList<PhoneOption>({{"work", "5550100"}, {"work", "5550100"}}));
}

TEST(ContactFunctionsTest, CallAndDraftAddresses)
{
    // A link needs at least one digit. The leading plus is written as %2B in the facetime address,
    // and callLinkForHandler turns it back into a plain plus.
    const struct {
        QString phone;
        std::optional<QString> video;
    } calls[] = {
        {"+1 (555) 010-2000", "facetime://%2B15550102000"},
        {" 555 010 2000 ", "facetime://5550102000"},
        {"1+2", "facetime://12"},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"letters", std::nullopt},
        {"+", std::nullopt},
    };
    for (const auto& c : calls) {
        EXPECT_EQ(faceTimeCallURL(c.phone, false), c.video) << c.phone.toStdString();
        // Rows without a link must not be dereferenced. The audio address may differ from the
        // video one in its scheme alone, so the expected value is a copy with that word replaced.
        if (c.video) {
            EXPECT_EQ(*faceTimeCallURL(c.phone, true), QString(*c.video).replace("facetime:", "facetime-audio:"));
        }
    }
    // Desktop handlers get a tel: link with the plus sign, for video and audio alike.
    EXPECT_EQ(callLinkForHandler(*faceTimeCallURL("+1 (555) 010-2000", true)).toString(), "tel:+15550102000");
    EXPECT_EQ(callLinkForHandler(*faceTimeCallURL("555 0100", false)).toString(), "tel:5550100");

    // Ampersand, equals sign and plus are escaped in the body; left plain, "&" would end the
    // message early and start another field.
    EXPECT_EQ(quickTextSMSURL("+1 555 010 2000", "Hi & bye = 1+1"),
              "sms:%2B15550102000&body=Hi%20%26%20bye%20%3D%201%2B1");
    // A blank message gives no body part at all, rather than an empty "&body=".
    EXPECT_EQ(quickTextSMSURL("+1 555 010 2000", "  \n "), "sms:%2B15550102000");
    // Characters outside ASCII are escaped as their UTF-8 bytes, so the accented e becomes %C3%A9,
    // while the question mark stays as it is.
    EXPECT_EQ(quickTextSMSURL("555", QString::fromUtf8("caf\u00e9 \"x\" \\ ok?")),
              QString("sms:555&body=caf%C3%A9%20%22x%22%20%5C%20ok?"));
    EXPECT_FALSE(quickTextSMSURL("+", "hello").has_value());
    // The handler's form starts the query with "?" where the first address has "&". FullyEncoded
    // is needed for the comparison, because QUrl's default text shows %20 as a space.
    EXPECT_EQ(draftLinkForHandler(*quickTextSMSURL("+1 555 010 2000", "Hi & bye")).toString(QUrl::FullyEncoded),
              "sms:+15550102000?body=Hi%20%26%20bye");
    EXPECT_EQ(draftLinkForHandler(*quickTextSMSURL("555", "")).toString(), "sms:555");

    // The draft keeps the first 2,000 characters, counted as the user sees them.
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    // One family is three emoji of two UTF-16 units plus two joiners, 8 units in all. The kept
    // 2000 families are thus 16000 units, so a limit counted in QChars would cut far too early.
    QString longMessage;
    for (int i = 0; i < 2001; ++i)
        longMessage += family;
    const QString url = *quickTextSMSURL("5", longMessage);
    // The 5 skips "body=" itself. Comparing the decoded text with 2000 whole families also shows
    // that none was cut in the middle.
    EXPECT_EQ(QUrl::fromPercentEncoding(url.mid(url.indexOf("body=") + 5).toUtf8()), QString(family).repeated(2000));
}

TEST(ContactFunctionsTest, ShortNamesInitialsAndTheirSize)
{
    // The short name is the first word of the trimmed name, cut to ten characters. A hyphen does
    // not end a word, so "Maintenance-Office" is cut inside "Maintenance".
    EXPECT_EQ(favoriteShortName("  Front Desk Team "), "Front");
    EXPECT_EQ(favoriteShortName("Maintenance-Office"), "Maintenanc");
    EXPECT_EQ(favoriteShortName("   "), "");
    // A flag is two code points, or four UTF-16 units, so ten units would end halfway through the
    // third flag.
    const QString flags = QString::fromUtf8("\U0001F1EB\U0001F1F7").repeated(11);
    EXPECT_EQ(favoriteShortName(flags), QString::fromUtf8("\U0001F1EB\U0001F1F7").repeated(10))
        << "flags are one character each";

    // Two words give their first characters and a single word gives its first two, in upper case.
    // A tab does not separate words, hence "TA". The e with its combining accent counts as one
    // character and keeps the accent.
    const struct {
        QString name;
        QString initials;
    } cases[] = {
        {"ann lee", "AL"},
        {"madonna", "MA"},
        {"x", "X"},
        {"Ann Marie Lee", "AM"},
        {"+1 555 0100", "+5"},
        {"", "?"},
        {"   ", "?"},
        {"Tab\tName", "TA"},
        {QString::fromUtf8("e\u0301mile zola"), QString::fromUtf8("E\u0301Z")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(avatarInitials(c.name), c.initials) << c.name.toStdString();

    // The size is 0.32 of the diameter with a floor of 10: 22 would give 7.04 and is raised, 31.25
    // gives exactly 10, and 36 gives 11.52.
    EXPECT_DOUBLE_EQ(avatarInitialsPointSize(22), 10);
    EXPECT_DOUBLE_EQ(avatarInitialsPointSize(31.25), 10);
    EXPECT_DOUBLE_EQ(avatarInitialsPointSize(36), 11.52);
    EXPECT_DOUBLE_EQ(avatarInitialsPointSize(40), 12.8);
}

} // namespace
