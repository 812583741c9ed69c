#pragma once

#include "platform/workspace/Workspace.h"

#include <QColor>
#include <QList>
#include <QStringList>

namespace tessarine::testing {

// A workspace whose running programs a test sets by hand and whose actions it records. Entries are
// read from the real files (tests write them into a temporary folder).
class FakeWorkspace final : public platform::Workspace {
    Q_OBJECT
public:
    using platform::Workspace::Workspace;

    std::optional<platform::DesktopEntry> entryForFile(const QString& path) const override;
    QList<platform::DesktopEntry> installedApplications() override { return installed; }
    bool canSeeRunningApplications() const override { return windowsVisible; }
    QList<platform::RunningApplication> runningApplications() override;
    std::optional<platform::RunningApplication> frontmostApplication() override { return frontmost; }
    bool launch(const QString& desktopFilePath) override;
    bool activate(const QList<platform::RunningApplication>& applications, bool allWindows) override;
    bool closeWindows(const QList<platform::RunningApplication>& applications) override;
    void requestQuit(const platform::DesktopEntry& entry, std::function<void(bool answered)> done) override;
    void terminate(const QList<platform::RunningApplication>& applications) override;
    void revealInFileManager(const QString& path) override { revealed << path; }
    QIcon iconForFile(const QString& path) const override;

    // Replaces the running programs and announces the change.
    void setRunning(const QList<platform::RunningApplication>& applications);
    // A running program for an entry file (one window, id `window`).
    static platform::RunningApplication runningFor(const QString& desktopFilePath, qint64 pid,
                                                   platform::WindowId window);

    QStringList applicationDirs;
    QList<platform::DesktopEntry> installed;
    bool windowsVisible = true;
    QList<platform::RunningApplication> running;
    std::optional<platform::RunningApplication> frontmost;
    int runningQueries = 0;
    // How often an entry file was read and an entry's icon looked up.
    mutable int entryReads = 0;
    mutable int iconLookups = 0;

    bool launchSucceeds = true;
    bool windowsClose = true;
    bool quitAnswered = false;

    QStringList launched;
    QList<QPair<QList<qint64>, bool>> activated; // pids, all windows
    QList<QList<qint64>> closed;
    QStringList quitRequests; // entry ids
    QList<QList<qint64>> terminated;
    QStringList revealed;
    // The colour of the picture iconForFile draws.
    QColor iconColor = QColor(40, 120, 220);
};

} // namespace tessarine::testing
