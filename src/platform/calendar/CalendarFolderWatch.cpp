/*
 * Turns kernel events on a set of folders into a changed() signal, at most one per settling
 * period. watchFolders compares the wanted folders with the map of watches and adds or removes the
 * difference, under a mutex because it may run on another thread. On the object's own thread the
 * notifier calls readEvents, which drains the descriptor, asks concernsCalendars about the events
 * and starts the timer that emits changed().
 */
#include "platform/calendar/CalendarFolderWatch.h"

#include "platform/log/LogCategories.h"

#include <QFile>
#include <QSet>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace tessarine::platform {

namespace {

// What a calendar folder can go through: a file written in place or renamed into place (as sync
// tools and desktop programs replace files), made, removed, its mode changed; the folder itself
// removed or moved.
constexpr uint32_t kEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_ATTRIB
                             | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

bool concernsCalendars(const inotify_event& event)
{
    // An overflow means that events were lost, so a calendar may have changed unseen. These events
    // also carry no file name to judge by.
    if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_Q_OVERFLOW))
        return true;
    // The kernel sends this whenever a watch ends, including one that watchFolders removed itself,
    // so it must not count as a change.
    if (event.mask & IN_IGNORED)
        return false;
    if (event.mask & IN_ISDIR)
        return true; // a folder that comes or goes may hold calendars
    if (event.len == 0)
        return false;
    // The name is padded with null bytes; building the array from a C string stops at the first.
    // "Work.ICS" counts as well.
    return QByteArray(event.name).toLower().endsWith(".ics");
}

} // namespace

CalendarFolderWatch::CalendarFolderWatch(QObject* parent)
    : QObject(parent), m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &CalendarFolderWatch::changed);
    if (m_fd.get() < 0) {
        qCWarning(lcCalendar) << "Calendar files are not watched for changes:" << qt_error_string(errno);
        return;
    }
    m_notifier = new QSocketNotifier(m_fd.get(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CalendarFolderWatch::readEvents);
}

CalendarFolderWatch::~CalendarFolderWatch() = default;

void CalendarFolderWatch::watchFolders(const QStringList& folders)
{
    if (m_fd.get() < 0)
        return;
    const QSet<QString> wanted(folders.begin(), folders.end());
    std::lock_guard lock(m_mutex);
    for (auto it = m_watches.begin(); it != m_watches.end();) {
        if (!wanted.contains(it->first)) {
            ::inotify_rm_watch(m_fd.get(), it->second);
            it = m_watches.erase(it);
        } else {
            ++it;
        }
    }
    for (const QString& folder : wanted) {
        if (m_watches.contains(folder))
            continue;
        // A folder that fails here stays out of the map, so the next call tries it again.
        const int wd = ::inotify_add_watch(m_fd.get(), QFile::encodeName(folder).constData(), kEvents);
        if (wd >= 0) {
            m_watches[folder] = wd;
        } else if (errno == ENOSPC && !m_warnedAboutLimit) {
            m_warnedAboutLimit = true;
            qCWarning(lcCalendar) << "Some calendar folders are not watched for changes: the system's limit of"
                                  << "watches (fs.inotify.max_user_watches) is reached";
        }
    }
}

QStringList CalendarFolderWatch::watchedFolders() const
{
    std::lock_guard lock(m_mutex);
    QStringList folders;
    for (const auto& [folder, wd] : m_watches)
        folders.append(folder);
    return folders;
}

void CalendarFolderWatch::readEvents()
{
    alignas(inotify_event) char buffer[16 * 1024];
    bool relevant = false;
    for (;;) {
        const ssize_t length = ::read(m_fd.get(), buffer, sizeof buffer);
        if (length <= 0)
            break; // drained (EAGAIN), or nothing more to read
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= length;) {
            // The cast relies on the aligned buffer. Records vary in length: a 16-byte header with
            // a name padded to 16 bytes puts the next record 32 bytes further on.
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            relevant = relevant || concernsCalendars(*event);
            at += ssize_t(sizeof(inotify_event)) + event->len;
        }
    }
    // A running timer is not restarted, so steady writing cannot put changed() off forever. Events
    // at 0 and 200 ms give one signal at about 250 ms.
    if (relevant && !m_settle.isActive())
        m_settle.start();
}

} // namespace tessarine::platform

#include "moc_CalendarFolderWatch.cpp"
