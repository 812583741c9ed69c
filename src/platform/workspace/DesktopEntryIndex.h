#pragma once

#include "platform/workspace/DesktopEntry.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tessarine::platform {

// Every installed application entry, read once from the applications folders and read again only
// when one of the folders changed. An id found in several folders is the one of the first folder
// (the user's own entries hide the system's).
//
// The lookups answer only when the answer is unambiguous: a running program is tied to an entry only
// on positive evidence, never on a guess.
class DesktopEntryIndex {
public:
    using DirsProvider = std::function<QStringList()>;

    explicit DesktopEntryIndex(DirsProvider dirs = applicationDirs,
                               QStringList localeKeys = localeKeysFor(currentMessageLocale()));

    // Rescans when a folder was added, removed or modified since the last scan (a cheap check of the
    // folders' modification times). Returns true when it rescanned.
    bool refreshIfStale();
    // Counts scans; a cache keyed on it knows when its answers went stale.
    quint64 revision() const { return m_revision; }
    QStringList dirs() const { return m_dirs; }

    // Entries of type Application that are not hidden, in folder order.
    const QList<DesktopEntry>& entries() const { return m_entries; }
    std::optional<DesktopEntry> entryForId(const QString& id) const;
    std::optional<DesktopEntry> entryForFile(const QString& path) const;
    // The entry a window's toolkit names as its application (_GTK_APPLICATION_ID): that id exactly,
    // else in any case.
    std::optional<DesktopEntry> entryForApplicationId(const QString& applicationId) const;
    // As the desktops match windows: the one entry whose StartupWMClass is exactly the window's class
    // or instance; else an entry whose id is either of them (any case); else the one entry whose id
    // ends in "." and either of them ("mousepad" is "org.xfce.mousepad").
    std::optional<DesktopEntry> entryForWindowClass(const QString& wmClass, const QString& wmInstance) const;
    // The one entry whose TryExec, or whose Exec program, is this executable (paths compared after
    // resolving links). Interpreters and launch wrappers (sh, python3, env, flatpak...) never count:
    // the program they run is not theirs to name.
    std::optional<DesktopEntry> entryForExecutable(const QString& executable) const;
    // Every entry naming this executable so, in folder order (several when entries share a program:
    // an editor and its settings entry).
    QList<DesktopEntry> entriesForExecutable(const QString& executable) const;

private:
    void scan();
    QHash<QString, QDateTime> scanFolderStamps() const;
    bool foldersChanged() const;
    void buildExecutableMap() const;

    DirsProvider m_dirsProvider;
    QStringList m_localeKeys;
    QStringList m_dirs;
    QHash<QString, QDateTime> m_stamps;
    // A folder stamped within a clock tick of the scan may change again without its stamp moving.
    bool m_stampsRacy = false;
    quint64 m_revision = 0;
    bool m_scanned = false;

    QList<DesktopEntry> m_entries;
    QHash<QString, qsizetype> m_byId;      // exact id
    QHash<QString, qsizetype> m_byLowerId; // lower-case id, first wins
    QHash<QString, qsizetype> m_byPath;    // absolute clean path
    QHash<QString, QList<qsizetype>> m_byStartupClass;
    // The last dot-separated part of a reverse-domain id, lower case -> entries.
    QHash<QString, QList<qsizetype>> m_byLastIdPart;
    // Built on first use: canonical executable path -> entries naming it.
    mutable bool m_executablesBuilt = false;
    mutable QHash<QString, QList<qsizetype>> m_byExecutable;
};

// The executable an entry starts, resolved through PATH and links; empty when it cannot be found.
QString resolvedProgram(const QString& program);

// An index shared with the workers that scan and consult it: its folders may be slow or hung, so it is
// used only from jobs off the GUI thread, one at a time, under its own lock.
class LockedEntryIndex {
public:
    template <typename... Args>
    explicit LockedEntryIndex(Args&&... args) : m_index(std::forward<Args>(args)...)
    {
    }

    template <typename Use>
    auto whileLocked(Use&& use)
    {
        const QMutexLocker lock(&m_mutex);
        return use(m_index);
    }

private:
    QMutex m_mutex;
    DesktopEntryIndex m_index;
};

} // namespace tessarine::platform
