#include "platform/workspace/RunningApplications.h"

#include "platform/workspace/DesktopEntryIndex.h"
#include "platform/work/WorkerPool.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace tessarine::platform {

RunningApplicationTracker::RunningApplicationTracker(WindowSystem& windows, std::shared_ptr<LockedEntryIndex> index,
                                                     ProcessFactsReader processes, QObject* parent)
    : QObject(parent), m_windows(windows), m_index(std::move(index)), m_processes(std::move(processes))
{
    connect(&m_windows, &WindowSystem::clientListChanged, this, &RunningApplicationTracker::changed);
}

bool RunningApplicationTracker::isAvailable() const
{
    return m_windows.isAvailable();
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

namespace {

// Steps 2 to 4, which need only the window.
std::optional<DesktopEntry> entryOfWindow(const DesktopEntryIndex& index, const QString& wmClass,
                                          const QString& wmInstance, const QString& applicationId)
{
    // A StartupWMClass is the entry's own word on its windows; the toolkit's id comes next.
    const std::optional<DesktopEntry> byClass = index.entryForWindowClass(wmClass, wmInstance);
    if (byClass && !byClass->startupWMClass.isEmpty()
        && (byClass->startupWMClass == wmClass || byClass->startupWMClass == wmInstance))
        return byClass;
    if (auto byId = index.entryForApplicationId(applicationId))
        return byId;
    return byClass;
}

} // namespace

qint64 RunningApplicationTracker::keyOf(const RunningApplication& app)
{
    // A program whose windows name no process is known by its one window.
    return app.pid > 0 ? app.pid : -qint64(app.windows.value(0));
}

RunningApplicationTracker::Match RunningApplicationTracker::matchOnWorker(DesktopEntryIndex& index,
                                                                          const ProcessFactsReader& processes,
                                                                          const Question& question)
{
    Match match{question, 0, index.revision(), {}, {}};
    const auto byWindow = [&] {
        return entryOfWindow(index, question.wmClass, question.wmInstance, question.applicationId);
    };
    const std::optional<ProcessFacts> facts = question.pid > 0 ? processes.facts(question.pid) : std::nullopt;
    if (!facts) {
        // The process is gone or not ours to read; its window is all there is.
        match.entry = byWindow();
        return match;
    }
    match.startTime = facts->startTime;
    std::optional<DesktopEntry> entry;
    if (!facts->launchedDesktopFile.isEmpty() && facts->launchedDesktopFilePid == question.pid) {
        entry = index.entryForFile(facts->launchedDesktopFile);
        if (!entry)
            entry = readDesktopEntry(facts->launchedDesktopFile, index.dirs());
        if (entry && !entry->isApplication())
            entry.reset();
    }
    if (!entry)
        entry = byWindow();
    if (!entry) {
        match.candidates = index.entriesForExecutable(facts->executable);
        if (match.candidates.size() == 1)
            entry = match.candidates.takeFirst();
    }
    match.entry = entry;
    return match;
}

void RunningApplicationTracker::matchProcess(RunningApplication& app)
{
    const qint64 key = keyOf(app);
    m_listed.insert(key);
    const auto cached = m_matches.constFind(key);
    if (cached != m_matches.cend() && app.windows.contains(cached->asked.window)) {
        // The same process: what was found stands until a newer answer replaces it.
        app.startTime = cached->startTime;
        app.entry = cached->entry;
        app.candidates = cached->candidates;
        if (cached->revision == m_revision && cached->asked.wmClass == app.wmClass
            && cached->asked.wmInstance == app.wmInstance && cached->asked.applicationId == app.applicationId)
            return;
    }
    m_questions.insert(key,
                       Question{key, app.pid, app.windows.value(0), app.wmClass, app.wmInstance, app.applicationId});
}

void RunningApplicationTracker::ask()
{
    if (m_asking) {
        m_askAgain = true;
        return;
    }
    m_asking = true;
    m_askAgain = false;
    // Even with nothing new to ask, the worker looks at the applications folders: an entry installed
    // since may now match a program listed as unknown.
    const QList<Question> questions = m_questions.values();
    m_questions.clear();
    runInBackground(
        this,
        [index = m_index, processes = m_processes, questions] {
            return index->whileLocked([&](DesktopEntryIndex& locked) {
                locked.refreshIfStale();
                Answers answers{locked.revision(), {}};
                for (const Question& question : questions)
                    answers.matches.append({question.key, matchOnWorker(locked, processes, question)});
                return answers;
            });
        },
        [this](const Answers& answers) { answered(answers); });
}

void RunningApplicationTracker::answered(const Answers& answers)
{
    m_asking = false;
    bool news = answers.revision != m_revision;
    m_revision = answers.revision;
    for (const auto& [key, match] : answers.matches) {
        // A program that ended while the worker read is not listed any more.
        if (!m_listed.contains(key))
            continue;
        const auto old = m_matches.constFind(key);
        news = news || old == m_matches.cend() || old->asked.window != match.asked.window || old->entry != match.entry
               || old->candidates != match.candidates || old->startTime != match.startTime;
        m_matches.insert(key, match);
    }
    if (m_askAgain || !m_questions.isEmpty())
        ask();
    if (news)
        emit changed();
}

QList<RunningApplication> RunningApplicationTracker::applications()
{
    QList<RunningApplication> result;
    if (!m_windows.isAvailable())
        return result;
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
    m_listed.clear();
    for (RunningApplication& app : result)
        matchProcess(app);
    // Programs without windows now are forgotten, so the cache never outgrows the desktop.
    for (auto it = m_matches.begin(); it != m_matches.end();)
        it = m_listed.contains(it.key()) ? std::next(it) : m_matches.erase(it);
    for (auto it = m_questions.begin(); it != m_questions.end();)
        it = m_listed.contains(it.key()) ? std::next(it) : m_questions.erase(it);
    ask();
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
    if (m_listed.size() > kMostRememberedProcesses)
        applications();
    RunningApplication app;
    app.pid = client->pid;
    app.windows = {window};
    app.wmClass = client->wmClass;
    app.wmInstance = client->wmInstance;
    app.applicationId = client->applicationId;
    matchProcess(app);
    ask();
    return app;
}

} // namespace tessarine::platform

#include "moc_RunningApplications.cpp"
