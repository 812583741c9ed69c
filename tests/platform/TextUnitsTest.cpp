// Outside text set apart from what is shown around it, and times of day without seconds.
#include "platform/words/TextUnits.h"

#include <QFont>
#include <QLocale>
#include <QTextLayout>
#include <QTime>

#include <gtest/gtest.h>

using tessarine::platform::isolatedText;
using tessarine::platform::shortTimeText;

namespace {

constexpr char16_t kFsi = 0x2068;
constexpr char16_t kPdi = 0x2069;

// Where the edge before each character of `text` is drawn on one line.
QList<qreal> drawnAt(const QString& text)
{
    QTextLayout layout(text, QFont());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    QList<qreal> x;
    for (int i = 0; i < text.size(); ++i)
        x.append(line.cursorToX(i));
    return x;
}

// Whether the last `count` characters are drawn left to right, each after the one before.
bool tailReadsLeftToRight(const QString& text, int count)
{
    const QList<qreal> x = drawnAt(text);
    for (qsizetype i = x.size() - count + 1; i < x.size(); ++i) {
        if (x.at(i) <= x.at(i - 1))
            return false;
    }
    return true;
}

TEST(IsolatedText, AnOverrideInsideATitleNoLongerTurnsTheRestRound)
{
    // A right-to-left override that the title never ends, as a hostile or careless sender leaves it.
    const QString title = QStringLiteral("Fix") + QChar(0x202E) + QStringLiteral("login");
    const QString tail = QStringLiteral(" → In Progress");
    ASSERT_FALSE(tailReadsLeftToRight(QStringLiteral("ABC-1 — ") + title + tail, tail.size()))
        << "the override no longer turns the text after it round: this test shows nothing";
    EXPECT_TRUE(tailReadsLeftToRight(QStringLiteral("ABC-1 — ") + isolatedText(title) + tail, tail.size()));
}

TEST(IsolatedText, WrapsOnlyWhatCanReorderAndClosesWhatItOpens)
{
    const QString hebrew = QString::fromUtf8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D");
    struct Case {
        const char* label;
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {"plain text", QStringLiteral("Fix login"), QStringLiteral("Fix login")},
        {"accents and emoji", QString::fromUtf8("Caf\xC3\xA9 \xF0\x9F\x8E\x89"),
         QString::fromUtf8("Caf\xC3\xA9 \xF0\x9F\x8E\x89")},
        {"empty", QString(), QString()},
        {"a right-to-left title", hebrew, kFsi + hebrew + kPdi},
        // A stray closer inside would end our isolate early: it is dropped.
        {"a stray closer", QStringLiteral("a") + QChar(kPdi) + QStringLiteral("b"), kFsi + QStringLiteral("ab") + kPdi},
        // An isolate the text leaves open is closed before ours.
        {"an open isolate", QChar(0x2067) + QStringLiteral("x"),
         kFsi + QChar(0x2067) + QStringLiteral("x") + kPdi + kPdi},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isolatedText(c.text), c.expected) << c.label;
}

TEST(ShortTimeText, NeverShowsSeconds)
{
    const QTime time(14, 5, 9);
    EXPECT_EQ(shortTimeText(time, QLocale::c()), QStringLiteral("14:05"));
    // Where the locale's own short form has no seconds, it is used as it stands.
    for (const QLocale& locale :
         {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany),
          QLocale(QLocale::Japanese, QLocale::Japan)}) {
        EXPECT_EQ(shortTimeText(time, locale), locale.toString(time, QLocale::ShortFormat))
            << locale.name().toStdString();
        EXPECT_FALSE(shortTimeText(time, locale).contains(QStringLiteral("09"))) << locale.name().toStdString();
    }
}

} // namespace
