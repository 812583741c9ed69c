/*
 * Keeps a list of submitted searches in memory and writes it to the preferences as an array of
 * records. Changes go through `setEntries`, which saves first and then signals. Loading happens in
 * the constructor and ends in the same call, so a readable list is written back at once. A stored
 * value that cannot be read is marked, and is set aside before the first write replaces it.
 */
#include "widgets/desk/SearchHistory.h"

#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/words/TextUnits.h"

#include <algorithm>

namespace tessarine::widgets::desk {

// `key` has been moved from by the time `m_unreadable` is built, so that one takes `m_key`, which
// must stay declared before it.
SearchHistoryManager::SearchHistoryManager(QString key, platform::UserDefaults& defaults, platform::Clock& clock,
                                           QObject* parent)
    : QObject(parent), m_key(std::move(key)), m_defaults(defaults), m_clock(clock), m_unreadable(defaults, m_key)
{
    load();
}

// The comparison has to come before the move. Saving before the signal means observers find the
// preferences already up to date.
void SearchHistoryManager::setEntries(QList<SearchHistoryEntry> entries)
{
    const bool changed = entries != m_entries;
    m_entries = std::move(entries);
    save();
    if (changed)
        emit entriesChanged();
}

void SearchHistoryManager::addEntry(const QString& text)
{
    const QString trimmed = platform::trimmedWhitespaceAndNewlines(text);
    if (trimmed.isEmpty())
        return;
    // Cutting comes before the duplicate check, so an overlong text submitted twice matches its
    // stored, shortened form.
    const QString cut = platform::graphemePrefix(trimmed, kMaxTextLength);
    QList<SearchHistoryEntry> entries = m_entries;
    entries.removeIf(
        [&](const SearchHistoryEntry& entry) { return entry.text.compare(cut, Qt::CaseInsensitive) == 0; });
    entries.prepend({QUuid::createUuid(), cut, m_clock.now()});
    // The new entry is already in front, so a full list grows to 201 and loses its last one.
    if (entries.size() > kMaxEntries)
        entries.resize(kMaxEntries);
    setEntries(std::move(entries));
}

// For "par", an older "Paris" comes before a newer "Spare parts", because a prefix match outranks
// the date. The matches point into `m_entries`, which must not change until the results are
// copied.
QList<SearchHistoryEntry> SearchHistoryManager::suggestions(const QString& query, qsizetype limit) const
{
    const QString trimmed = platform::trimmedWhitespaceAndNewlines(query);
    if (trimmed.isEmpty() || limit <= 0)
        return {};
    const QString q = trimmed.toLower();
    struct Match {
        const SearchHistoryEntry* entry;
        bool prefix;
    };
    std::vector<Match> matches;
    for (const SearchHistoryEntry& entry : m_entries) {
        const QString lower = entry.text.toLower();
        if (lower.contains(q))
            matches.push_back({&entry, lower.startsWith(q)});
    }
    std::stable_sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
        if (a.prefix != b.prefix)
            return a.prefix;
        return a.entry->visitedAt > b.entry->visitedAt;
    });
    QList<SearchHistoryEntry> result;
    for (const Match& match : matches) {
        if (result.size() >= limit)
            break;
        result.append(*match.entry);
    }
    return result;
}

// Matches by id, not text. An unknown id removes nothing, but the list is still written.
void SearchHistoryManager::removeEntry(const SearchHistoryEntry& entry)
{
    QList<SearchHistoryEntry> entries = m_entries;
    entries.removeIf([&](const SearchHistoryEntry& other) { return other.id == entry.id; });
    setEntries(std::move(entries));
}

QByteArray SearchHistoryManager::encode(const QList<SearchHistoryEntry>& entries)
{
    QJsonArray array;
    for (const SearchHistoryEntry& entry : entries) {
        array.append(QJsonObject{{QStringLiteral("id"), platform::uuidText(entry.id)},
                                 {QStringLiteral("text"), entry.text},
                                 {QStringLiteral("visitedAt"), platform::referenceSeconds(entry.visitedAt)}});
    }
    return platform::encodeRecordArray(array);
}

std::optional<QList<SearchHistoryEntry>> SearchHistoryManager::decode(const QByteArray& data)
{
    return platform::decodeRecordList<SearchHistoryEntry>(
        data, [](const QJsonObject& object) -> std::optional<SearchHistoryEntry> {
            platform::RecordReader reader(object);
            SearchHistoryEntry entry{reader.requiredUuid(QStringLiteral("id")),
                                     reader.requiredString(QStringLiteral("text")),
                                     reader.requiredDate(QStringLiteral("visitedAt"))};
            // One check covers all three reads; a record that fails it yields no entry.
            if (!reader.ok())
                return std::nullopt;
            return entry;
        });
}

// A missing key is an empty history and writes nothing. A key that holds no data, or data that
// does not decode, counts as unreadable: the list stays empty and the stored value is left in
// place for now.
void SearchHistoryManager::load()
{
    if (!m_defaults.contains(m_key))
        return;
    const std::optional<QByteArray> data = m_defaults.data(m_key);
    std::optional<QList<SearchHistoryEntry>> decoded;
    if (data)
        decoded = decode(*data);
    if (!decoded) {
        m_unreadable.markUnreadable();
        return;
    }
    std::stable_sort(decoded->begin(), decoded->end(), [](const SearchHistoryEntry& a, const SearchHistoryEntry& b) {
        return a.visitedAt > b.visitedAt;
    });
    setEntries(std::move(*decoded));
}

void SearchHistoryManager::save()
{
    // Must run before `setData`, which overwrites the old value.
    m_unreadable.keepAsideBeforeWrite();
    m_defaults.setData(m_key, encode(m_entries));
}

} // namespace tessarine::widgets::desk

#include "moc_SearchHistory.cpp"
