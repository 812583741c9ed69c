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
        for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
            QFile source(target);
            if (!source.open(QIODevice::ReadOnly))
                return ReminderCompletion::saveFailed;
            const FileStamp before = stampOf(target);
            const QByteArray text = source.readAll();
            source.close();
            const std::optional<QByteArray> edited = ics::withTaskCompleted(text, identifier, now);
            if (!edited)
                return ReminderCompletion::notFound; // removed since the list was read
            QSaveFile out(target);
            out.setDirectWriteFallback(false);
            if (!out.open(QIODevice::WriteOnly)) {
                qCWarning(lcCalendar) << "Could not write task file" << target << out.errorString();
                return ReminderCompletion::saveFailed;
            }
            out.setPermissions(QFile::permissions(target));
            out.write(*edited);
            if (stampOf(target) != before) {
                out.cancelWriting();
                out.commit();
                continue; // another program wrote meanwhile: start again from its version
            }
            if (!out.commit()) {
                qCWarning(lcCalendar) << "Could not write task file" << target << out.errorString();
                return ReminderCompletion::saveFailed;
            }
            return ReminderCompletion::completed;
        }
        return ReminderCompletion::saveFailed;
    }
    return ReminderCompletion::notFound;
}

} // namespace tessarine::platform
