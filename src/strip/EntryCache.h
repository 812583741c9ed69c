#pragma once

#include "platform/workspace/DesktopEntry.h"
#include "strip/WorkerCache.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tessarine::strip {

// What other programs' desktop entries say (an application's name, id, Exec line), read on the
// program's workers as the picture kit reads pictures: a desktop entry is another program's file, and
// on a hung file system, or as a FIFO under an entry's name, its read would hold the GUI thread.
// Reads are bounded and take regular files only (platform::readDesktopEntry). An answer asked again
// after kRecheckAfter is looked at again on a worker and replaced when the file changed.
//
// A view asks for what is known now and redraws on entriesChanged; an action a user's click started
// asks with whenRead / whenInstalled and goes on once the answer is in.
class EntryCache : public QObject {
    Q_OBJECT
public:
    using DirsProvider = std::function<QStringList()>;
    using Entries = QList<platform::DesktopEntry>;
    struct Lookup {
        CacheState state = CacheState::loading;
        std::optional<platform::DesktopEntry> entry;
    };
    struct InstalledLookup {
        CacheState state = CacheState::loading;
        Entries entries;
    };

    static constexpr qsizetype kKeptEntries = 1024;
    static constexpr std::chrono::milliseconds kRecheckAfter{2000};
    static constexpr int kParallelReads = 2;

    static EntryCache& shared();
    explicit EntryCache(DirsProvider dirs = platform::applicationDirs,
                        QStringList localeKeys = platform::localeKeysFor(platform::currentMessageLocale()),
                        QObject* parent = nullptr);

    // The entry in the file: failed when it is no readable desktop entry.
    Lookup entry(const QString& file, CacheAsk ask = CacheAsk::toShow);
    // The installed applications of these desktop ids ("org.gnome.Weather", ".desktop" optional) as the
    // desktops find each (platform::applicationEntryForId), in the order of `ids`, those not installed
    // left out.
    InstalledLookup installed(const QStringList& ids, CacheAsk ask = CacheAsk::toShow);

    // Calls `done` once with the entry in the file (none when it cannot be read): at once when an answer
    // is known, else when the read lands. Nothing is called when `context` is gone by then.
    void whenRead(const QString& file, QObject* context,
                  std::function<void(const std::optional<platform::DesktopEntry>&)> done);
    // The same for installed().
    void whenInstalled(const QStringList& ids, QObject* context, std::function<void(const Entries&)> done);

    // Drops what is known of the entry in `file`: its owner saw it change, and the next ask reads it
    // anew. A press waiting for it still hears once.
    void forget(const QString& file);
    // A read is running or waiting, or its news is still to be told.
    bool isBusy() const { return m_cache.isBusy(); }
    // How many entry files the workers have read: a read saved by the cache does not count.
    quint64 filesRead() const { return m_reads->load(); }

signals:
    // An answer a view waited for came in, or one already known changed on disk. Once per turn of the
    // event loop however many came in it.
    void entriesChanged();

private:
    using Cache = WorkerCache<Entries>;
    struct Waiter {
        QPointer<QObject> context;
        std::function<void(const Cache::Answer&)> done;
    };

    Cache::Answer askEntry(const QString& file, CacheAsk ask);
    Cache::Answer askInstalled(const QStringList& ids, CacheAsk ask);
    void wait(const QString& key, const Cache::Answer& now, QObject* context,
              std::function<void(const Cache::Answer&)> done);
    void landed(const QString& key, const Cache::Answer& answer);

    DirsProvider m_dirs;
    QStringList m_localeKeys;
    // Shared with the jobs, which may end after the cache.
    std::shared_ptr<std::atomic<quint64>> m_reads = std::make_shared<std::atomic<quint64>>(0);
    QHash<QString, QList<Waiter>> m_waiters;
    Cache m_cache;
};

} // namespace tessarine::strip
