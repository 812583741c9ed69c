#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class QSocketNotifier;

namespace tessarine::widgets::git {

// Watches a repository's folders (not their sub-folders) and says which entry in which folder
// changed: created, deleted, renamed, written or touched. Unlike a plain folder watch it names the
// entry, so the manager can tell git's own lock files and the files git ignores from changes git
// reports. Without inotify it watches nothing, and the safety poll still reads the repository.
class GitRepoWatcher : public QObject {
    Q_OBJECT
public:
    explicit GitRepoWatcher(QObject* parent = nullptr);
    ~GitRepoWatcher() override;

    // Watches exactly these folders from now on.
    void setPaths(const QStringList& folders);
    QStringList paths() const;

signals:
    // `name` is the entry inside `folder`; empty when the folder itself went or the kernel dropped
    // events (anything may have changed).
    void changed(const QString& folder, const QString& name);

private:
    void readEvents();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QHash<int, QString> m_folderOfWatch;
    QHash<QString, int> m_watchOfFolder;
};

} // namespace tessarine::widgets::git
