#include "platform/workspace/RunningApplications.h"

#include "platform/workspace/DesktopEntryIndex.h"

#include <QSet>

namespace tessarine::platform {

RunningApplicationTracker::RunningApplicationTracker(WindowSystem& windows, DesktopEntryIndex& index,
                                                     ProcessInspector processes, QObject* parent)
    : QObject(parent), m_windows(windows), m_index(index), m_processes(std::move(processes))
{
    connect(&m_windows, &WindowSystem::clientListChanged, this, &RunningApplicationTracker::changed);
}

bool RunningApplicationTracker::isAvailable() const
{
    return m_windows.isAvailable();
}

bool RunningApplicationTracker::isSameProcess(qint64 pid, quint64 startTime) const
{
    const std::optional<quint64> now = m_processes.startTime(pid);
    return now && *now == startTime;
}

std::optional<DesktopEntry> RunningApplicationTracker::matchProcess(qint64 pid, const QString& wmClass,
                                                                    const QString& wmInstance)
{
    if (pid <= 0)
        return m_index.entryForWindowClass(wmClass, wmInstance);
    const std::optional<quint64> started = m_processes.startTime(pid);
    if (!started) {
        // The process is gone or not ours to read; its window class is all there is.
        return m_index.entryForWindowClass(wmClass, wmInstance);
    }
    auto cached = m_matches.constFind(pid);
    if (cached != m_matches.cend() && cached->startTime == *started && cached->revision == m_index.revision()
        && cached->wmClass == wmClass && cached->wmInstance == wmInstance)
        return cached->entry;

    std::optional<DesktopEntry> entry;
    const std::optional<ProcessFacts> facts = m_processes.facts(pid);
    if (facts && !facts->launchedDesktopFile.isEmpty() && facts->launchedDesktopFilePid == pid) {
        entry = m_index.entryForFile(facts->launchedDesktopFile);
        if (!entry)
            entry = readDesktopEntry(facts->launchedDesktopFile, m_index.dirs());
        if (entry && !entry->isApplication())
            entry.reset();
    }
    if (!entry)
        entry = m_index.entryForWindowClass(wmClass, wmInstance);
    if (!entry && facts)
        entry = m_index.entryForExecutable(facts->executable);
    m_matches.insert(pid, Match{*started, m_index.revision(), wmClass, wmInstance, entry});
    return entry;
}

QList<RunningApplication> RunningApplicationTracker::applications()
{
    QList<RunningApplication> result;
    if (!m_windows.isAvailable())
        return result;
    m_index.refreshIfStale();
    QHash<qint64, qsizetype> byPid;
    QSet<qint64> seenPids;
    for (const ClientWindow& window : m_windows.clientWindows()) {
        if (window.pid > 0) {
            seenPids.insert(window.pid);
            const auto it = byPid.constFind(window.pid);
            if (it != byPid.cend()) {
                result[*it].windows.append(window.id);
                continue;
            }
        }
        RunningApplication app;
        app.pid = window.pid;
        app.startTime = window.pid > 0 ? m_processes.startTime(window.pid).value_or(0) : 0;
        app.windows = {window.id};
        app.wmClass = window.wmClass;
        app.wmInstance = window.wmInstance;
        app.entry = matchProcess(window.pid, window.wmClass, window.wmInstance);
        if (window.pid > 0)
            byPid.insert(window.pid, result.size());
        result.append(std::move(app));
    }
    // Processes without windows now are forgotten, so the cache never outgrows the desktop.
    for (auto it = m_matches.begin(); it != m_matches.end();) {
        if (seenPids.contains(it.key()))
            ++it;
        else
            it = m_matches.erase(it);
    }
    return result;
}

std::optional<RunningApplication> RunningApplicationTracker::applicationOfWindow(WindowId window)
{
    if (window == 0)
        return std::nullopt;
    for (const RunningApplication& app : applications()) {
        if (app.windows.contains(window))
            return app;
    }
    return std::nullopt;
}

} // namespace tessarine::platform
