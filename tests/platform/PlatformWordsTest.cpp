/*
 * Checks how entries of the platform word table are put into longer texts. Most expected values
 * are looked up in the table through replacementOf, so rewording a replacement needs no change
 * here, while removing an original that is looked up fails the test. What is pinned is where a
 * replacement happens and that the text around it stays.
 */
#include "platform/words/PlatformWords.h"

#include <gtest/gtest.h>

using tessarine::platform::mountRoot;
using tessarine::platform::platformWords;
using tessarine::platform::platformWordTable;

namespace {

// The match is exact and case-sensitive. A missing entry fails the test without stopping it, and
// the empty string returned lets the remaining checks run.
QString replacementOf(const QString& original)
{
    for (const auto& word : platformWordTable())
        if (word.original == original)
            return word.replacement;
    ADD_FAILURE() << "not in the table: " << original.toStdString();
    return {};
}

TEST(PlatformWords, EachWordIsReplacedInsideAText)
{
    const QString finder = replacementOf(QStringLiteral("Finder"));
    const QString settings = replacementOf(QStringLiteral("System Settings"));
    const QString search = replacementOf(QStringLiteral("Spotlight"));
    const QString app = replacementOf(QStringLiteral(".app"));

    EXPECT_EQ(platformWords(QStringLiteral("Reveal in Finder")), QStringLiteral("Reveal in ") + finder);
    EXPECT_EQ(platformWords(QStringLiteral("Open System Settings.")), QStringLiteral("Open ") + settings + u'.');
    EXPECT_EQ(platformWords(QStringLiteral("Spotlight results")), search + QStringLiteral(" results"));
    EXPECT_EQ(platformWords(QStringLiteral("Choose an .app")), QStringLiteral("Choose an ") + app);
    // Only the prefix changes: the slash after it ends the match and is kept once.
    EXPECT_EQ(platformWords(QStringLiteral("/Volumes/USB")), mountRoot() + QStringLiteral("/USB"));
    EXPECT_EQ(replacementOf(QStringLiteral("/Volumes")), mountRoot());
    EXPECT_EQ(platformWords(QStringLiteral("Macintosh HD")), replacementOf(QStringLiteral("Macintosh HD")));
    // This label contains "System Settings", an entry of its own; replacing that first would leave
    // the longer entry nothing to match.
    EXPECT_EQ(platformWords(QStringLiteral("Open Calendar in System Settings")),
              replacementOf(QStringLiteral("Open Calendar in System Settings")))
        << "the whole label wins over its words";
    EXPECT_EQ(platformWords(QStringLiteral("Drop files to share via AirDrop, Messages, Mail, etc.")),
              QStringLiteral("Drop files to share via ") + replacementOf(QStringLiteral("AirDrop, Messages, Mail"))
                  + QStringLiteral(", etc."));
    EXPECT_EQ(platformWords(QStringLiteral("If macOS never reports the share, items may stay visible.")),
              replacementOf(QStringLiteral("If macOS never reports the share")) + QStringLiteral(", items may stay visible."));
    EXPECT_EQ(platformWords(QStringLiteral("Turn on \"Apple Reminders\" to merge")),
              QStringLiteral("Turn on \"") + replacementOf(QStringLiteral("Apple Reminders")) + QStringLiteral("\" to merge"));
}

TEST(PlatformWords, OnlyWholeWordsChange)
{
    // A letter touching either end blocks a match: "Finders" after, "PathFinder" before, ".apple"
    // past ".app". "Settings" alone is only part of an entry.
    for (const QString& text : {QStringLiteral("Finders keepers"), QStringLiteral("PathFinder"), QStringLiteral("file.apple"),
                                QStringLiteral("/VolumesX"), QStringLiteral("Settings stay"), QString()})
        EXPECT_EQ(platformWords(text), text) << text.toStdString();
}

} // namespace
