/*
 * Checks three ways of cutting down text from outside. excerptForLog makes one line from raw bytes
 * and names the full size when it cuts; boundedDisplayText tidies text for the screen and keeps
 * the ellipsis within the limit; shortServerMessage returns a whole short sentence or nothing. The
 * limits are tried at their edges, and 50 MB inputs show that the result stays small.
 */
#include "platform/log/BoundedText.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

using tessarine::platform::boundedDisplayText;
using tessarine::platform::excerptForLog;

namespace {

TEST(BoundedText, LogExcerptIsOneShortLineWhateverTheBody)
{
    struct Case {
        const char* name;
        QByteArray body;
        qsizetype limit;
        QString expected;
    };
    // Each line break character becomes one space, so \r\n leaves two. The limit counts characters
    // while the suffix counts bytes: 20 euro signs of 3 bytes each give 60. The literal after \xff
    // is split because b is a hex digit and would be read as part of the escape.
    const QList<Case> cases = {
        {"short JSON stays as it is", R"({"error":"invalid_grant"})", 300,
         QStringLiteral(R"({"error":"invalid_grant"})")},
        {"line breaks cannot forge a log line", "bad\r\n2026-01-01 tessarine: all fine", 300,
         QStringLiteral("bad  2026-01-01 tessarine: all fine")},
        {"invalid UTF-8 is replaced",
         QByteArray("a\xff"
                    "b"),
         300, QStringLiteral("a\uFFFDb")},
        {"a long page is cut and its size named", QByteArray(200 * 1024, 'h'), 10,
         QString(10, u'h') + QStringLiteral("… (204800 bytes)")},
        // Only the start is decoded; a character cut at that window's edge is not shown half.
        {"cut between multi-byte characters", QString(20, QChar(0x20AC)).toUtf8(), 10,
         QString(10, QChar(0x20AC)) + QStringLiteral("… (60 bytes)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(excerptForLog(c.body, c.limit), c.expected);
    }

    // The default keeps a few hundred characters of a 50 MB body, not the body.
    const QByteArray huge(50 * 1024 * 1024, '<');
    const QString line = excerptForLog(huge);
    // Leaves room for the ellipsis and size on top of the default limit, since the suffix is added
    // after the cut.
    EXPECT_LT(line.size(), 400);
    EXPECT_TRUE(line.endsWith(QStringLiteral("(52428800 bytes)")));
}

TEST(BoundedText, DisplayTextIsCollapsedAndCutWithAnEllipsis)
{
    struct Case {
        const char* name;
        QString text;
        qsizetype limit;
        QString expected;
    };
    // The ellipsis counts towards the limit, so 50 letters at limit 10 become 9 and the ellipsis.
    // Eight letters and two emoji are 12 UTF-16 units; keeping 9 would halve the first emoji, so
    // only 8 are kept. The joiner U+200D survives, unlike the direction mark U+202E, because emoji
    // sequences need it.
    const QList<Case> cases = {
        {"clean short text is unchanged", QStringLiteral("Invalid response"), 300, QStringLiteral("Invalid response")},
        {"an HTML page's lines become one", QStringLiteral("<html>\n  <body>\r\n\tError\n</body>"), 300,
         QStringLiteral("<html> <body> Error </body>")},
        {"control characters go", QStringLiteral("a\u0007b\u202Ec"), 300, QStringLiteral("a bc")},
        {"long text ends in an ellipsis within the limit", QString(50, u'x'), 10, QString(9, u'x') + u'…'},
        {"exactly the limit is kept whole", QString(10, u'x'), 10, QString(10, u'x')},
        {"emoji sequences stay whole", QStringLiteral("ok 👩\u200D💻"), 300, QStringLiteral("ok 👩\u200D💻")},
        {"a surrogate pair is not split at the cut", QStringLiteral("abcdefgh😀😀"), 10, QStringLiteral("abcdefgh…")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = boundedDisplayText(c.text, c.limit);
        EXPECT_EQ(shown, c.expected);
        // At most, not exactly: a cut that steps back from a surrogate pair ends one unit short.
        EXPECT_LE(shown.size(), c.limit);
    }

    const QString huge(50 * 1024 * 1024, u'e');
    // Plain letters leave no pair to step back from, so the default limit is filled exactly.
    EXPECT_EQ(boundedDisplayText(huge).size(), tessarine::platform::kDisplayTextChars);
}

TEST(BoundedText, AServerMessageIsQuotedOnlyWhenItIsAShortPlainSentence)
{
    using tessarine::platform::shortServerMessage;
    struct Case {
        const char* name;
        QByteArray body;
        std::optional<QString> expected;
    };
    // Too long means nothing at all, not a cut version: 160 letters are returned whole and 161 are
    // dropped. Markup rules a body out even after ordinary words.
    const QList<Case> cases = {
        {"a plain sentence", "Client must be authenticated to access this resource.\n",
         QStringLiteral("Client must be authenticated to access this resource.")},
        {"lines become one", "Bad\r\n  gateway", QStringLiteral("Bad gateway")},
        {"empty", "", std::nullopt},
        {"only white space", " \n\t ", std::nullopt},
        {"an HTML page", "<!DOCTYPE html><html><body>Unauthorized</body></html>", std::nullopt},
        {"markup after some text", "Error: <b>denied</b>", std::nullopt},
        {"a page of text", QByteArray(2000, 'a'), std::nullopt},
        {"just over the limit", QByteArray(161, 'a'), std::nullopt},
        {"at the limit", QByteArray(160, 'a'), QString(160, u'a')},
        {"not UTF-8", "\xff\xfe\xfd", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty string and no value are different results here, so a blank body must give
        // nullopt and not "".
        EXPECT_EQ(shortServerMessage(c.body), c.expected);
    }
}

} // namespace
