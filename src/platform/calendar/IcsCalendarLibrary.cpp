/*
 * Reads the .ics files under a set of root folders and answers questions about their events and
 * open tasks. listFiles walks the roots, and currentFiles parses what changed since the last call
 * and keeps the rest in m_cache; the listing and completing methods build on its result.
 * completeReminder alone edits calendar files, replacing each one whole. Nothing here locks
 * m_cache or m_leftOut, so calls that reach currentFiles must not overlap. enqueue and drainQueue
 * provide for that by running jobs one after another on the worker pool.
 */
#include "platform/calendar/IcsCalendarLibrary.h"

#include "platform/calendar/CalendarFolderWatch.h"
#include "platform/calendar/IcsComponents.h"
#include "platform/calendar/IcsTaskEditing.h"
#include "platform/files/BoundedFile.h"
#include "platform/log/LogCategories.h"
#include "platform/paths/AppPaths.h"
#include "platform/work/WorkerPool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QTimeZone>
#include <QUuid>

#include <set>

#include <sys/stat.h>

namespace tessarine::platform {

namespace {

QString dataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

// How many times a completion reads the file again when another program changed it while we wrote.
constexpr int kWriteAttempts = 3;

// Tells whether a file changed without reading it. The default size of -1 stands for a missing
// file, which therefore never equals an empty one of size 0.
struct FileStamp {
    qint64 modifiedMs = 0;
    qint64 size = -1;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp stampOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return {info.lastModified().toMSecsSinceEpoch(), info.size()};
}

// The file text once the task is done: a repeating task moves on to its next occurrence and keeps
// the done one as a completed task; any other task, or the last occurrence of a series, is completed.
std::optional<ics::OccurrenceDone> completedText(const QByteArray& text, const QString& uid, const QDateTime& now,
                                                 const QString& recordUid)
{
    // Parsed from the very bytes that are about to be edited, not taken from the cache, so the
    // step to the next occurrence fits the text it is written into.
    const std::unique_ptr<ics::ParsedFile> parsed = ics::parseCalendar(text, {});
    const auto task = std::find_if(parsed->openTodos.begin(), parsed->openTodos.end(),
                                   [&](const ics::TodoRecord& todo) { return todo.uid == uid; });
    if (task != parsed->openTodos.end() && task->isSeries()) {
        // No next step means that this was the last occurrence, and the series is then completed
        // below like a single task.
        if (const std::optional<ics::TaskStep> step = ics::nextTaskStep(*parsed, *task)) {
            ics::TaskMove move;
            // Only the times the step has are set, so a task with a due time and no start is not
            // given a start.
            if (step->start)
                move.startValue = ics::icsValueOf(*step->start);
            if (step->due)
                move.dueValue = ics::icsValueOf(*step->due);
            move.passedOccurrences = step->passedOccurrences;
            return ics::withOccurrenceDone(text, uid, now, move, recordUid);
        }
    }
    const std::optional<QByteArray> completed = ics::withTaskCompleted(text, uid, now);
    if (!completed)
        return std::nullopt;
    return ics::OccurrenceDone{*completed, std::nullopt};
}

// Keeps a done occurrence as an item of its own beside its series. Its loss loses no task of the
// user's, so a failure is only logged.
void writeRecord(const QString& path, const QByteArray& text, QFileDevice::Permissions permissions)
{
    QSaveFile out(path);
    // QSaveFile writes a temporary file and renames it into place. With the fallback off, open()
    // fails where that is impossible, rather than writing over the target directly.
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly)) {
        qCWarning(lcCalendar) << "Could not keep the done occurrence in" << path << out.errorString();
        return;
    }
    out.setPermissions(permissions);
    out.write(text);
    // commit() also reports an earlier failed write, which is why the result of write() is not
    // looked at.
    if (!out.commit())
        qCWarning(lcCalendar) << "Could not keep the done occurrence in" << path << out.errorString();
}

} // namespace

QString programCalendarsFolder()
{
    return AppPaths::appSupportDir() + QStringLiteral("/calendars");
}

// The flag says whether walk goes down into subfolders; among these roots only the program's own
// folder asks for that.
QList<CalendarRoot> defaultCalendarRoots()
{
    // A folder that does not exist yet simply lists nothing, and is read once it appears.
    return {{programCalendarsFolder(), true},
            {dataHome() + QStringLiteral("/evolution/calendar/system"), false},
            {dataHome() + QStringLiteral("/evolution/tasks/system"), false}};
}

IcsCalendarLibrary::IcsCalendarLibrary(QList<CalendarRoot> roots)
    : m_roots(std::move(roots)), m_relay(std::make_unique<QObject>())
{
}

IcsCalendarLibrary::~IcsCalendarLibrary()
{
    // Jobs use members of this object, so it must outlive the one that is running. Jobs still
    // waiting are dropped; the drainer then finds the queue empty, clears m_draining and wakes
    // this wait.
    std::unique_lock lock(m_queueMutex);
    m_queue.clear();
    m_queueIdle.wait(lock, [this] { return !m_draining; });
}

std::shared_ptr<IcsCalendarLibrary> IcsCalendarLibrary::shared()
{
    // Never destroyed, so leaving the program never waits on a read that is still under way.
    static auto* library =
        new std::shared_ptr<IcsCalendarLibrary>(std::make_shared<IcsCalendarLibrary>(defaultCalendarRoots()));
    return *library;
}

void IcsCalendarLibrary::enqueue(std::function<void()> job)
{
    {
        std::lock_guard lock(m_queueMutex);
        m_queue.push_back(std::move(job));
        // One drainer at a time is what keeps jobs in order and apart. It checks for an empty
        // queue under this same mutex, so a job added while the flag is set is sure to be seen.
        if (m_draining)
            return;
        m_draining = true;
    }
    workerPool().start([this] { drainQueue(); });
}

void IcsCalendarLibrary::drainQueue()
{
    for (;;) {
        std::function<void()> job;
        {
            std::lock_guard lock(m_queueMutex);
            if (m_queue.empty()) {
                m_draining = false;
                // Notified with the mutex held, so the destructor cannot finish its wait and
                // destroy the condition variable while this call is still using it.
                m_queueIdle.notify_all();
                return;
            }
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // Runs without the mutex, so a long read does not block enqueue, and a job may itself add
        // another.
        job();
    }
}

// What one listing carries through the recursion. It is shared by all roots, so a folder reachable
// from two roots is read once and the file limit holds for the whole listing, not for each root.
struct IcsCalendarLibrary::WalkState {
    FileList& list;
    std::set<std::pair<quint64, quint64>> visitedFolders; // device and inode
    std::vector<std::pair<QString, QString>> files;       // path, canonical path
    QSet<QString> linkedFolders;
    bool warnedAboutSize = false;
};

void IcsCalendarLibrary::walk(const QString& folder, bool recursive, int depth, WalkState& state) const
{
    struct stat info {};
    // stat follows links, so a linked folder is known by the device and inode of its target. That
    // is what makes the check for repeated folders work.
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    // A folder reached again (a link back up the tree, or two links to one collection) is read once.
    if (!state.visitedFolders.insert({quint64(info.st_dev), quint64(info.st_ino)}).second)
        return;
    state.list.folders.append(QFileInfo(folder).canonicalFilePath());
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            // A root has depth 0, so folders at depth kMaxDepth are still listed, but nothing
            // beneath them is.
            if (recursive && depth < kMaxDepth)
                walk(entry.filePath(), recursive, depth + 1, state);
            continue;
        }
        if (entry.suffix().compare(QStringLiteral("ics"), Qt::CaseInsensitive) != 0)
            continue;
        // This return leaves only the current folder. The callers carry on and can meet the limit
        // again in the next one, hence the flag that keeps the warning to one per listing.
        if (int(state.files.size()) >= kMaxFiles) {
            if (!state.warnedAboutSize)
                qCWarning(lcCalendar) << "Reading only the first" << kMaxFiles << "calendar files";
            state.warnedAboutSize = true;
            return;
        }
        if (!entry.isReadable()) {
            // Counted rather than skipped silently: files that exist but cannot be read turn the
            // status into denied when there is no readable one.
            ++state.list.unreadable;
            state.list.unreadablePaths.append(entry.filePath());
            continue;
        }
        const QString canonical = entry.canonicalFilePath();
        state.files.emplace_back(entry.filePath(), canonical.isEmpty() ? entry.filePath() : canonical);
        // Writing to the target of a link raises no event in the folder that holds the link, so
        // the target's folder has to be watched too.
        if (entry.isSymLink() && !canonical.isEmpty())
            state.linkedFolders.insert(QFileInfo(canonical).path());
    }
}

IcsCalendarLibrary::FileList IcsCalendarLibrary::listFiles() const
{
    FileList list;
    WalkState state{list, {}, {}, {}};
    for (const CalendarRoot& root : m_roots) {
        if (QFileInfo(root.path).isDir()) {
            walk(root.path, root.recursive, 0, state);
            continue;
        }
        // A folder that does not exist yet is read once it appears: watch the nearest one that does.
        QString parent = QFileInfo(root.path).absolutePath();
        // If only /a exists, the root /a/b/c leads to watching /a. Creating /a/b then raises an
        // event, and the next listing moves the watch down to /a/b.
        while (!QFileInfo(parent).isDir() && parent != QDir::rootPath() && !parent.isEmpty())
            parent = QFileInfo(parent).absolutePath();
        list.folders.append(parent);
    }
    // Sorting comes before the duplicates are dropped, so the same path wins each time. With a.ics
    // linking to b.ics beside it, a.ics is kept and b.ics skipped.
    std::sort(state.files.begin(), state.files.end());
    QSet<QString> seen;
    for (const auto& [path, canonical] : state.files) {
        if (!seen.contains(canonical)) {
            seen.insert(canonical);
            list.readable.append(path);
        }
    }
    for (const QString& folder : std::as_const(state.linkedFolders))
        list.folders.append(folder);
    list.folders.removeDuplicates();
    m_lastStatus = !list.readable.isEmpty() ? CalendarAuthorizationStatus::fullAccess
                   : list.unreadable > 0    ? CalendarAuthorizationStatus::denied
                                            : CalendarAuthorizationStatus::notDetermined;
    // Every listing hands over the full set of folders, so the watch follows folders that come, go
    // or become linked.
    if (CalendarFolderWatch* watch = m_watching.load())
        watch->watchFolders(list.folders);
    return list;
}

void IcsCalendarLibrary::watchForChanges(QObject* context, std::function<void()> changed)
{
    if (!m_watch) {
        m_watch = std::make_unique<CalendarFolderWatch>();
        // Set before the job is queued, because the listing takes the watch from m_watching to
        // give it its first folders. The watch belongs to the thread of the first caller; later
        // calls only add a connection.
        m_watching = m_watch.get();
        enqueue([this] { listFiles(); });
    }
    QObject::connect(m_watch.get(), &CalendarFolderWatch::changed, context, std::move(changed));
}

CalendarAuthorizationStatus IcsCalendarLibrary::accessStatus() const
{
    // Walks the folders again but opens no calendar, so a file that turns out to hold no calendar
    // still counts as readable here.
    const FileList files = listFiles();
    if (!files.readable.isEmpty())
        return CalendarAuthorizationStatus::fullAccess;
    return files.unreadable > 0 ? CalendarAuthorizationStatus::denied : CalendarAuthorizationStatus::notDetermined;
}

std::vector<std::pair<QString, std::shared_ptr<const ics::ParsedFile>>> IcsCalendarLibrary::currentFiles()
{
    const FileList listed = listFiles();
    const QByteArray localZone = QTimeZone::systemTimeZoneId();
    std::vector<std::pair<QString, std::shared_ptr<const ics::ParsedFile>>> files;
    std::map<QString, CachedFile> kept;
    QList<CalendarFileLeftOut> leftOut;
    for (const QString& path : listed.unreadablePaths)
        leftOut.append({path, QStringLiteral("it may not be read (no permission)")});
    for (const QString& path : listed.readable) {
        // Taken before the file is read. If another program writes in between, the cache holds the
        // older stamp and the next call reads the file again.
        const FileStamp stamp = stampOf(path);
        auto cached = m_cache.find(path);
        // The time zone is part of the comparison because a change of the system's zone leaves the
        // files' own stamps as they were.
        if (cached == m_cache.end() || cached->second.modifiedMs != stamp.modifiedMs
            || cached->second.size != stamp.size || cached->second.localZone != localZone) {
            const std::expected<QByteArray, FileReadError> text = readRegularFile(path, kMaxFileBytes);
            std::shared_ptr<const ics::ParsedFile> parsed;
            QString reason;
            if (text) {
                ++m_parseCount;
                parsed = ics::parseCalendar(*text, QFileInfo(path).completeBaseName());
                // A file left out whole is said in one line, with why when the reader knows.
                if (!parsed->readable && !parsed->problems.isEmpty()) {
                    reason = parsed->problems.first();
                    qCWarning(lcCalendar).noquote() << "Skipping calendar file" << path << "-" << reason;
                } else if (!parsed->readable) {
                    reason = QStringLiteral("it holds no calendar");
                    qCWarning(lcCalendar) << "Skipping calendar file that holds no calendar:" << path;
                } else {
                    for (const QString& problem : parsed->problems)
                        qCWarning(lcCalendar).noquote() << "Calendar file" << path << "-" << problem;
                }
            } else {
                // Kept as an unreadable entry, so an unchanged file is not tried and reported again.
                parsed = std::make_shared<const ics::ParsedFile>();
                reason = text.error() == FileReadError::TooLarge
                             ? QStringLiteral("it is larger than %1 MB, more than any calendar a person keeps")
                                   .arg(kMaxFileBytes / (1024 * 1024))
                             : QStringLiteral("it could not be read (%1)").arg(describeFileReadError(text.error()));
                qCWarning(lcCalendar) << "Skipping calendar file:" << path << describeFileReadError(text.error());
            }
            cached = m_cache.insert_or_assign(path, CachedFile{stamp.modifiedMs, stamp.size, localZone, parsed, reason})
                         .first;
        }
        // Entries for files that failed are carried over too, along with their reason, so they go
        // on being listed as left out without being read again.
        kept.insert(*cached);
        if (cached->second.parsed->readable)
            files.emplace_back(path, cached->second.parsed);
        else
            leftOut.append({path, cached->second.leftOutReason});
    }
    m_cache = std::move(kept); // files that went away are forgotten
    std::sort(leftOut.begin(), leftOut.end(),
              [](const CalendarFileLeftOut& a, const CalendarFileLeftOut& b) { return a.path < b.path; });
    m_leftOut = std::move(leftOut);
    return files;
}

QList<CalendarFileLeftOut> IcsCalendarLibrary::leftOutFiles()
{
    // Called for its effect: it rebuilds m_leftOut, so the answer matches the files as they are
    // now.
    currentFiles();
    return m_leftOut;
}

QList<CalendarInfo> IcsCalendarLibrary::calendars()
{
    QList<CalendarInfo> result;
    // The path doubles as the calendar's identifier, and events() compares its filter with the
    // same paths.
    for (const auto& [path, parsed] : currentFiles())
        result.append({path, parsed->title});
    return result;
}

QList<CalendarEvent> IcsCalendarLibrary::events(const QDateTime& start, const QDateTime& end,
                                                const QStringList& calendarIdentifiers)
{
    std::vector<std::pair<QString, std::shared_ptr<const ics::ParsedFile>>> files;
    for (auto& file : currentFiles()) {
        // Filtered before copies are compared, so a newer copy in a calendar that was not asked
        // for cannot hide the one that was.
        if (calendarIdentifiers.isEmpty() || calendarIdentifiers.contains(file.first))
            files.push_back(std::move(file));
    }
    // An event in several calendars (a copy a sync left behind, one invitation in two calendars) is
    // listed once, from the calendar that holds its newest copy. Where the stamps do not tell, the
    // copy that starts first stays, as the day's list keeps the first of copies sorted by start,
    // rather than whichever file's name sorts first; the first of copies alike in both.
    const auto supersedes = [](const ics::EventRecord& event, const ics::EventRecord& kept) {
        if (event.isNewerThan(kept))
            return true;
        // A moved occurrence's start says nothing of where its series starts.
        return !kept.isNewerThan(event) && !event.recurrenceId && !kept.recurrenceId && event.startMs < kept.startMs;
    };
    // The pointers lead into the parsed files that `files` keeps alive, so that list must not
    // change while this map is in use.
    std::map<QString, std::pair<size_t, const ics::EventRecord*>> newest;
    for (size_t index = 0; files.size() > 1 && index < files.size(); ++index) {
        for (const ics::EventRecord& event : files[index].second->events) {
            if (!event.uid)
                continue;
            // The first copy met takes the place and is replaced only by one that supersedes it.
            // If a.ics has an event starting at 2000 and b.ics the same one at 1000, with neither
            // newer, b.ics wins and the event is hidden in a.ics.
            auto [found, added] = newest.try_emplace(*event.uid, index, &event);
            if (!added && supersedes(event, *found->second.second))
                found->second = {index, &event};
        }
    }
    std::vector<QSet<QString>> hidden(files.size());
    for (size_t index = 0; files.size() > 1 && index < files.size(); ++index) {
        for (const ics::EventRecord& event : files[index].second->events) {
            // Hiding goes by identifier, so a series and its moved occurrences all come from the
            // same file. The lookup adds nothing, as the loop above entered every identifier.
            if (event.uid && newest[*event.uid].first != index)
                hidden[index].insert(*event.uid);
        }
    }
    QList<CalendarEvent> result;
    const qint64 startMs = start.toMSecsSinceEpoch();
    const qint64 endMs = end.toMSecsSinceEpoch();
    for (size_t index = 0; index < files.size(); ++index)
        ics::appendOccurrences(*files[index].second, files[index].first, startMs, endMs, result, hidden[index]);
    return result;
}

QList<Reminder> IcsCalendarLibrary::incompleteReminders()
{
    QList<Reminder> result;
    for (const auto& [path, parsed] : currentFiles()) {
        for (const ics::TodoRecord& todo : parsed->openTodos) {
            Reminder reminder{todo.uid, todo.summary, todo.created};
            // A task with neither a due time nor a start is still listed, just without a due date.
            if (const std::optional<ics::Time>& when = todo.due ? todo.due : todo.start) {
                reminder.allDay = when->isDate();
                // A plain date becomes local midnight of that day. A time of day is first resolved
                // to an instant and then shown in local time.
                reminder.dueDate = reminder.allDay ? QDateTime(ics::seriesDayOf(*parsed, *when), QTime(0, 0))
                                                   : QDateTime::fromMSecsSinceEpoch(ics::instantOf(*parsed, *when));
            }
            reminder.repeats = todo.isSeries();
            result.append(std::move(reminder));
        }
    }
    return result;
}

ReminderCompletion IcsCalendarLibrary::completeReminder(const QString& identifier, const QDateTime& now)
{
    // The first file that lists the task as open settles the outcome; later files with the same
    // identifier are left alone.
    for (const auto& [path, parsed] : currentFiles()) {
        const bool holdsTask = std::any_of(parsed->openTodos.begin(), parsed->openTodos.end(),
                                           [&](const ics::TodoRecord& todo) { return todo.uid == identifier; });
        if (!holdsTask)
            continue;
        // Write to the file itself when the calendar is a link to it, so the link stays.
        const QString target = QFileInfo(path).isSymLink() ? QFileInfo(path).canonicalFilePath() : path;
        // Made once, outside the loop, so that each retry writes the same identifier.
        const QString recordUid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
            // Taken before the read, so that a change at any point from here to the check below is
            // noticed.
            const FileStamp before = stampOf(target);
            const std::expected<QByteArray, FileReadError> read = readRegularFile(target, kMaxFileBytes);
            if (!read)
                return ReminderCompletion::saveFailed;
            const QByteArray text = *read;
            const std::optional<ics::OccurrenceDone> edited = completedText(text, identifier, now, recordUid);
            if (!edited)
                return ReminderCompletion::notFound; // removed since the list was read
            QSaveFile out(target);
            out.setDirectWriteFallback(false);
            if (!out.open(QIODevice::WriteOnly)) {
                qCWarning(lcCalendar) << "Could not write task file" << target << out.errorString();
                return ReminderCompletion::saveFailed;
            }
            // The replacement is a new file, so it has to be given the permissions of the one it
            // replaces.
            out.setPermissions(QFile::permissions(target));
            out.write(edited->text);
            if (stampOf(target) != before) {
                out.cancelWriting();
                // After cancelWriting(), commit() only discards the temporary file and leaves the
                // target untouched.
                out.commit();
                continue; // another program wrote meanwhile: start again from its version
            }
            if (!out.commit()) {
                qCWarning(lcCalendar) << "Could not write task file" << target << out.errorString();
                return ReminderCompletion::saveFailed;
            }
            // Written only once the series is safely replaced, so a failed save leaves no record
            // of an occurrence that is still open. The record is named after its identifier and
            // lies beside the series.
            if (edited->separateFile)
                writeRecord(QFileInfo(target).dir().filePath(recordUid + QStringLiteral(".ics")), *edited->separateFile,
                            QFile::permissions(target));
            return ReminderCompletion::completed;
        }
        // Reached when the file changed under every one of the attempts; the task then stays open.
        return ReminderCompletion::saveFailed;
    }
    return ReminderCompletion::notFound;
}

} // namespace tessarine::platform
