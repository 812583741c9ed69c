/*
 * Turns desktop entries into a name-sorted list of applications with ready-made search keys, and
 * answers the palette's queries from it. A scan runs on the worker pool, where the entries are
 * filtered, reduced to one per id, sorted and keyed; a handler in the store's own thread then
 * swaps in the list and its keys together. Searches work from those two lists and the launch
 * history. Names, ids and queries all go through the same normalisation, which is what makes plain
 * comparisons between them valid.
 */
#include "palette/InstalledAppsIndexStore.h"

#include "platform/work/WorkerPool.h"

#include "palette/AppLaunchHistoryStore.h"
#include "palette/CharacterMask.h"
#include "palette/StandardOrder.h"

#include "platform/clock/Clock.h"
#include "platform/workspace/DesktopEntryIndex.h"

#include <QCollator>
#include <QDir>
#include <QFutureWatcher>
#include <QPointer>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace tessarine::palette {

namespace {

// QString::startsWith, with the first character compared before the library call: most names
// differ there, and this runs for every application on every key press.
bool startsWithQuery(const QString& text, const QString& query)
{
    // An empty query begins every text. Returning here also keeps front() below from being called
    // on an empty string.
    if (query.isEmpty())
        return true;
    return text.size() >= query.size() && text.front() == query.front() && QStringView(text).startsWith(query);
}

// Judged against the first folder that contains the file, by the slashes left in its relative
// path: "kde/foo.desktop" has one and passes, "a/b/foo.desktop" has two and does not.
bool withinOneSubfolder(const QString& filePath, const QStringList& dirs)
{
    for (const QString& dir : dirs) {
        const QString relative = QDir(dir).relativeFilePath(filePath);
        if (!relative.startsWith(QStringLiteral("..")) && !QDir::isAbsolutePath(relative))
            return relative.count(u'/') <= 1;
    }
    // A file under none of the folders has no depth to measure and is kept.
    return true;
}

} // namespace

InstalledAppsIndexStore::InstalledAppsIndexStore(EntryScanner scanner, AppLaunchHistoryStore& history,
                                                 platform::Clock& clock, QObject* parent)
    : QObject(parent), m_scanner(std::move(scanner)), m_history(history), m_clock(clock)
{
}

InstalledAppsIndexStore& InstalledAppsIndexStore::shared()
{
    // Built on the first call and not deleted, so its destructor does not run among the static
    // ones at exit.
    static auto* store = new InstalledAppsIndexStore(
        [] { return scanDesktopEntries(platform::applicationDirs(), currentDesktopNames()); },
        AppLaunchHistoryStore::shared(), platform::Clock::system());
    return *store;
}

QStringList InstalledAppsIndexStore::currentDesktopNames()
{
    // The variable is a colon-separated list: "ubuntu:GNOME" gives two names, and an unset one
    // gives an empty list.
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
}

QList<platform::DesktopEntry> InstalledAppsIndexStore::scanDesktopEntries(const QStringList& dirs,
                                                                          const QStringList& desktopNames)
{
    // The index is local to the call, so a scan on a worker shares it with no other thread.
    platform::DesktopEntryIndex index([dirs] { return dirs; });
    index.refreshIfStale();
    QList<platform::DesktopEntry> shown;
    for (const platform::DesktopEntry& entry : index.entries()) {
        if (entry.noDisplay || entry.hidden || !entry.isShownIn(desktopNames))
            continue;
        if (!entry.tryExec.isEmpty() && platform::resolvedProgram(entry.tryExec).isEmpty())
            continue;
        if (!withinOneSubfolder(entry.filePath, dirs))
            continue;
        shown.append(entry);
    }
    return shown;
}

QList<InstalledApp> InstalledAppsIndexStore::appsFromEntries(const QList<platform::DesktopEntry>& entries)
{
    QList<InstalledApp> apps;
    QSet<QString> seen;
    for (const platform::DesktopEntry& entry : entries) {
        // Entries come in folder precedence order, so keeping the first of an id keeps the one
        // from the folder that ranks higher.
        if (seen.contains(entry.id))
            continue;
        seen.insert(entry.id);
        // The entry id also fills bundleIdentifier, which is how a search can match on the id.
        apps.append({entry.id, QUrl::fromLocalFile(entry.filePath),
                     entry.displayName().normalized(QString::NormalizationForm_C), entry.id, entry.icon});
    }
    // search() breaks ties by position in this list, so the order set here shows up in its
    // results.
    const QCollator collator = standardNameCollator();
    std::stable_sort(apps.begin(), apps.end(), [&collator](const InstalledApp& a, const InstalledApp& b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return apps;
}

// Age counts from the end of the last scan. With the default, an index 86399 seconds old is kept
// and one of 86400 is rebuilt; before the first scan has finished, one is started whatever the
// limit.
void InstalledAppsIndexStore::ensureIndexed(double maxAgeSeconds)
{
    if (m_indexing)
        return;
    if (m_lastIndexedAt && maxAgeSeconds > m_lastIndexedAt->msecsTo(m_clock.now()) / 1000.0)
        return;
    startIndexing();
}

void InstalledAppsIndexStore::startIndexing()
{
    if (m_indexing)
        return;
    m_indexing = true;
    emit indexingChanged();
    using Index = std::pair<QList<InstalledApp>, std::vector<SearchKey>>;
    auto* watcher = new QFutureWatcher<Index>(this);
    // Connected before setFuture(), so a scan that ends at once is not missed. With the store as
    // context, the handler runs in its thread and is dropped if the store is destroyed first.
    connect(watcher, &QFutureWatcher<Index>::finished, this, [this, watcher] {
        Index index = watcher->result();
        // Both lists and the flags change before either signal goes out, so a slot sees keys that
        // match the applications and a finished scan.
        m_apps = std::move(index.first);
        m_keys = std::move(index.second);
        m_lastIndexedAt = m_clock.now();
        m_indexing = false;
        watcher->deleteLater();
        emit appsChanged();
        emit indexingChanged();
    });
    // The worker gets its own copy of the scanner and touches no member of the store.
    watcher->setFuture(QtConcurrent::run(&platform::workerPool(), [scanner = m_scanner] {
        Index index;
        index.first = appsFromEntries(scanner ? scanner() : QList<platform::DesktopEntry>{});
        index.second.reserve(size_t(index.first.size()));
        for (const InstalledApp& app : index.first)
            index.second.push_back(searchKey(app));
        return index;
    }));
}

// Words are split from the original name because normalising removes the spaces: "Text Editor"
// gives the name "texteditor" and the words "text" and "editor".
InstalledAppsIndexStore::SearchKey InstalledAppsIndexStore::searchKey(const InstalledApp& app)
{
    SearchKey key;
    key.name = normalized(app.name);
    for (const QString& word : nameWords(app.name)) {
        const QString normalizedWord = normalized(word);
        if (!normalizedWord.isEmpty())
            key.words.append(normalizedWord);
    }
    if (app.bundleIdentifier)
        key.identifier = normalized(*app.bundleIdentifier);
    // The masks cover every text score() compares, so passing over an application by its masks
    // cannot lose a match.
    key.characters = characterMask(key.name) | characterMask(key.identifier);
    key.pairs = characterPairMask(key.name) | characterPairMask(key.identifier);
    for (const QString& word : std::as_const(key.words)) {
        key.characters |= characterMask(word);
        key.pairs |= characterPairMask(word);
    }
    return key;
}

// Composing last makes an accented letter equal whether it came as one code point or two.
QString InstalledAppsIndexStore::normalized(const QString& text)
{
    return text.trimmed().toLower().remove(u' ').normalized(QString::NormalizationForm_C);
}

QStringList InstalledAppsIndexStore::nameWords(const QString& name)
{
    QStringList words;
    QString current;
    for (const QChar c : name) {
        if (c.isLetterOrNumber()) {
            current.append(c);
        } else if (!current.isEmpty()) {
            words.append(current);
            current.clear();
        }
    }
    // The last word has no separator after it to close it.
    if (!current.isEmpty())
        words.append(current);
    return words;
}

int InstalledAppsIndexStore::score(const InstalledApp& app, const QString& query)
{
    return score(searchKey(app), query);
}

// Lower is better, and 9 means no match. For "Text Editor", "te" scores 0, "ed" 1 and "xte" 2.
// Matches inside a text need three characters in the name and four in the id, since shorter ones
// would hit too many applications.
int InstalledAppsIndexStore::score(const SearchKey& key, const QString& query)
{
    if (startsWithQuery(key.name, query))
        return 0;
    for (const QString& word : key.words) {
        if (startsWithQuery(word, query))
            return 1;
    }
    if (query.size() >= 3 && key.name.contains(query))
        return 2;
    if (query.size() >= 4 && key.identifier.contains(query))
        return 3;
    return 9;
}

QList<InstalledApp> InstalledAppsIndexStore::search(const QString& query, int limit) const
{
    const QString normalizedQuery = normalized(query);
    if (normalizedQuery.size() < 2 || limit <= 0)
        return {};
    struct Scored {
        qsizetype place;
        int score;
        qint64 launches;
    };
    const std::uint64_t queryCharacters = characterMask(normalizedQuery);
    const std::uint64_t queryPairs = characterPairMask(normalizedQuery);
    // Should the keys not pair up with the applications, the masks are skipped and a key is built
    // for each application on the spot.
    const bool keyed = m_keys.size() == size_t(m_apps.size());
    std::vector<Scored> scored;
    for (qsizetype i = 0; i < m_apps.size(); ++i) {
        // Most applications lack one of the query's characters: they are passed over unscored.
        if (keyed
            && !(mayContainAll(m_keys[size_t(i)].characters, queryCharacters)
                 && mayContainAll(m_keys[size_t(i)].pairs, queryPairs)))
            continue;
        const int s = keyed ? score(m_keys[size_t(i)], normalizedQuery) : score(m_apps[i], normalizedQuery);
        if (s < 9)
            scored.push_back({i, s, m_history.count(m_apps[i].id)});
    }
    // The index is kept in name order (numbers by value), so a place stands for the name: no
    // collation while the user types.
    const auto better = [](const Scored& a, const Scored& b) {
        // Launches outweigh the quality of the match: an application opened five times and matched
        // by id comes before an unopened one whose name starts with the query.
        if (a.launches != b.launches)
            return a.launches > b.launches;
        if (a.score != b.score)
            return a.score < b.score;
        return a.place < b.place;
    };
    // Only the rows to be returned are put in order; the minimum keeps the iterator within the
    // list when fewer matched than the limit.
    const auto shown = scored.begin() + std::min<qsizetype>(limit, qsizetype(scored.size()));
    std::partial_sort(scored.begin(), shown, scored.end(), better);
    QList<InstalledApp> result;
    for (auto it = scored.begin(); it != shown; ++it)
        result.append(m_apps[it->place]);
    return result;
}

} // namespace tessarine::palette

#include "moc_InstalledAppsIndexStore.cpp"
