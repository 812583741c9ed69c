#include "platform/calendar/IcsCalendarLibrary.h"

#include "platform/calendar/IcsComponents.h"
#include "platform/calendar/IcsTaskEditing.h"
#include "platform/files/BoundedFile.h"
#include "platform/log/LogCategories.h"
#include "platform/paths/AppPaths.h"
#include "platform/work/WorkerPool.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimeZone>
#include <QUuid>

namespace tessarine::platform {

namespace {

QString dataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

// How many times a completion reads the file again when another program changed it while we wrote.
constexpr int kWriteAttempts = 3;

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
    const std::unique_ptr<ics::ParsedFile> parsed = ics::parseCalendar(text, {});
    const auto task = std::find_if(parsed->openTodos.begin(), parsed->openTodos.end(),
                                   [&](const ics::TodoRecord& todo) { return todo.uid == uid; });
    if (task != parsed->openTodos.end() && task->isSeries()) {
        if (const std::optional<ics::TaskStep> step = ics::nextTaskStep(*parsed, *task)) {
            ics::TaskMove move;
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
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly)) {
        qCWarning(lcCalendar) << "Could not keep the done occurrence in" << path << out.errorString();
        return;
    }
    out.setPermissions(permissions);
    out.write(text);
    if (!out.commit())
        qCWarning(lcCalendar) << "Could not keep the done occurrence in" << path << out.errorString();
}

} // namespace

QString programCalendarsFolder()
{
    return AppPaths::appSupportDir() + QStringLiteral("/calendars");
}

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
    std::unique_lock lock(m_queueMutex);
    m_queue.clear();
    m_queueIdle.wait(lock, [this] { return !m_draining; });
}

std::shared_ptr<IcsCalendarLibrary> IcsCalendarLibrary::shared()
{
    // Never destroyed, so leaving the program never waits on a read that is still under way.
    static auto* library = new std::shared_ptr<IcsCalendarLibrary>(
        std::make_shared<IcsCalendarLibrary>(defaultCalendarRoots()));
    return *library;
}

void IcsCalendarLibrary::enqueue(std::function<void()> job)
{
    {
        std::lock_guard lock(m_queueMutex);
        m_queue.push_back(std::move(job));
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
                m_queueIdle.notify_all();
                return;
            }
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        job();
    }
}

IcsCalendarLibrary::FileList IcsCalendarLibrary::listFiles() const
{
    FileList list;
    for (const CalendarRoot& root : m_roots) {
        // Folder links are not followed, so a link back up the tree cannot loop.
        QDirIterator it(root.path, {QStringLiteral("*.ics")}, QDir::Files | QDir::NoDotAndDotDot,
                        root.recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
        while (it.hasNext()) {
            const QString path = it.next();
            if (QFileInfo(path).isReadable())
                list.readable.append(path);
            else
                ++list.unreadable;
        }
    }
    list.readable.sort();
    list.readable.removeDuplicates();
    m_lastStatus = !list.readable.isEmpty() ? CalendarAuthorizationStatus::fullAccess
                   : list.unreadable > 0    ? CalendarAuthorizationStatus::denied
                                            : CalendarAuthorizationStatus::notDetermined;
    return list;
}

CalendarAuthorizationStatus IcsCalendarLibrary::accessStatus() const
{
    const FileList files = listFiles();
    if (!files.readable.isEmpty())
        return CalendarAuthorizationStatus::fullAccess;
    return files.unreadable > 0 ? CalendarAuthorizationStatus::denied : CalendarAuthorizationStatus::notDetermined;
}

std::vector<std::pair<QString, std::shared_ptr<const ics::ParsedFile>>> IcsCalendarLibrary::currentFiles()
{
    const QStringList paths = listFiles().readable;
    const QByteArray localZone = QTimeZone::systemTimeZoneId();
    std::vector<std::pair<QString, std::shared_ptr<const ics::ParsedFile>>> files;
    std::map<QString, CachedFile> kept;
    for (const QString& path : paths) {
        const FileStamp stamp = stampOf(path);
        auto cached = m_cache.find(path);
        if (cached == m_cache.end() || cached->second.modifiedMs != stamp.modifiedMs
            || cached->second.size != stamp.size || cached->second.localZone != localZone) {
            const std::expected<QByteArray, FileReadError> text = readRegularFile(path, kMaxFileBytes);
            std::shared_ptr<const ics::ParsedFile> parsed;
            if (text) {
                ++m_parseCount;
                parsed = ics::parseCalendar(*text, QFileInfo(path).completeBaseName());
                if (!parsed->readable)
                    qCWarning(lcCalendar) << "Skipping calendar file that holds no calendar:" << path;
                for (const QString& problem : parsed->problems)
                    qCWarning(lcCalendar).noquote() << "Calendar file" << path << "-" << problem;
            } else {
                // Kept as an unreadable entry, so an unchanged file is not tried and reported again.
                parsed = std::make_shared<const ics::ParsedFile>();
                qCWarning(lcCalendar) << "Skipping calendar file:" << path << describeFileReadError(text.error());
            }
            cached = m_cache.insert_or_assign(path, CachedFile{stamp.modifiedMs, stamp.size, localZone, parsed}).first;
        }
        kept.insert(*cached);
        if (cached->second.parsed->readable)
            files.emplace_back(path, cached->second.parsed);
    }
    m_cache = std::move(kept); // files that went away are forgotten
    return files;
}

QList<CalendarInfo> IcsCalendarLibrary::calendars()
{
    QList<CalendarInfo> result;
    for (const auto& [path, parsed] : currentFiles())
        result.append({path, parsed->title});
    return result;
}

QList<CalendarEvent> IcsCalendarLibrary::events(const QDateTime& start, const QDateTime& end,
                                                const QStringList& calendarIdentifiers)
{
    QList<CalendarEvent> result;
    const qint64 startMs = start.toMSecsSinceEpoch();
    const qint64 endMs = end.toMSecsSinceEpoch();
    for (const auto& [path, parsed] : currentFiles()) {
        if (calendarIdentifiers.isEmpty() || calendarIdentifiers.contains(path))
            ics::appendOccurrences(*parsed, path, startMs, endMs, result);
    }
    return result;
}

QList<Reminder> IcsCalendarLibrary::incompleteReminders()
{
    QList<Reminder> result;
    for (const auto& [path, parsed] : currentFiles()) {
        for (const ics::TodoRecord& todo : parsed->openTodos)
            result.append({todo.uid, todo.summary, todo.created});
    }
    return result;
}

ReminderCompletion IcsCalendarLibrary::completeReminder(const QString& identifier, const QDateTime& now)
{
    for (const auto& [path, parsed] : currentFiles()) {
        const bool holdsTask = std::any_of(parsed->openTodos.begin(), parsed->openTodos.end(),
                                           [&](const ics::TodoRecord& todo) { return todo.uid == identifier; });
        if (!holdsTask)
            continue;
        // Write to the file itself when the calendar is a link to it, so the link stays.
        const QString target = QFileInfo(path).isSymLink() ? QFileInfo(path).canonicalFilePath() : path;
        const QString recordUid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
            QFile source(target);
            if (!source.open(QIODevice::ReadOnly))
                return ReminderCompletion::saveFailed;
            const FileStamp before = stampOf(target);
            const QByteArray text = source.readAll();
            source.close();
            const std::optional<ics::OccurrenceDone> edited = completedText(text, identifier, now, recordUid);
            if (!edited)
                return ReminderCompletion::notFound; // removed since the list was read
            QSaveFile out(target);
            out.setDirectWriteFallback(false);
            if (!out.open(QIODevice::WriteOnly)) {
                qCWarning(lcCalendar) << "Could not write task file" << target << out.errorString();
                return ReminderCompletion::saveFailed;
            }
            out.setPermissions(QFile::permissions(target));
            out.write(edited->text);
            if (stampOf(target) != before) {
                out.cancelWriting();
                out.commit();
                continue; // another program wrote meanwhile: start again from its version
            }
            if (!out.commit()) {
                qCWarning(lcCalendar) << "Could not write task file" << target << out.errorString();
                return ReminderCompletion::saveFailed;
            }
            if (edited->separateFile)
                writeRecord(QFileInfo(target).dir().filePath(recordUid + QStringLiteral(".ics")), *edited->separateFile,
                            QFile::permissions(target));
            return ReminderCompletion::completed;
        }
        return ReminderCompletion::saveFailed;
    }
    return ReminderCompletion::notFound;
}

} // namespace tessarine::platform
