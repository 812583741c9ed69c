#pragma once

#include "platform/files/UniqueDescriptor.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <map>
#include <mutex>

class QSocketNotifier;

namespace tessarine::platform {

// Tells when an .ics file may have changed in a set of folders (one changed() for a burst of changes,
// such as a sync tool writing a collection). It listens to the kernel (inotify): nothing polls, and
// the thread that listens reads no file. Without inotify (or past its watch limit) it stays silent.
class CalendarFolderWatch final : public QObject {
    Q_OBJECT
public:
    // Lives on the thread that makes it, which hears about changes.
    explicit CalendarFolderWatch(QObject* parent = nullptr);
    ~CalendarFolderWatch() override;

    // Any thread: from now on, exactly these folders (not their subfolders: name each one).
    void watchFolders(const QStringList& folders);
    QStringList watchedFolders() const;

    // How long a burst of changes is let settle before changed().
    static constexpr int kSettleMs = 250;

signals:
    void changed();

private:
    void readEvents();

    UniqueDescriptor m_fd;
    QSocketNotifier* m_notifier = nullptr;
    QTimer m_settle;
    mutable std::mutex m_mutex;
    std::map<QString, int> m_watches; // folder -> watch descriptor
    bool m_warnedAboutLimit = false;
};

} // namespace tessarine::platform
