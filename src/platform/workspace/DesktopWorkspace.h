#pragma once

#include "platform/workspace/DesktopEntryIndex.h"
#include "platform/workspace/RunningApplications.h"
#include "platform/workspace/Workspace.h"

#include <QDBusConnection>
#include <QSet>
#include <QUrl>

#include <functional>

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
};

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

    DesktopEntryIndex& index() { return m_index; }

    // The well-known bus name and object path an application with this id owns when it speaks
    // org.freedesktop.Application; none for an id that is no valid bus name.
    static std::optional<QString> busNameForId(const QString& id);
    static QString objectPathForId(const QString& id);

private:
    // Logs why an entry cannot be launched, once per file.
    void reportBroken(const QString& path, const QString& reason);

    WindowSystem& m_windows;
    Options m_options;
    DesktopEntryIndex m_index;
    RunningApplicationTracker m_tracker;
    QSet<QString> m_reportedBroken;
};

} // namespace tessarine::platform
