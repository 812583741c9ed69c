#pragma once

#include "platform/workspace/DesktopEntry.h"
#include "platform/workspace/RunningApplications.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tessarine::platform {

// The desktop's applications as the launcher, the quick actions and the palette see them: the
// installed entries, the programs running now, and what can be done to them. It stands where the
// original platform had its shared workspace; an application is a desktop entry file.
//
// Without a window system (no window manager, a Wayland session) nothing is running as far as it can
// tell: no running marks, and launching never activates instead.
class Workspace : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Workspace() override = default;

    // The program's shared instance: the desktop's entries, the X11 window system, the session bus.
    static Workspace& shared();

    // The entry in a file, read now. None when it is not a readable desktop entry.
    virtual std::optional<DesktopEntry> entryForFile(const QString& path) const = 0;
    // Installed applications (the user's first), not hidden; read again when a folder changed.
    virtual QList<DesktopEntry> installedApplications() = 0;

    virtual bool canSeeRunningApplications() const = 0;
    // The programs with windows now.
    virtual QList<RunningApplication> runningApplications() = 0;
    // The program of the window the user works in, none without one.
    virtual std::optional<RunningApplication> frontmostApplication() = 0;

    // Starts the entry's program as the desktop's own launcher does: through the session bus when the
    // entry is D-Bus activatable (its Exec line when the bus cannot), else from its Exec line (never
    // through a shell); with a startup id carrying the time of the user's click, so its window comes
    // to the front; its output into the journal, never into this program's. The entry is read first,
    // off the event loop, and the press goes on when it is: an entry that cannot be launched is then
    // said on the strip (LaunchFailures), with one log line per file. False when the press was not
    // taken.
    virtual bool launch(const QString& desktopFilePath) = 0;
    // Brings the programs' windows forward: all of them, or only the topmost one. False when there
    // was no window to raise.
    virtual bool activate(const QList<RunningApplication>& applications, bool allWindows) = 0;
    // Asks each window of the programs to close, as its close button would. False when no request
    // could be sent.
    virtual bool closeWindows(const QList<RunningApplication>& applications) = 0;
    // Asks the application to quit through its own D-Bus interface (org.freedesktop.Application's
    // "quit" action on the bus name of its id), never starting it; `done` hears whether it answered.
    virtual void requestQuit(const DesktopEntry& entry, std::function<void(bool answered)> done) = 0;
    // Sends SIGTERM to these programs' processes, only while each is still the process it was.
    virtual void terminate(const QList<RunningApplication>& applications) = 0;
    // Shows the file selected in the file manager; opens its folder when no file manager answers.
    virtual void revealInFileManager(const QString& path) = 0;
    // The icon of an application in an entry file whose Icon key names nothing: the generic
    // application icon. What the key names, a picture file or a theme name, is never drawn here (a
    // camera's photo, an SVG of megabytes): strip::applicationIcon draws it, decoded on a worker.
    virtual QIcon iconForFile(const QString& path) const = 0;

signals:
    // Programs were started or ended (a window appeared or went away).
    void runningApplicationsChanged();
};

} // namespace tessarine::platform
