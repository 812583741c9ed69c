#pragma once

#include "platform/calendar/CalendarTypes.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThreadPool>

#include <functional>
#include <map>
#include <memory>

namespace tessarine::platform {

namespace ics {
struct ParsedFile;
}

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

// Every .ics file under its roots, read with libical on one worker thread and kept until the file
// changes (its modification time or size). Each file is one calendar, named by its path. A file that
// holds no calendar is skipped with one warning, and the others are still read.
//
// The reading and writing functions run on the worker: call them through `run`, or directly while no
// work is queued (tools, benchmarks).
class IcsCalendarLibrary {
public:
    explicit IcsCalendarLibrary(QList<CalendarRoot> roots);
    // Waits for queued work; answers not yet delivered are dropped.
    ~IcsCalendarLibrary();
    IcsCalendarLibrary(const IcsCalendarLibrary&) = delete;
    IcsCalendarLibrary& operator=(const IcsCalendarLibrary&) = delete;

    static std::shared_ptr<IcsCalendarLibrary> shared();

    const QList<CalendarRoot>& roots() const { return m_roots; }

    // Any thread, cheap: full access when a readable .ics file exists, denied when there are only
    // unreadable ones, not determined when there are none.
    CalendarAuthorizationStatus accessStatus() const;

    QList<CalendarInfo> calendars();
    QList<CalendarEvent> events(const QDateTime& start, const QDateTime& end, const QStringList& calendarIdentifiers);
    QList<Reminder> incompleteReminders();
    // Re-reads the file holding the task just before writing, so edits another program made meanwhile
    // are kept, and replaces the file through a temporary copy in the same folder (its mode kept).
    ReminderCompletion completeReminder(const QString& identifier, const QDateTime& now);

    // Runs `job` on the worker, then hands its result to `done` on the main thread while `context` exists.
    template <typename Result>
    void run(std::function<Result(IcsCalendarLibrary&)> job, QObject* context, std::function<void(Result)> done)
    {
        QPointer<QObject> guard(context);
        m_pool.start([this, job = std::move(job), guard, done = std::move(done)]() mutable {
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
    };
    struct CachedFile {
        qint64 modifiedMs = 0;
        qint64 size = 0;
        QByteArray localZone;
        std::shared_ptr<const ics::ParsedFile> parsed;
    };

    FileList listFiles() const;
    // The readable calendars, read again where they changed, in path order.
    std::vector<std::pair<QString, std::shared_ptr<const ics::ParsedFile>>> currentFiles();

    QList<CalendarRoot> m_roots;
    std::map<QString, CachedFile> m_cache;
    int m_parseCount = 0;
    std::unique_ptr<QObject> m_relay;
    QThreadPool m_pool;
};

} // namespace tessarine::platform
