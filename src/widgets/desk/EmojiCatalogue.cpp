/*
 * Builds the emoji list once from Unicode data and derives from it what the gallery and the search
 * show. buildCatalogue scans fixed ranges and adds skin tone variants; emojisFiltered then narrows
 * that list to one tone, and gallerySections splits the result into recents and the rest.
 * emojiSearchResults works on those sections, matching against the words that emojiSearchText
 * prepared for each entry. The chosen tone travels as text holding a hexadecimal code point, which
 * skinToneModifier checks before it is used.
 */
#include "widgets/desk/EmojiCatalogue.h"

#include "platform/unicode/Unicode.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace tessarine::widgets::desk {

namespace unicode = platform::unicode;

namespace {

// Both ends belong to the range; the scan runs up to and including last.
struct ScalarRange {
    char32_t first;
    char32_t last;
};

// The blocks the gallery draws from, in scanning order.
constexpr std::array<ScalarRange, 7> kScannedRanges = {{
    {0x1F300, 0x1F5FF}, // Miscellaneous Symbols and Pictographs
    {0x1F600, 0x1F64F}, // Emoticons
    {0x1F680, 0x1F6FF}, // Transport and Map Symbols
    {0x1F900, 0x1FAFF}, // Supplemental Symbols and Pictographs, Symbols and Pictographs Extended-A
    {0x2600, 0x26FF},   // Miscellaneous Symbols
    {0x2700, 0x27BF},   // Dingbats
    {0x1F1E6, 0x1F1FF}, // regional indicator letters
}};

// Emoji_Modifier_Base of Unicode 15.0.
constexpr std::array<char32_t, 134> kModifierBases = {
    0x261D,  0x26F9,  0x270A,  0x270B,  0x270C,  0x270D,  0x1F385, 0x1F3C2, 0x1F3C3, 0x1F3C4, 0x1F3C7, 0x1F3CA, 0x1F3CB,
    0x1F3CC, 0x1F442, 0x1F443, 0x1F446, 0x1F447, 0x1F448, 0x1F449, 0x1F44A, 0x1F44B, 0x1F44C, 0x1F44D, 0x1F44E, 0x1F44F,
    0x1F450, 0x1F466, 0x1F467, 0x1F468, 0x1F469, 0x1F46A, 0x1F46B, 0x1F46C, 0x1F46D, 0x1F46E, 0x1F46F, 0x1F470, 0x1F471,
    0x1F472, 0x1F473, 0x1F474, 0x1F475, 0x1F476, 0x1F477, 0x1F478, 0x1F47C, 0x1F481, 0x1F482, 0x1F483, 0x1F485, 0x1F486,
    0x1F487, 0x1F48F, 0x1F491, 0x1F4AA, 0x1F574, 0x1F575, 0x1F57A, 0x1F590, 0x1F595, 0x1F596, 0x1F645, 0x1F646, 0x1F647,
    0x1F64B, 0x1F64C, 0x1F64D, 0x1F64E, 0x1F64F, 0x1F6A3, 0x1F6B4, 0x1F6B5, 0x1F6B6, 0x1F6C0, 0x1F6CC, 0x1F90C, 0x1F90F,
    0x1F918, 0x1F919, 0x1F91A, 0x1F91B, 0x1F91C, 0x1F91D, 0x1F91E, 0x1F91F, 0x1F926, 0x1F930, 0x1F931, 0x1F932, 0x1F933,
    0x1F934, 0x1F935, 0x1F936, 0x1F937, 0x1F938, 0x1F939, 0x1F93C, 0x1F93D, 0x1F93E, 0x1F977, 0x1F9B5, 0x1F9B6, 0x1F9B8,
    0x1F9B9, 0x1F9BB, 0x1F9CD, 0x1F9CE, 0x1F9CF, 0x1F9D1, 0x1F9D2, 0x1F9D3, 0x1F9D4, 0x1F9D5, 0x1F9D6, 0x1F9D7, 0x1F9D8,
    0x1F9D9, 0x1F9DA, 0x1F9DB, 0x1F9DC, 0x1F9DD, 0x1FAC3, 0x1FAC4, 0x1FAC5, 0x1FAF0, 0x1FAF1, 0x1FAF2, 0x1FAF3, 0x1FAF4,
    0x1FAF5, 0x1FAF6, 0x1FAF7, 0x1FAF8};

QString fromScalar(char32_t scalar)
{
    return QString::fromUcs4(&scalar, 1);
}

QString fromScalars(std::initializer_list<char32_t> scalars)
{
    return QString::fromUcs4(scalars.begin(), static_cast<qsizetype>(scalars.size()));
}

// Covers Unicode space separators such as the no-break space, but not line breaks, which therefore
// survive trimming.
bool isSpaceOrTab(char32_t scalar)
{
    return scalar == U'\t' || QChar::category(scalar) == QChar::Separator_Space;
}

// Marks count as part of a word, so a letter followed by a combining accent is not split in two.
bool isWordCharacter(char32_t scalar)
{
    return QChar::isLetter(scalar) || QChar::isMark(scalar) || QChar::isDigit(scalar);
}

bool isModifier(char32_t scalar)
{
    return std::find(kSkinToneModifiers.begin(), kSkinToneModifiers.end(), scalar) != kSkinToneModifiers.end();
}

// Gives each id once. Toned variants reuse the name and search text of their base, so a search
// finds all the tones that the filter has left in.
QList<EmojiWithName> buildCatalogue()
{
    QList<EmojiWithName> entries;
    QSet<QString> seen;
    const QSet<char32_t>& bases = skinToneBaseScalars();
    for (const ScalarRange& range : kScannedRanges) {
        for (char32_t scalar = range.first; scalar <= range.last; ++scalar) {
            // Keeps scalars that appear as emoji by default. Those that need a variation selector
            // to turn from text into a picture are left out.
            if (!unicode::hasEmoji(scalar) || !unicode::hasEmojiPresentation(scalar))
                continue;
            const QString id = fromScalar(scalar);
            if (seen.contains(id))
                continue;
            const QString name = unicode::characterName(scalar);
            const EmojiWithName entry{id, name, emojiSearchText(name)};
            entries.append(entry);
            seen.insert(id);
            if (!bases.contains(scalar))
                continue;
            for (const char32_t modifier : kSkinToneModifiers) {
                const QString toned = fromScalars({scalar, modifier});
                if (seen.contains(toned))
                    continue;
                entries.append(EmojiWithName{toned, name, entry.searchText});
                seen.insert(toned);
            }
        }
    }
    // The ranges are not scanned in code point order (0x1F300 comes before 0x2600), so the list is
    // sorted here. Comparing scalar by scalar puts a base right before its tones: 1F44B, then
    // 1F44B 1F3FB, then 1F44C.
    std::stable_sort(entries.begin(), entries.end(), [](const EmojiWithName& a, const EmojiWithName& b) {
        const QList<uint> left = a.id.toUcs4();
        const QList<uint> right = b.id.toUcs4();
        return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
    });
    return entries;
}

// The entry for a stored emoji: itself, else the emoji in the chosen tone.
const EmojiWithName* lookUp(const QHash<QString, const EmojiWithName*>& index, const QString& emoji,
                            const std::optional<QString>& skinTone)
{
    // An exact match wins; only then is the chosen tone tried, so a plain stored hand finds its
    // toned entry when the filter has dropped the plain one. An emoji stored in another tone
    // matches neither way and gives null.
    if (const auto found = index.constFind(emoji); found != index.constEnd())
        return *found;
    if (const auto toned = index.constFind(applyingSkinTone(skinTone, emoji)); toned != index.constEnd())
        return *toned;
    return nullptr;
}

} // namespace

// Built on the first call and kept for the whole run, so the scan and sort happen once and the
// reference stays valid.
const QList<EmojiWithName>& emojiCatalogue()
{
    static const QList<EmojiWithName> catalogue = buildCatalogue();
    return catalogue;
}

const QSet<char32_t>& skinToneBaseScalars()
{
    static const QSet<char32_t> bases(kModifierBases.begin(), kModifierBases.end());
    return bases;
}

// The order of this list is the order in which gallerySections places these emoji ahead of the
// others.
const QStringList& popularEmojis()
{
    static const QStringList popular = [] {
        QStringList list;
        const std::initializer_list<std::initializer_list<char32_t>> sequences = {
            {0x1F600}, {0x1F604},        {0x1F60A}, {0x1F601}, {0x1F970},        {0x1F60D},         {0x1F929},
            {0x1F60E}, {0x1F914},        {0x1F605}, {0x1F602}, {0x1F642},        {0x1F609},         {0x1F618},
            {0x1F60B}, {0x2764, 0xFE0F}, {0x1F9E1}, {0x1F49B}, {0x1F49A},        {0x1F499},         {0x1F49C},
            {0x1F5A4}, {0x1F90D},        {0x1F90E}, {0x1F495}, {0x1F496},        {0x1F497},         {0x1F498},
            {0x1F49D}, {0x1F44D},        {0x1F44E}, {0x1F44F}, {0x1F64C},        {0x1F44B},         {0x1F91D},
            {0x1F64F}, {0x270C, 0xFE0F}, {0x1F91E}, {0x1F91F}, {0x1F918},        {0x1F525},         {0x2B50},
            {0x2728},  {0x1F4AF},        {0x2705},  {0x274C},  {0x2757},         {0x2753},          {0x1F4A1},
            {0x1F389}, {0x1F38A},        {0x1F388}, {0x1F381}, {0x1F3C6},        {0x1F947},         {0x1F948},
            {0x1F949}, {0x1F4E7},        {0x1F4F1}, {0x1F4BB}, {0x2328, 0xFE0F}, {0x1F5B1, 0xFE0F}, {0x1F4CE},
            {0x1F517}, {0x1F4CC}};
        for (const auto& sequence : sequences)
            list.append(fromScalars(sequence));
        return list;
    }();
    return popular;
}

QString trimmingSpacesAndTabs(const QString& text)
{
    const QList<uint> scalars = text.toUcs4();
    qsizetype first = 0;
    qsizetype last = scalars.size();
    while (first < last && isSpaceOrTab(scalars[first]))
        ++first;
    while (last > first && isSpaceOrTab(scalars[last - 1]))
        --last;
    if (first == 0 && last == scalars.size())
        return text;
    // Cuts by scalar, not by UTF-16 unit, so a surrogate pair is never split. Text made up of
    // spaces alone leaves first equal to last and gives an empty string.
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(scalars.constData()) + first, last - first);
}

// Turns the stored tone into a modifier scalar: " 1F3FD " is trimmed and read as 0x1F3FD. Missing
// text, text that is not hexadecimal and numbers outside kSkinToneModifiers all give nullopt,
// which callers treat as no tone chosen.
std::optional<char32_t> skinToneModifier(const std::optional<QString>& skinTone)
{
    if (!skinTone)
        return std::nullopt;
    const QString trimmed = trimmingSpacesAndTabs(*skinTone);
    static const QRegularExpression hexDigits(QStringLiteral("^[0-9A-Fa-f]{1,8}$"));
    if (!hexDigits.match(trimmed).hasMatch())
        return std::nullopt;
    // The pattern allows at most eight hexadecimal digits, which always fit in 32 bits, so the
    // conversion cannot overflow.
    const uint value = trimmed.toUInt(nullptr, 16);
    if (!isModifier(value))
        return std::nullopt;
    return static_cast<char32_t>(value);
}

// Splits the name into words and adds everyday tags that the official name may lack. GRINNING FACE
// becomes "grinning face happy", so typing "happy" finds it.
QString emojiSearchText(const QString& name)
{
    const QString upper = name.toUpper();
    QStringList words;
    QString word;
    // Anything that is not a word character ends the word, so T-SHIRT gives "t shirt" and runs of
    // punctuation add no empty words.
    for (const char32_t scalar : upper.toUcs4()) {
        if (isWordCharacter(scalar)) {
            word.append(fromScalar(scalar));
        } else if (!word.isEmpty()) {
            words.append(word);
            word.clear();
        }
    }
    if (!word.isEmpty())
        words.append(word);

    // Names about raised hands describe a gesture, not a mood. For them the word HAPPY is removed
    // and the happy tag below is held back, so HAPPY PERSON RAISING ONE HAND becomes "person
    // raising one hand".
    const bool raising = upper.contains(QLatin1String("PERSON RAISING"))
                         || upper.contains(QLatin1String("RAISING ONE HAND"))
                         || upper.contains(QLatin1String("RAISING BOTH HANDS"));
    if (raising)
        words.removeAll(QStringLiteral("HAPPY"));

    // Looks for the key anywhere in the upper-case name, not just as a whole word, so keys must be
    // written in upper case.
    auto containsAny = [&upper](std::initializer_list<const char*> keys) {
        return std::any_of(keys.begin(), keys.end(),
                           [&upper](const char* key) { return upper.contains(QLatin1String(key)); });
    };
    if (!raising && containsAny({"GRINNING", "SMILING", "SMILE", "JOY", "LAUGHING", "BLUSH", "GRIN"}))
        words.append(QStringLiteral("happy"));
    if (containsAny({"CRY", "CRYING", "DISAPPOINTED", "SAD", "PENSIVE", "WEARY"}))
        words.append(QStringLiteral("sad"));
    if (containsAny({"HEART", "KISSING", "CUPID"}))
        words.append(QStringLiteral("love"));
    if (containsAny({"FIRE", "FLAME"}))
        words.append(QStringLiteral("fire"));
    if (containsAny({"WAVING", "RAISED HAND"}))
        words.append(QStringLiteral("wave"));

    // Lower case matches the query, which emojiSearchResults also lowers.
    return words.join(u' ').toLower();
}

// Leaves one form of each emoji that takes a tone. With 1F3FD chosen, 1F44B alone and 1F44B 1F3FB
// are dropped, 1F44B 1F3FD stays, and 1F600, which takes no tone, stays too.
QList<EmojiWithName> emojisFiltered(const QList<EmojiWithName>& emojis, const QString& skinTone)
{
    const std::optional<char32_t> modifier = skinToneModifier(skinTone);
    const QSet<char32_t>& bases = skinToneBaseScalars();
    QList<EmojiWithName> kept;
    kept.reserve(emojis.size());
    for (const EmojiWithName& entry : emojis) {
        const QList<uint> scalars = entry.id.toUcs4();
        bool keep = true;
        if (!modifier) {
            // With no valid tone, plain emoji of one scalar remain, bases among them, and the
            // toned pairs go.
            keep = scalars.size() == 1;
        } else if (scalars.size() == 1) {
            // The plain base gives way to its variant in the chosen tone, which is a separate
            // entry.
            keep = !bases.contains(scalars[0]);
        } else if (scalars.size() == 2 && bases.contains(scalars[0]) && isModifier(scalars[1])) {
            keep = scalars[1] == *modifier;
        }
        if (keep)
            kept.append(entry);
    }
    return kept;
}

// Adds the chosen modifier to an emoji that can take one and returns anything else unchanged.
QString applyingSkinTone(const std::optional<QString>& skinTone, const QString& emoji)
{
    const std::optional<char32_t> modifier = skinToneModifier(skinTone);
    if (!modifier)
        return emoji;
    const QList<uint> scalars = emoji.toUcs4();
    // A toned emoji already has two scalars, so it is returned as it is and never gets a second
    // modifier.
    if (scalars.size() != 1 || !skinToneBaseScalars().contains(scalars[0]))
        return emoji;
    return emoji + fromScalar(*modifier);
}

// Fills recents first, then the popular emoji, then everything left in catalogue order. Each entry
// lands in one section only, because seen carries over from one step to the next.
GallerySections gallerySections(const QStringList& recents, qsizetype limit, const std::optional<QString>& skinTone)
{
    const QList<EmojiWithName> filtered = emojisFiltered(emojiCatalogue(), skinTone.value_or(QString()));
    // The index points into filtered, which must stay unchanged while lookups run; the sections
    // receive copies, so they remain valid after it is gone.
    QHash<QString, const EmojiWithName*> index;
    index.reserve(filtered.size());
    for (const EmojiWithName& entry : filtered)
        index.insert(entry.id, &entry);

    GallerySections sections;
    QSet<QString> seen;
    for (const QString& recent : recents) {
        // The limit counts entries actually added. Recents that are unknown or repeated are
        // skipped without using up a place, and a limit of 0 leaves the section empty.
        if (sections.recents.size() >= limit)
            break;
        const EmojiWithName* entry = lookUp(index, recent, skinTone);
        // Checks the id of the entry found, not the stored text: a plain 1F44B and its toned form
        // can both lead to the same toned entry, which is then listed once.
        if (!entry || seen.contains(entry->id))
            continue;
        sections.recents.append(*entry);
        seen.insert(entry->id);
    }
    for (const QString& popular : popularEmojis()) {
        const EmojiWithName* entry = lookUp(index, popular, skinTone);
        if (!entry || seen.contains(entry->id))
            continue;
        sections.all.append(*entry);
        seen.insert(entry->id);
    }
    for (const EmojiWithName& entry : filtered) {
        // seen needs no update here, since the ids in filtered are already unique.
        if (!seen.contains(entry.id))
            sections.all.append(entry);
    }
    return sections;
}

bool isEmptyEmojiQuery(const QString& searchText)
{
    // Uses the same trimming as emojiSearchResults, so both agree on when the whole gallery is
    // shown.
    return trimmingSpacesAndTabs(searchText).isEmpty();
}

QList<EmojiWithName> emojiSearchResults(const GallerySections& sections, const QString& searchText)
{
    // Normalizing the query and the entries alike lets composed and decomposed accents match.
    // Inner spaces stay, so "face happy" matches only where those words stand side by side.
    const QString query = unicode::nfc(trimmingSpacesAndTabs(searchText).toLower());
    if (query.isEmpty())
        return sections.recents + sections.all;
    QList<EmojiWithName> results;
    auto collect = [&](const QList<EmojiWithName>& list) {
        for (const EmojiWithName& entry : list) {
            // Testing the id as well lets a pasted emoji find itself. Matching by substring means
            // "grin" is enough to find "grinning face happy".
            if (unicode::nfc(entry.id).contains(query) || unicode::nfc(entry.searchText).contains(query))
                results.append(entry);
        }
    };
    // Recents come first in the results, and since gallerySections keeps the two lists apart, no
    // entry appears twice.
    collect(sections.recents);
    collect(sections.all);
    return results;
}

} // namespace tessarine::widgets::desk
