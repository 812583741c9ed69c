#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QThread;

namespace tessarine::widgets::git {

class GitRepoWatcherWorker;

// Watches a repository's folders (not their sub-folders) and says which entry in which folder
// changed: created, deleted, renamed, written or touched. Unlike a plain folder watch it names the
// entry, so the manager can tell git's own lock files and the files git ignores from changes git
// reports. The watches are set on a thread of their own: adding thousands of them, or one on a
// folder of a hung mount, never holds the GUI. Without inotify it watches nothing, and the safety
// poll still reads the repository.
class GitRepoWatcher : public QObject {
    Q_OBJECT
public:
    explicit GitRepoWatcher(QObject* parent = nullptr);
    // Ends the watching thread and waits for it.
    ~GitRepoWatcher() override;

    // Watches exactly these folders from now on; returns at once.
    void setPaths(const QStringList& folders);
    // The folders last asked for.
    QStringList paths() const { return m_paths; }
    // Whether every folder asked for is watched, as the watching thread last said: false when the
    // system's limit on watches was reached, or inotify is not there.
    bool watchesAll() const { return m_watchesAll; }
    // Whether the watching thread has set the watches of the last setPaths(): a change made before
    // then may go unheard.
    bool applied() const { return m_appliedRequest == m_request; }

signals:
    // `name` is the entry inside `folder`; empty when the folder itself went or the kernel dropped
    // events (anything may have changed).
    void changed(const QString& folder, const QString& name);
    // The folders of the last setPaths() are all watched, or some are not.
    void coverageChanged(bool watchesAll);

private:
    QThread* m_thread = nullptr;
    GitRepoWatcherWorker* m_worker = nullptr;
    QStringList m_paths;
    bool m_watchesAll = true;
    quint64 m_request = 0;
    quint64 m_appliedRequest = 0;
};

} // namespace tessarine::widgets::git
