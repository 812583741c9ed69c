/*
 * Answers questions about desktop entries from one cache that holds two kinds: the entry in a
 * single file, and the installed applications for a list of ids. Both are kept as entry lists, and
 * each supplies a job that brings a new value or reports that nothing changed. Direct lookups
 * return the state known at that moment, while the waiting calls park a callback until the cache
 * reports an answer. Callback and answer meet through the key, so both must build it with the same
 * helper.
 */
#include "strip/EntryCache.h"

namespace tessarine::strip {

namespace {

qint64 entriesCost(const EntryCache::Entries& entries)
{
    return entries.size();
}

// The prefix keeps an id list apart from a file in the one cache. Order counts, as the answer
// follows it: ids a, b give "i|a|b", while b, a give another key.
QString installedKey(const QStringList& ids)
{
    return QStringLiteral("i|") + ids.join(u'|');
}

QString entryKey(const QString& file)
{
    return QStringLiteral("e|") + file;
}

} // namespace

EntryCache& EntryCache::shared()
{
    // Made on first use and never deleted, so its destructor does not run at exit.
    static EntryCache* cache = new EntryCache;
    return *cache;
}

// The callbacks reach into this object, and landed() uses m_waiters. m_cache is therefore declared
// last: built after the waiters and destroyed before them.
EntryCache::EntryCache(DirsProvider dirs, QStringList localeKeys, QObject* parent)
    : QObject(parent)
    , m_dirs(std::move(dirs))
    , m_localeKeys(std::move(localeKeys))
    // Entries are small: the count bounds them.
    , m_cache(
          this, {kKeptEntries, kKeptEntries, kRecheckAfter, kParallelReads}, entriesCost,
          [this] { emit entriesChanged(); },
          [this](const QString& key, const Cache::Answer& answer) { landed(key, answer); })
{
}

EntryCache::Cache::Answer EntryCache::askEntry(const QString& file, CacheAsk ask)
{
    if (file.isEmpty())
        return {CacheState::failed, {}};
    return m_cache.lookUp(entryKey(file), ask, [&](const Cache::Known* known) -> Cache::Work {
        std::optional<PictureStamp> stamp = known ? std::optional(known->stamp) : std::nullopt;
        // The job owns copies of all it uses, as it may outlive this object. m_dirs() is called
        // here, when the job is made, not when it runs.
        return [file, dirs = m_dirs(), localeKeys = m_localeKeys, reads = m_reads, stamp] {
            // An entry that did not change says the same: it is not read again.
            Cache::Outcome outcome;
            // Stamped before the read: if the file changes in between, the kept stamp is the older
            // one, and the next recheck sees a difference.
            outcome.stamp = pictureStamp(file);
            if (stamp && *stamp == outcome.stamp)
                return Cache::unchangedOutcome();
            if (!outcome.stamp.isValid())
                return outcome;
            ++*reads;
            if (std::optional<platform::DesktopEntry> entry = platform::readDesktopEntry(file, dirs, localeKeys))
                outcome.value = Entries{*entry};
            return outcome;
        };
    });
}

EntryCache::Cache::Answer EntryCache::askInstalled(const QStringList& ids, CacheAsk ask)
{
    // No ids is a complete question with an empty answer, so it is ready, where an empty file name
    // is failed.
    if (ids.isEmpty())
        return {CacheState::ready, {}};
    return m_cache.lookUp(installedKey(ids), ask, [&](const Cache::Known* known) -> Cache::Work {
        std::optional<Entries> before = known ? std::optional(known->value) : std::nullopt;
        return [ids, dirs = m_dirs(), localeKeys = m_localeKeys, reads = m_reads, before] {
            // Several folders and names stand for one id: no one stamp tells that none changed, so the
            // few files are read again and the answer kept when it is the same.
            Entries found;
            for (const QString& id : ids) {
                ++*reads;
                if (std::optional<platform::DesktopEntry> entry = platform::applicationEntryForId(id, dirs, localeKeys))
                    found.append(*entry);
            }
            if (before && *before == found)
                return Cache::unchangedOutcome();
            Cache::Outcome outcome;
            // Set even when nothing was found: "none installed" is an answer, unlike an unreadable
            // file, which leaves the value unset.
            outcome.value = found;
            return outcome;
        };
    });
}

EntryCache::Lookup EntryCache::entry(const QString& file, CacheAsk ask)
{
    const Cache::Answer answer = askEntry(file, ask);
    if (answer.state != CacheState::ready || answer.value.isEmpty())
        return {answer.state, std::nullopt};
    return {answer.state, answer.value.first()};
}

EntryCache::InstalledLookup EntryCache::installed(const QStringList& ids, CacheAsk ask)
{
    const Cache::Answer answer = askInstalled(ids, ask);
    return {answer.state, answer.value};
}

void EntryCache::whenRead(const QString& file, QObject* context,
                          std::function<void(const std::optional<platform::DesktopEntry>&)> done)
{
    wait(entryKey(file), askEntry(file, CacheAsk::ahead), context,
         [done = std::move(done)](const Cache::Answer& answer) {
             done(answer.state == CacheState::ready && !answer.value.isEmpty()
                      ? std::optional<platform::DesktopEntry>(answer.value.first())
                      : std::nullopt);
         });
}

void EntryCache::whenInstalled(const QStringList& ids, QObject* context, std::function<void(const Entries&)> done)
{
    wait(installedKey(ids), askInstalled(ids, CacheAsk::ahead), context,
         [done = std::move(done)](const Cache::Answer& answer) { done(answer.value); });
}

void EntryCache::forget(const QString& file)
{
    const QString key = entryKey(file);
    // Forgetting comes first, so the ask below cannot be met by the old answer. Answers for id
    // lists stay as they are.
    m_cache.forgetIf([&key](const QString& known) { return known == key; });
    // A read on its way is dropped with what was known: the presses waiting for it get the new one.
    if (m_waiters.contains(key))
        askEntry(file, CacheAsk::ahead);
}

void EntryCache::wait(const QString& key, const Cache::Answer& now, QObject* context,
                      std::function<void(const Cache::Answer&)> done)
{
    // A known answer, failed included, calls `done` before this returns, so callers must be ready
    // for that.
    if (now.state != CacheState::loading) {
        done(now);
        return;
    }
    m_waiters[key].append({QPointer<QObject>(context), std::move(done)});
}

void EntryCache::landed(const QString& key, const Cache::Answer& answer)
{
    // Taken out before the calls: each waiter hears once, and a callback that asks for the same
    // key again joins a new list, not the one being walked.
    const QList<Waiter> waiters = m_waiters.take(key);
    for (const Waiter& waiter : waiters) {
        if (waiter.context)
            waiter.done(answer);
    }
}

} // namespace tessarine::strip

#include "moc_EntryCache.cpp"
