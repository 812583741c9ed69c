#include "platform/workspace/RunningApplications.h"

#include "platform/workspace/DesktopEntryIndex.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace tessarine::platform {

RunningApplicationTracker::RunningApplicationTracker(WindowSystem& windows, DesktopEntryIndex& index,
                                                     ProcessFactsReader processes, QObject* parent)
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

bool RunningApplication::isApplication(const std::optional<QString>& desktopId, const QString& desktopFilePath) const
{
    const auto same = [&](const DesktopEntry& e) {
        if (desktopId && !desktopId->isEmpty() && e.id == *desktopId)
            return true;
        return !desktopFilePath.isEmpty()
               && QDir::cleanPath(QFileInfo(e.filePath).absoluteFilePath())
                      == QDir::cleanPath(QFileInfo(desktopFilePath).absoluteFilePath());
    };
    if (entry)
        return same(*entry);
    return std::any_of(candidates.cbegin(), candidates.cend(), same);
}

std::optional<DesktopEntry> RunningApplicationTracker::entryOfWindow(const RunningApplication& app) const
{
    // A StartupWMClass is the entry's own word on its windows; the toolkit's id comes next.
    const std::optional<DesktopEntry> byClass = m_index.entryForWindowClass(app.wmClass, app.wmInstance);
    if (byClass && !byClass->startupWMClass.isEmpty()
        && (byClass->startupWMClass == app.wmClass || byClass->startupWMClass == app.wmInstance))
        return byClass;
    if (auto byId = m_index.entryForApplicationId(app.applicationId))
        return byId;
    return byClass;
}

void RunningApplicationTracker::matchProcess(RunningApplication& app)
{
    if (app.pid <= 0) {
        app.entry = entryOfWindow(app);
        return;
    }
    const auto cached = m_matches.constFind(app.pid);
    if (cached != m_matches.cend() && app.windows.contains(cached->window) && cached->revision == m_index.revision()
        && cached->wmClass == app.wmClass && cached->wmInstance == app.wmInstance
        && cached->applicationId == app.applicationId) {
        app.startTime = cached->startTime;
        app.entry = cached->entry;
        app.candidates = cached->candidates;
        return;
    }
    const std::optional<ProcessFacts> facts = m_processes.facts(app.pid);
    if (!facts) {
        // The process is gone or not ours to read; its window is all there is.
        app.entry = entryOfWindow(app);
        return;
    }
    app.startTime = facts->startTime;
    std::optional<DesktopEntry> entry;
    if (!facts->launchedDesktopFile.isEmpty() && facts->launchedDesktopFilePid == app.pid) {
        entry = m_index.entryForFile(facts->launchedDesktopFile);
        if (!entry)
            entry = readDesktopEntry(facts->launchedDesktopFile, m_index.dirs());
        if (entry && !entry->isApplication())
            entry.reset();
    }
    if (!entry)
        entry = entryOfWindow(app);
    QList<DesktopEntry> candidates;
    if (!entry) {
        candidates = m_index.entriesForExecutable(facts->executable);
        if (candidates.size() == 1)
            entry = candidates.takeFirst();
    }
    app.entry = entry;
    app.candidates = candidates;
    m_matches.insert(app.pid, Match{app.windows.first(), facts->startTime, m_index.revision(), app.wmClass,
                                    app.wmInstance, app.applicationId, entry, candidates});
}

QList<RunningApplication> RunningApplicationTracker::applications()
{
    QList<RunningApplication> result;
    if (!m_windows.isAvailable())
        return result;
    m_index.refreshIfStale();
    QHash<qint64, qsizetype> byPid;
    for (const ClientWindow& window : m_windows.clientWindows()) {
        if (window.pid > 0) {
            const auto it = byPid.constFind(window.pid);
            if (it != byPid.cend()) {
                result[*it].windows.append(window.id);
                continue;
            }
            byPid.insert(window.pid, result.size());
        }
        RunningApplication app;
        app.pid = window.pid;
        app.windows = {window.id};
        app.wmClass = window.wmClass;
        app.wmInstance = window.wmInstance;
        app.applicationId = window.applicationId;
        result.append(std::move(app));
    }
    for (RunningApplication& app : result)
        matchProcess(app);
    // Processes without windows now are forgotten, so the cache never outgrows the desktop.
    for (auto it = m_matches.begin(); it != m_matches.end();) {
        if (byPid.contains(it.key()))
            ++it;
        else
            it = m_matches.erase(it);
    }
    return result;
}

std::optional<RunningApplication> RunningApplicationTracker::applicationOfWindow(WindowId window)
{
    if (window == 0 || !m_windows.isAvailable())
        return std::nullopt;
    // Asked every few seconds about the active window: only that window is read (its answer is kept
    // while it stays active), never the whole list of clients.
    const std::optional<ClientWindow> client = m_windows.clientWindow(window);
    if (!client)
        return std::nullopt;
    // Processes are forgotten when the whole list is read; one that asks only about single windows
    // still never keeps more than a desktop's worth.
    if (m_matches.size() > kMostRememberedProcesses)
        applications();
    m_index.refreshIfStale();
    RunningApplication app;
    app.pid = client->pid;
    app.windows = {window};
    app.wmClass = client->wmClass;
    app.wmInstance = client->wmInstance;
    app.applicationId = client->applicationId;
    matchProcess(app);
    return app;
}

} // namespace tessarine::platform

#include "moc_RunningApplications.cpp"
