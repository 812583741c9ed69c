/*
 * Reports changes in a set of folders through inotify, with the system calls made on a separate
 * thread. The watcher object stays on its creator's thread and posts each new folder list to a
 * worker, which adjusts its watches and answers with `applied`. File events travel back as
 * `changed` through a queued connection. Each list carries a request number, so an answer to an
 * older list can't overwrite what is known about the newest. Folders the system refuses to watch
 * for lack of resources turn the coverage to false.
 */
#include "widgets/git/GitRepoWatcher.h"

#include "platform/log/LogCategories.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace tessarine::widgets::git {

using platform::lcGit;

namespace {

// Git writes a lock file and renames it over the index or a ref, which arrives as IN_MOVED_TO.
// IN_CLOSE_WRITE reports a file once its writer is done, not at every write. IN_ONLYDIR makes
// adding a watch fail for anything but a folder.
constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB
                           | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

// The inotify side, living on the watcher's thread from start() to its end.
class GitRepoWatcherWorker : public QObject {
    Q_OBJECT
public:
    ~GitRepoWatcherWorker() override
    {
        // Closing the descriptor drops its watches too, so they needn't be removed one by one.
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // Runs on the worker's thread, because a socket notifier has to be created on the thread whose
    // event loop serves it. On failure m_fd stays -1, and setPaths() then answers without
    // watching.
    void start()
    {
        // Non-blocking, so that readEvents() can read until nothing is left without stalling the
        // thread; close-on-exec keeps the descriptor out of the programs the application starts.
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd < 0) {
            qCWarning(lcGit, "watching the repository is not possible: inotify_init1 failed (%d)", errno);
            return;
        }
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &GitRepoWatcherWorker::readEvents);
    }

    // Moves from the present watches to `folders` by difference: folders in both lists keep their
    // watch, so no event is lost for them. Going from A, B to B, C removes A, adds C and leaves B
    // alone.
    void setPaths(const QStringList& folders, quint64 request)
    {
        if (m_fd < 0) {
            // Without inotify only an empty list counts as fully watched.
            emit applied(request, folders.isEmpty());
            return;
        }
        const QSet<QString> wanted(folders.begin(), folders.end());
        for (auto it = m_watchOfFolder.begin(); it != m_watchOfFolder.end();) {
            if (wanted.contains(it.key())) {
                ++it;
                continue;
            }
            ::inotify_rm_watch(m_fd, it.value());
            // Removing a watch makes the kernel queue an IN_IGNORED for it; with the entry gone,
            // readEvents() finds no folder for that event and skips it.
            m_folderOfWatch.remove(it.value());
            it = m_watchOfFolder.erase(it);
        }
        bool limited = false;
        for (const QString& folder : folders) {
            if (m_watchOfFolder.contains(folder))
                continue;
            const int watch = ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), kMask);
            if (watch < 0) {
                // A folder gone meanwhile is no limit; the system's count of watches is.
                if (errno == ENOSPC || errno == ENOMEM) {
                    if (!limited)
                        qCInfo(lcGit, "the system's limit on watched folders is reached; %s and others are polled",
                               qUtf8Printable(folder));
                    limited = true;
                }
                continue;
            }
            // The kernel hands back the same descriptor for a folder reached by two paths.
            if (const QString other = m_folderOfWatch.value(watch); !other.isEmpty())
                m_watchOfFolder.remove(other);
            // When "/r/a" and "/r/b" lead to one folder, the later path takes over the descriptor
            // and events carry its name.
            m_folderOfWatch.insert(watch, folder);
            m_watchOfFolder.insert(folder, watch);
        }
        // Sent even when nothing changed, since the watcher waits for the answer to its newest
        // request.
        emit applied(request, !limited);
    }

signals:
    // An empty `name` means the folder as a whole; an empty `folder` as well means events were
    // lost and anything may have changed.
    void changed(const QString& folder, const QString& name);
    void applied(quint64 request, bool watchesAll);

private:
    void readEvents()
    {
        // The buffer must hold at least one event with the longest file name, or the read fails;
        // the alignment lets the bytes be read as event structures.
        alignas(inotify_event) char buffer[16 * 1024];
        for (;;) {
            const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
            // Once the queue is drained, the non-blocking read returns -1 and the loop ends here.
            if (length <= 0)
                return;
            for (ssize_t offset = 0; offset + ssize_t(sizeof(inotify_event)) <= length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                // Records vary in length: the name's bytes follow the fixed part. The offset moves
                // on before the `continue` branches below, which would otherwise loop on the same
                // event.
                offset += ssize_t(sizeof(inotify_event)) + event->len;
                if (event->mask & IN_Q_OVERFLOW) {
                    emit changed(QString(), QString());
                    continue;
                }
                const QString folder = m_folderOfWatch.value(event->wd);
                if (folder.isEmpty())
                    continue;
                if (event->mask & IN_IGNORED) {
                    // The folder went (or was replaced): its watch is gone with it.
                    m_folderOfWatch.remove(event->wd);
                    m_watchOfFolder.remove(folder);
                    emit changed(folder, QString());
                    continue;
                }
                // The maps stay untouched here: for a deleted folder the kernel sends IN_IGNORED
                // next, and the branch above clears them then.
                if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
                    emit changed(folder, QString());
                    continue;
                }
                // `len` includes padding zeros, so the name is taken up to its first zero and not
                // by `len`. It is 0 for events about the folder itself.
                const QString name = event->len > 0 ? QFile::decodeName(QByteArray(event->name)) : QString();
                emit changed(folder, name);
            }
        }
    }

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    // The two maps mirror each other, so entries are added and removed in pairs; only the worker's
    // thread touches them.
    QHash<int, QString> m_folderOfWatch;
    QHash<QString, int> m_watchOfFolder;
};

GitRepoWatcher::GitRepoWatcher(QObject* parent)
    : QObject(parent), m_thread(new QThread), m_worker(new GitRepoWatcherWorker)
{
    m_thread->setObjectName(QStringLiteral("git watcher"));
    // Possible only because the worker has no parent; from here on its slots run on that thread.
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &GitRepoWatcherWorker::changed, this, &GitRepoWatcher::changed);
    connect(m_worker, &GitRepoWatcherWorker::applied, this, [this](quint64 request, bool watchesAll) {
        // Only the answer to the newest request says what is watched now.
        if (request != m_request)
            return;
        m_appliedRequest = request;
        // coverageChanged reports a change of state, so a repeated answer with the same coverage
        // stays silent.
        if (watchesAll != m_watchesAll) {
            m_watchesAll = watchesAll;
            emit coverageChanged(watchesAll);
        }
    });
    m_thread->start();
    // Posted before any folder list can be, and posted calls run in order, so setPaths() on the
    // worker finds the descriptor already opened or failed.
    QMetaObject::invokeMethod(m_worker, &GitRepoWatcherWorker::start, Qt::QueuedConnection);
}

GitRepoWatcher::~GitRepoWatcher()
{
    // Waiting matters: the thread object may only be deleted once its thread has ended. This
    // blocks until the worker finishes the call it is in.
    m_thread->quit();
    m_thread->wait();
    // The worker was deleted as the thread finished, on it.
    delete m_thread;
}

// Returns at once; the watches change later on the worker's thread. Two quick calls get, say,
// numbers 1 and 2, and the answer to 1 is ignored when it arrives.
void GitRepoWatcher::setPaths(const QStringList& folders)
{
    m_paths = folders;
    const quint64 request = ++m_request;
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, folders, request] { worker->setPaths(folders, request); }, Qt::QueuedConnection);
}

} // namespace tessarine::widgets::git

#include "GitRepoWatcher.moc"

#include "moc_GitRepoWatcher.cpp"
