#pragma once

#include "platform/workspace/DesktopEntryIndex.h"
#include "platform/workspace/RunningApplications.h"
#include "platform/workspace/Workspace.h"

#include <QDBusConnection>
#include <QSet>
#include <QUrl>

#include <functional>
#include <optional>

namespace tessarine::platform {

struct DesktopWorkspaceOptions {
    DesktopEntryIndex::DirsProvider applicationDirs = platform::applicationDirs;
    QStringList localeKeys = localeKeysFor(currentMessageLocale());
    QString procRoot = QStringLiteral("/proc");
    // The session bus the file manager and applications are asked on.
    std::function<QDBusConnection()> sessionBus = [] { return QDBusConnection::sessionBus(); };
    // Opens a folder with the desktop's handler (the file manager fallback).
    std::function<bool(const QUrl&)> openUrl;
    // How long a D-Bus peer has to answer.
    int busTimeoutMs = 2000;
    // The X server time of the user's last click or key press in this program, 0 when unknown; it
    // tells the window manager that a program started now was asked for, so its window may come to
    // the front. The default follows the input this program receives.
    std::function<quint32()> userTime;
    // Where started programs' output goes: the journal's stream socket (none there: /dev/null).
    QString journalSocket = QStringLiteral("/run/systemd/journal/stdout");
};

// What runs a program in a terminal: the terminal's absolute path and the arguments that come before
// the program's own ("-e", "--"). The user's $TERMINAL first, then Debian's x-terminal-emulator, then
// the terminals of the common desktops; none when no terminal is installed. `findExecutable` looks a
// name up on the PATH (empty when it is not there).
std::optional<QStringList> terminalCommand(const QString& terminalVariable,
                                           const std::function<QString(const QString&)>& findExecutable);

// The workspace of a Linux desktop: XDG application entries, programs seen through the window
// system, launching by fork and exec of the parsed Exec line, the file manager over D-Bus.
class DesktopWorkspace final : public Workspace {
    Q_OBJECT
public:
    using Options = DesktopWorkspaceOptions;

    explicit DesktopWorkspace(WindowSystem& windows, Options options = {}, QObject* parent = nullptr);

    std::optional<DesktopEntry> entryForFile(const QString& path) const override;
    QList<DesktopEntry> installedApplications() override;
    bool canSeeRunningApplications() const override;
    QList<RunningApplication> runningApplications() override;
    std::optional<RunningApplication> frontmostApplication() override;
    bool launch(const QString& desktopFilePath) override;
    bool activate(const QList<RunningApplication>& applications, bool allWindows) override;
    bool closeWindows(const QList<RunningApplication>& applications) override;
    void requestQuit(const DesktopEntry& entry, std::function<void(bool answered)> done) override;
    void terminate(const QList<RunningApplication>& applications) override;
    void revealInFileManager(const QString& path) override;
    QIcon iconForFile(const QString& path) const override;

    // The well-known bus name and object path an application with this id owns when it speaks
    // org.freedesktop.Application; none for an id that is no valid bus name.
    static std::optional<QString> busNameForId(const QString& id);
    static QString objectPathForId(const QString& id);

    // The startup id a launch hands its program ("..._TIME<user time>"), new for every launch.
    QString makeStartupId(const DesktopEntry& entry);

private:
    // Goes on with a press once its entry was read (none when it could not be); false when it was
    // refused.
    bool launchEntry(const QString& desktopFilePath, const std::optional<DesktopEntry>& entry);
    // Logs why an entry cannot be launched, once per file.
    void reportBroken(const QString& path, const QString& reason);
    // Starts the entry's Exec line; `startupId` ends its notification when the start fails.
    bool launchExec(const DesktopEntry& entry, const QString& startupId);
    // Says why the entry did not start and withdraws its startup notice; false.
    bool refuseLaunch(const DesktopEntry& entry, const QString& startupId, const QString& reason);
    // Asks a D-Bus activatable application to show itself (starting it through the bus when it is not
    // running); its Exec line is the fallback when the bus cannot reach it.
    void activateOverBus(const DesktopEntry& entry, const QString& busName, const QString& startupId);
    void announceStartup(const DesktopEntry& entry, const QString& startupId);
    void endStartup(const QString& startupId);

    WindowSystem& m_windows;
    Options m_options;
    std::shared_ptr<LockedEntryIndex> m_index;
    RunningApplicationTracker m_tracker;
    QSet<QString> m_reportedBroken;
    quint64 m_launchCount = 0;
};

} // namespace tessarine::platform
