#pragma once

#include "platform/calendar/CalendarTypes.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace tessarine::platform {

namespace ics {
struct ParsedFile;
}
class CalendarFolderWatch;

// A folder that holds .ics files: read with its subfolders, or only its own files.
struct CalendarRoot {
    QString path;
    bool recursive = true;

    friend bool operator==(const CalendarRoot&, const CalendarRoot&) = default;
};

// The program's own calendars folder ($XDG_DATA_HOME/vantorel.Tessarine/calendars) with its
// subfolders, and the desktop's local calendar and task lists
// ($XDG_DATA_HOME/evolution/{calendar,tasks}/system, their own files only).
QList<CalendarRoot> defaultCalendarRoots();
// The folder the user is sent to for adding calendars.
QString programCalendarsFolder();

// Every .ics file under its roots, read with libical on the program's worker pool, one job at a time,
// and kept until the file changes (its modification time or size). Each file is one calendar, named by
// its path. Linked folders are followed (a collection a sync tool keeps elsewhere), each folder and
// file read once however many ways lead to it. A file that holds no calendar, or is not a regular file
// of at most kMaxFileBytes, is skipped with one warning, and the others are still read.
//
// The reading and writing functions walk folders and read files: call them through `run`, or directly
// while no work is queued (tools, benchmarks), never on the main thread of the program.
class IcsCalendarLibrary {
public:
    explicit IcsCalendarLibrary(QList<CalendarRoot> roots);
    // Larger files are not calendars a person keeps; a 10,000-event export is about 3 MB.
    static constexpr qint64 kMaxFileBytes = 32 * 1024 * 1024;
    // How deep folders are walked, and how many files are read at most: a collection that keeps one
    // event per file is large, but nothing a person keeps comes near.
    static constexpr int kMaxDepth = 8;
    static constexpr int kMaxFiles = 20'000;

    // Waits for queued work; answers not yet delivered are dropped.
    ~IcsCalendarLibrary();
    IcsCalendarLibrary(const IcsCalendarLibrary&) = delete;
    IcsCalendarLibrary& operator=(const IcsCalendarLibrary&) = delete;

    static std::shared_ptr<IcsCalendarLibrary> shared();

    const QList<CalendarRoot>& roots() const { return m_roots; }

    // Walks the folders: full access when a readable .ics file exists, denied when there are only
    // unreadable ones, not determined when there are none.
    CalendarAuthorizationStatus accessStatus() const;
    // Any thread, cheap: what the last walk found (not determined before the first).
    CalendarAuthorizationStatus lastKnownAccessStatus() const { return m_lastStatus.load(); }

    QList<CalendarInfo> calendars();
    // The calendar files under the roots that are not read, with why, in path order.
    QList<CalendarFileLeftOut> leftOutFiles();
    QList<CalendarEvent> events(const QDateTime& start, const QDateTime& end, const QStringList& calendarIdentifiers);
    QList<Reminder> incompleteReminders();
    // Re-reads the file holding the task just before writing, so edits another program made meanwhile
    // are kept, and replaces the file through a temporary copy in the same folder (its mode kept).
    ReminderCompletion completeReminder(const QString& identifier, const QDateTime& now);

    // Calls `changed` on the thread of `context` (the main thread), while it exists, after a calendar
    // file under the roots changed on disk. Call on the main thread; the folders are watched from the
    // next walk on (one is queued now).
    void watchForChanges(QObject* context, std::function<void()> changed);

    // Runs `job` on the worker, then hands its result to `done` on the main thread while `context` exists.
    template <typename Result>
    void run(std::function<Result(IcsCalendarLibrary&)> job, QObject* context, std::function<void(Result)> done)
    {
        QPointer<QObject> guard(context);
        enqueue([this, job = std::move(job), guard, done = std::move(done)]() mutable {
            Result result = job(*this);
            QMetaObject::invokeMethod(
                m_relay.get(),
                [guard, done = std::move(done), result = std::move(result)]() mutable {
                    if (guard)
                        done(std::move(result));
                },
                Qt::QueuedConnection);
        });
    }

    // Files read so far (tests, benchmarks).
    int parsedFileCount() const { return m_parseCount; }

private:
    struct FileList {
        QStringList readable;
        int unreadable = 0;
        QStringList unreadablePaths;
        // Where a change would show: every folder walked, the folders that links to files lead into,
        // and for a root that does not exist yet the nearest folder that does.
        QStringList folders;
    };
    struct WalkState;
    struct CachedFile {
        qint64 modifiedMs = 0;
        qint64 size = 0;
        QByteArray localZone;
        std::shared_ptr<const ics::ParsedFile> parsed;
        // Why the file is not read; empty when it is.
        QString leftOutReason;
    };

    FileList listFiles() const;
    void walk(const QString& folder, bool recursive, int depth, WalkState& state) const;
    // Runs `job` after every job queued before it, on the worker pool: libical is not made for
    // concurrent use, and the work is serial anyway.
    void enqueue(std::function<void()> job);
    void drainQueue();
    // The readable calendars, read again where they changed, in path order.
    std::vector<std::pair<QString, std::shared_ptr<const ics::ParsedFile>>> currentFiles();

    QList<CalendarRoot> m_roots;
    std::map<QString, CachedFile> m_cache;
    QList<CalendarFileLeftOut> m_leftOut;
    int m_parseCount = 0;
    mutable std::atomic<CalendarAuthorizationStatus> m_lastStatus{CalendarAuthorizationStatus::notDetermined};
    std::unique_ptr<QObject> m_relay;
    std::unique_ptr<CalendarFolderWatch> m_watch;
    // The watch as the worker sees it: set once, on the main thread.
    std::atomic<CalendarFolderWatch*> m_watching{nullptr};
    std::mutex m_queueMutex;
    std::condition_variable m_queueIdle;
    std::deque<std::function<void()>> m_queue;
    bool m_draining = false;
};

} // namespace tessarine::platform
