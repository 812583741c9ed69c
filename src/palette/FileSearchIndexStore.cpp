/*
 * Walks a set of root folders on a worker thread, keeps the newest entries found and answers name
 * searches from memory. The worker posts snapshots and then the final list back to the store's
 * thread, where publish replaces m_files, m_fileMasks and m_filesByExtension together. The mask at
 * a given place belongs to the file at the same place, so the lists must change as one. Searching
 * reads them without a lock and therefore belongs on the thread that publishes. The worker also
 * holds a pointer to the store, so the destructor cancels the scan and waits for it.
 */
#include "palette/FileSearchIndexStore.h"

#include "platform/work/WorkerPool.h"

#include "palette/CharacterMask.h"
#include "palette/StandardOrder.h"

#include "platform/clock/Clock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>

namespace tessarine::palette {

namespace {

// Hands out a reference to the one stored provider, so that setSharedRootsProvider can replace it
// in place.
FileSearchIndexStore::RootsProvider& sharedRoots()
{
    static FileSearchIndexStore::RootsProvider roots = [] {
        QList<QUrl> urls;
        for (const auto location :
             {QStandardPaths::DocumentsLocation, QStandardPaths::DownloadLocation, QStandardPaths::DesktopLocation}) {
            urls.append(QUrl::fromLocalFile(QStandardPaths::writableLocation(location)));
        }
        return urls;
    };
    return roots;
}

// Newer first; a file before a folder; then names in the standard order.
struct FileOrder {
    // Held for the length of a sort, because building a collator for each comparison would be
    // costly.
    QCollator collator = standardNameCollator();
    bool operator()(const IndexedFile& a, const IndexedFile& b) const
    {
        if (a.dateModified != b.dateModified)
            return a.dateModified > b.dateModified;
        if (a.isDirectory != b.isDirectory)
            return !a.isDirectory;
        return collator.compare(a.name, b.name) < 0;
    }
};

// Drops anything finer than a millisecond, so files changed within the same millisecond tie on
// date and fall to the next rule of the order.
QDateTime fromTimespec(const timespec& time)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000);
}

IndexedFile makeEntry(const QString& path, const QString& name, bool isDirectory, const QDateTime& modified)
{
    IndexedFile file;
    file.id = path;
    file.url = QUrl::fromLocalFile(path);
    file.name = name;
    // Only the last part counts: "archive.tar.gz" has the extension "gz".
    const qsizetype dot = name.lastIndexOf(u'.');
    // A leading dot names no extension, and neither does a trailing one.
    if (dot > 0 && dot < name.size() - 1)
        file.ext = name.mid(dot + 1).toLower();
    // Must stay the same lower-case NFC form that normalizedQuery produces, since names and tokens
    // are compared character by character.
    file.normalizedName = name.trimmed().toLower().normalized(QString::NormalizationForm_C);
    file.isDirectory = isDirectory;
    file.dateModified = modified;
    return file;
}

// One level of the walk. Nothing closes the handle by itself: the code that takes an entry off the
// stack, or drops the stack, must call closedir.
struct OpenDir {
    DIR* handle;
    QByteArray path;
    int depth;
};

// Makes one pass that turns each pair of spaces into one, so four spaces become two. Those left
// over create no tokens, because search splits with SkipEmptyParts.
QString normalizedQuery(const QString& query)
{
    QString text = query.trimmed().toLower().normalized(QString::NormalizationForm_C);
    text.replace(u'\t', u' ');
    QString collapsed;
    collapsed.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u' ' && i + 1 < text.size() && text.at(i + 1) == u' ') {
            collapsed.append(u' ');
            ++i;
            continue;
        }
        collapsed.append(text.at(i));
    }
    return collapsed;
}

bool isDigits(const QString& token)
{
    return !token.isEmpty() && std::all_of(token.begin(), token.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Short words match only at the start of the name, but numbers are typed from their first digits
// wherever they stand: "99" finds "report 99991.pdf", not "2099.txt".
bool startsANumberIn(const QString& digits, const QString& name)
{
    // Goes on after a hit that lies inside a longer number: for "99" in "199 99", the hit at 1
    // follows a digit and is passed over, while the one at 4 follows a space and counts.
    for (qsizetype at = name.indexOf(digits); at >= 0; at = name.indexOf(digits, at + 1)) {
        if (at == 0 || !(name.at(at - 1) >= u'0' && name.at(at - 1) <= u'9'))
            return true;
    }
    return false;
}

// The test for one word of a query with several. For "app js" and "app.js", "app" starts the name,
// while "js" is too short to match inside a name but equals the extension. A lone "." matches
// nothing.
bool tokenMatches(const QString& token, const IndexedFile& file)
{
    if (token.startsWith(u'.'))
        return token.size() > 1 && file.ext == token.mid(1);
    return (token.size() <= 6 && file.ext == token) || file.normalizedName.startsWith(token)
           || (token.size() > 2 && file.normalizedName.contains(token))
           || (isDigits(token) && startsANumberIn(token, file.normalizedName));
}

} // namespace

FileSearchIndexStore::FileSearchIndexStore(RootsProvider roots, platform::Clock& clock, FileScanLimits limits,
                                           QObject* parent)
    : QObject(parent), m_roots(std::move(roots)), m_clock(clock), m_limits(limits)
{
}

FileSearchIndexStore::~FileSearchIndexStore()
{
    // The flag comes first so that the wait is short: the scan looks at it before each directory
    // entry. Without the wait, the worker could post to a store already destroyed.
    m_cancelled->store(true);
    m_scan.waitForFinished();
}

FileSearchIndexStore& FileSearchIndexStore::shared()
{
    // The lambda looks the provider up at each scan instead of keeping a copy, so one set after
    // this store exists is used from the next scan on.
    static auto* store = new FileSearchIndexStore([] { return sharedRoots()(); }, platform::Clock::system());
    return *store;
}

void FileSearchIndexStore::setSharedRootsProvider(RootsProvider roots)
{
    sharedRoots() = std::move(roots);
}

void FileSearchIndexStore::ensureIndexed(double maxAgeSeconds)
{
    if (m_indexing)
        return;
    // Age counts from the arrival of the last scan's final result, not from its start; a store
    // that never finished a scan goes straight on to one.
    if (m_lastIndexedAt && maxAgeSeconds > m_lastIndexedAt->msecsTo(m_clock.now()) / 1000.0)
        return;
    startIndexing();
}

void FileSearchIndexStore::indexAgain()
{
    // The running scan may already have passed the folder that changed, so another must follow it.
    // Any number of requests made meanwhile lead to one further scan.
    if (m_indexing)
        m_indexAgain = true;
    else
        startIndexing();
}

void FileSearchIndexStore::startIndexing()
{
    if (m_indexing)
        return;
    // Set before the signal and before the roots provider is called, so a call back into the store
    // from either one cannot start a second scan.
    m_indexing = true;
    emit indexingChanged();
    const QList<QUrl> roots = distinctRoots(m_roots ? m_roots() : QList<QUrl>{});
    const FileScanLimits limits = m_limits;
    // The worker's own copy of the pointer, so it need not read the member from another thread.
    const auto cancelled = m_cancelled;
    // Snapshots and the result are queued to this object in the order they were made; a store that is
    // gone drops them with its events.
    m_scan = QtConcurrent::run(&platform::workerPool(), [this, roots, limits, cancelled] {
        // Builds the extension map here, on the worker, so that its sorting does not hold up the
        // store's thread.
        const auto post = [this](QList<IndexedFile> files, bool final) {
            auto byExtension = buildExtensionMap(files);
            QMetaObject::invokeMethod(
                this,
                [this, files = std::move(files), byExtension = std::move(byExtension), final] {
                    // The files go in before indexingChanged is emitted, so listeners told that
                    // the scan ended already find its result.
                    publish(files, byExtension);
                    if (final) {
                        m_lastIndexedAt = m_clock.now();
                        m_indexing = false;
                        emit indexingChanged();
                        // Runs after m_indexing is cleared, as startIndexing would otherwise
                        // return at once. The exchange resets the request before the new scan
                        // begins, so a later one is not lost.
                        if (std::exchange(m_indexAgain, false))
                            startIndexing();
                    }
                },
                Qt::QueuedConnection);
        };
        const QList<IndexedFile> result = scanFiles(
            roots, limits, [&post](const QList<IndexedFile>& snapshot) { post(snapshot, false); }, cancelled.get());
        post(result, true);
    });
}

void FileSearchIndexStore::publish(const QList<IndexedFile>& files,
                                   const QHash<QString, QList<IndexedFile>>& byExtension)
{
    // A scan that found nothing new emits no filesChanged. The masks and the extension map derive
    // from the same list, so they need no update either.
    if (files == m_files)
        return;
    m_files = files;
    m_fileMasks.clear();
    m_fileMasks.reserve(size_t(m_files.size()));
    for (const IndexedFile& file : std::as_const(m_files)) {
        // Covers both strings a token may be compared with, because search drops a file on its
        // masks before it compares anything.
        m_fileMasks.emplace_back(characterMask(file.normalizedName) | characterMask(file.ext),
                                 characterPairMask(file.normalizedName) | characterPairMask(file.ext));
    }
    m_filesByExtension = byExtension;
    emit filesChanged();
}

QList<QUrl> FileSearchIndexStore::distinctRoots(const QList<QUrl>& roots)
{
    QList<QUrl> distinct;
    QSet<QString> seen;
    for (const QUrl& root : roots) {
        // Cleaning makes "/a/b/" and "/a/b" one root, and an address that is not a local file
        // gives an empty path and is dropped. Links are not resolved, and a root inside another
        // one stays.
        const QString path = QDir::cleanPath(root.toLocalFile());
        if (path.isEmpty() || seen.contains(path))
            continue;
        seen.insert(path);
        distinct.append(QUrl::fromLocalFile(path));
    }
    return distinct;
}

FileSearchIndexStore::NewestKeeper::NewestKeeper(int keepCount) : m_keepCount(std::max(keepCount, 0))
{
    // Only the first reservation is capped; the list can still grow to m_keepCount.
    m_kept.reserve(std::min(m_keepCount, 2000));
}

// Keeps the m_keepCount newest entries without sorting them all. The heap holds pairs of time and
// place in m_kept, with the oldest in front. With room for two and times 5, 3 and 4 offered in
// turn, the front is 3 at place 1, so 4 overwrites place 1. m_kept itself is therefore in no
// useful order.
void FileSearchIndexStore::NewestKeeper::offer(const IndexedFile& entry)
{
    const auto later = [](const std::pair<qint64, qsizetype>& a, const std::pair<qint64, qsizetype>& b) {
        return a > b;
    };
    const qint64 ms = entry.dateModified.toMSecsSinceEpoch();
    if (m_kept.size() < m_keepCount) {
        m_heap.emplace_back(ms, m_kept.size());
        std::push_heap(m_heap.begin(), m_heap.end(), later);
        m_kept.append(entry);
        return;
    }
    // The heap is empty here only when the keep count is zero. On a tie with the oldest, the entry
    // already kept stays.
    if (m_heap.empty() || ms <= m_heap.front().first)
        return;
    std::pop_heap(m_heap.begin(), m_heap.end(), later);
    // pop_heap has moved the oldest pair to the back; its place is used again, so the other pairs
    // still point at their own entries.
    const qsizetype place = m_heap.back().second;
    m_kept[place] = entry;
    m_heap.back() = {ms, place};
    std::push_heap(m_heap.begin(), m_heap.end(), later);
}

QList<IndexedFile> FileSearchIndexStore::newestSnapshot(const QList<IndexedFile>& kept)
{
    QList<IndexedFile> snapshot;
    snapshot.reserve(kept.size());
    QSet<QString> seen;
    for (const IndexedFile& file : kept) {
        // Roots that overlap offer the same path more than once, so repeats are dropped by path
        // here.
        if (seen.contains(file.id))
            continue;
        seen.insert(file.id);
        snapshot.append(file);
    }
    std::stable_sort(snapshot.begin(), snapshot.end(), FileOrder{});
    return snapshot;
}

QHash<QString, QList<IndexedFile>> FileSearchIndexStore::buildExtensionMap(const QList<IndexedFile>& files)
{
    QHash<QString, QList<IndexedFile>> map;
    for (const IndexedFile& file : files) {
        // Folders are left out, so one named "old.pdf" is not listed among the "pdf" files.
        if (!file.isDirectory && !file.ext.isEmpty())
            map[file.ext].append(file);
    }
    const QCollator collator = standardNameCollator();
    for (auto& group : map) {
        std::stable_sort(group.begin(), group.end(), [&collator](const IndexedFile& a, const IndexedFile& b) {
            if (a.dateModified != b.dateModified)
                return a.dateModified > b.dateModified;
            return collator.compare(a.name, b.name) < 0;
        });
    }
    return map;
}

QList<IndexedFile> FileSearchIndexStore::scanFiles(const QList<QUrl>& roots, const FileScanLimits& limits,
                                                   const ProgressCallback& progress, const std::atomic<bool>* cancelled)
{
    NewestKeeper keeper(limits.keepCount);
    const QList<IndexedFile>& kept = keeper.kept();
    QElapsedTimer sinceSnapshot;
    bool snapshotTaken = false;
    qsizetype keptAtSnapshot = 0;

    for (const QUrl& root : roots) {
        const QByteArray rootPath = QFile::encodeName(root.toLocalFile());
        struct stat rootStat {};
        // stat follows links, so a root may itself be a link to a folder. A root that is absent or
        // no folder is skipped, and the others are still scanned.
        if (::stat(rootPath.constData(), &rootStat) != 0 || !S_ISDIR(rootStat.st_mode))
            continue;
        int indexed = 0;
        // Depth-first, one open directory per level, so a folder of 100,000 entries is never listed
        // into memory at once.
        QList<OpenDir> stack;
        if (DIR* handle = ::opendir(rootPath.constData()))
            stack.append({handle, rootPath, 0});
        bool rootDone = false;
        while (!stack.isEmpty() && !rootDone) {
            if ((cancelled && cancelled->load()) || platform::workersStopping())
                break;
            // Not to be used after the append further down, which may move the list's storage and
            // leave this reference dangling.
            OpenDir& top = stack.last();
            const dirent* item = ::readdir(top.handle);
            if (!item) {
                ::closedir(top.handle);
                stack.removeLast();
                continue;
            }
            const QByteArray rawName(item->d_name);
            if (rawName == "." || rawName == "..")
                continue;
            // Ends this root only; the next one starts again from zero. Dot names and entries that
            // are too deep are not counted.
            if (indexed >= limits.maxEntriesPerRoot) {
                rootDone = true;
                break;
            }
            // The root has depth 0 and its own entries 1. With a maxDepth of 2, "root/a/b" is
            // indexed and "root/a/b/c" is not.
            const int depth = top.depth + 1;
            // Dot names are neither indexed nor entered; neither is anything below the depth limit.
            if (rawName.startsWith('.') || depth > limits.maxDepth)
                continue;
            const QByteArray path = top.path + '/' + rawName;
            struct stat info {};
            // lstat does not follow links, so a linked folder is indexed as a plain entry and not
            // entered, which keeps a link to a parent folder from looping the walk.
            const bool readable = ::lstat(path.constData(), &info) == 0;
            const bool isDirectory = readable && S_ISDIR(info.st_mode);
            // An entry whose details cannot be read is still offered, dated 1970, so it is among
            // the first to give way to newer ones.
            const QDateTime modified = readable ? fromTimespec(info.st_mtim) : QDateTime::fromMSecsSinceEpoch(0);
            keeper.offer(makeEntry(QFile::decodeName(path), QFile::decodeName(rawName), isDirectory, modified));
            // The first snapshot waits only for a full batch, as the timer has not started yet;
            // later ones wait for the interval too. The batch measures how much the kept list has
            // grown, so entries that merely replace older ones do not count.
            if (progress && (!snapshotTaken || sinceSnapshot.elapsed() >= limits.progressIntervalMs)
                && kept.size() - keptAtSnapshot >= limits.progressBatch) {
                snapshotTaken = true;
                sinceSnapshot.start();
                keptAtSnapshot = kept.size();
                progress(newestSnapshot(kept));
            }
            ++indexed;
            if (isDirectory) {
                // A folder that cannot be opened stays in the index without its contents.
                if (DIR* handle = ::opendir(path.constData()))
                    stack.append({handle, path, depth});
            }
        }
        // Handles are left here when the walk stopped early, through cancelling or the entry
        // limit.
        for (const OpenDir& open : stack)
            ::closedir(open.handle);
    }
    return newestSnapshot(kept);
}

QList<IndexedFile> FileSearchIndexStore::search(const QString& query, int limit) const
{
    const QString text = normalizedQuery(query);
    if (text.size() < 2 || limit <= 0)
        return {};
    const QStringList tokens = text.split(u' ', Qt::SkipEmptyParts);
    if (tokens.isEmpty())
        return {};
    if (tokens.size() == 1) {
        QString extension = tokens.first();
        if (extension.startsWith(u'.'))
            extension.remove(0, 1);
        if (extension.size() >= 2 && extension.size() <= 8) {
            // One word that is a known extension is answered from the map alone: "pdf" lists the
            // pdf files, newest first, and not "pdf notes.txt". Any other word goes on to the scan
            // below.
            if (const auto list = m_filesByExtension.constFind(extension); list != m_filesByExtension.cend())
                return list->mid(0, limit);
        }
    }
    // Every way a token matches (the extension, or the name's start, inside or numbers) holds all of
    // its characters and pairs of characters, so a file lacking one of the query's is passed over
    // without comparing.
    std::uint64_t queryCharacters = 0;
    std::uint64_t queryPairs = 0;
    for (const QString& token : tokens) {
        // Extensions are stored without their dot, so requiring the dot's bits could wrongly rule
        // a file out.
        const QString text = token.startsWith(u'.') ? token.mid(1) : token;
        queryCharacters |= characterMask(text);
        queryPairs |= characterPairMask(text);
    }
    // One list per rank, best first: extension typed with a dot, extension without one, start of
    // the name, inside the name, and several words whose first does not start the name.
    std::array<QList<IndexedFile>, 5> buckets;
    const QString& first = tokens.first();
    for (qsizetype place = 0; place < m_files.size(); ++place) {
        const auto& [characters, pairs] = m_fileMasks[size_t(place)];
        if (!mayContainAll(characters, queryCharacters) || !mayContainAll(pairs, queryPairs))
            continue;
        const IndexedFile& file = m_files.at(place);
        int bucket = -1;
        if (tokens.size() == 1) {
            // Still needed after the map lookup: ".c" is too short for it once the dot is gone,
            // and folders are not in the map.
            if (first.startsWith(u'.')) {
                if (file.ext == first.mid(1))
                    bucket = 0;
            } else if (first.size() <= 6 && file.ext == first) {
                bucket = 1;
            } else if (file.normalizedName.startsWith(first)) {
                bucket = 2;
            } else if ((first.size() > 2 && file.normalizedName.contains(first))
                       || (isDigits(first) && startsANumberIn(first, file.normalizedName))) {
                bucket = 3;
            }
        } else if (std::all_of(tokens.begin(), tokens.end(),
                               [&file](const QString& t) { return tokenMatches(t, file); })) {
            // For "report pdf", "report.pdf" goes to rank 2 and "old report.pdf" to rank 4.
            bucket = file.normalizedName.startsWith(first) ? 2 : 4;
        }
        if (bucket >= 0)
            buckets[bucket].append(file);
    }
    // The files are already in file order, so each bucket is too.
    QList<IndexedFile> result;
    // Rank outweighs date: an older file whose name starts with the word comes before a newer one
    // that only contains it, and may use up the limit first.
    for (const auto& bucket : buckets) {
        for (const IndexedFile& file : bucket) {
            if (result.size() >= limit)
                return result;
            result.append(file);
        }
    }
    return result;
}

} // namespace tessarine::palette

#include "moc_FileSearchIndexStore.cpp"
