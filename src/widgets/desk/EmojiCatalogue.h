#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace tessarine::widgets::desk {

// One emoji of the gallery: a single scalar, or a base followed by one skin-tone modifier.
struct EmojiWithName {
    QString id;
    // The base scalar's Unicode name ("GRINNING FACE"); empty when it has none.
    QString name;
    // Lower-case words of the name plus a few synonyms, separated by single spaces.
    QString searchText;

    friend bool operator==(const EmojiWithName&, const EmojiWithName&) = default;
};

// Light, Medium-Light, Medium, Medium-Dark and Dark, always in this order.
inline constexpr std::array<char32_t, 5> kSkinToneModifiers = {0x1F3FB, 0x1F3FC, 0x1F3FD, 0x1F3FE, 0x1F3FF};

// Every emoji-style emoji of the scanned blocks, with the five toned forms of each base that takes a
// skin tone, sorted by scalar values. Built on first use from the system's Unicode data.
const QList<EmojiWithName>& emojiCatalogue();
// The emoji that take a skin-tone modifier (a fixed table of Unicode 15's Emoji_Modifier_Base).
const QSet<char32_t>& skinToneBaseScalars();
// The emojis the gallery puts first after the recents, in order.
const QStringList& popularEmojis();

// Removes spaces and tabs (not line breaks) from both ends.
QString trimmingSpacesAndTabs(const QString& text);

// The modifier a stored skin-tone text names: "1F3FB" ... "1F3FF" in either case, spaces around
// allowed. Anything else (blank, garbage, another code point) means the neutral tone.
std::optional<char32_t> skinToneModifier(const std::optional<QString>& skinTone);

QString emojiSearchText(const QString& name);

// The entries the gallery shows for the tone: every base in neutral; with a tone, that tone's form in
// place of each base that takes one.
QList<EmojiWithName> emojisFiltered(const QList<EmojiWithName>& emojis, const QString& skinTone);

// The emoji with the chosen modifier added when it is a single base that takes one.
QString applyingSkinTone(const std::optional<QString>& skinTone, const QString& emoji);

struct GallerySections {
    QList<EmojiWithName> recents;
    QList<EmojiWithName> all;
};

// The recents found in the catalogue (at most `limit`, toned as chosen), then the popular emojis and the
// rest of the catalogue; no id in both lists.
GallerySections gallerySections(const QStringList& recents, qsizetype limit, const std::optional<QString>& skinTone);

// The gallery's search: empty query (after trimming) = nothing to filter, otherwise the entries of both
// lists whose id or search text contains the lower-cased query, canonically equivalent text matching.
bool isEmptyEmojiQuery(const QString& searchText);
QList<EmojiWithName> emojiSearchResults(const GallerySections& sections, const QString& searchText);

} // namespace tessarine::widgets::desk
