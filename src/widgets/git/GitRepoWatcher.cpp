#include "widgets/git/GitRepoWatcher.h"

#include "platform/log/LogCategories.h"

#include <QFile>
#include <QSet>
#include <QSocketNotifier>

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace tessarine::widgets::git {

using platform::lcGit;

namespace {

constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB
                           | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

GitRepoWatcher::GitRepoWatcher(QObject* parent) : QObject(parent), m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (m_fd < 0) {
        qCWarning(lcGit, "watching the repository is not possible: inotify_init1 failed (%d)", errno);
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &GitRepoWatcher::readEvents);
}

GitRepoWatcher::~GitRepoWatcher()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void GitRepoWatcher::setPaths(const QStringList& folders)
{
    if (m_fd < 0)
        return;
    const QSet<QString> wanted(folders.begin(), folders.end());
    for (auto it = m_watchOfFolder.begin(); it != m_watchOfFolder.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        ::inotify_rm_watch(m_fd, it.value());
        m_folderOfWatch.remove(it.value());
        it = m_watchOfFolder.erase(it);
    }
    for (const QString& folder : folders) {
        if (m_watchOfFolder.contains(folder))
            continue;
        const int watch = ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), kMask);
        if (watch < 0)
            continue;
        // The kernel hands back the same descriptor for a folder reached by two paths.
        if (const QString other = m_folderOfWatch.value(watch); !other.isEmpty())
            m_watchOfFolder.remove(other);
        m_folderOfWatch.insert(watch, folder);
        m_watchOfFolder.insert(folder, watch);
    }
}

QStringList GitRepoWatcher::paths() const
{
    return m_watchOfFolder.keys();
}

void GitRepoWatcher::readEvents()
{
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length <= 0)
            return;
        for (ssize_t offset = 0; offset + ssize_t(sizeof(inotify_event)) <= length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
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
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
                emit changed(folder, QString());
                continue;
            }
            const QString name = event->len > 0 ? QFile::decodeName(QByteArray(event->name)) : QString();
            emit changed(folder, name);
        }
    }
}

} // namespace tessarine::widgets::git
