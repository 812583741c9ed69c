/*
 * Answers queries from fields the test sets and logs the arguments of each action before its
 * result is worked out, so refused actions show up too. `windowsVisible` gates the running list,
 * activation and closing, but not launching, quit requests or terminate.
 */
#include "support/FakeWorkspace.h"

#include <QPixmap>

namespace tessarine::testing {

namespace {

QList<qint64> pidsOf(const QList<platform::RunningApplication>& applications)
{
    QList<qint64> pids;
    for (const auto& app : applications)
        pids << app.pid;
    return pids;
}

} // namespace

std::optional<platform::DesktopEntry> FakeWorkspace::entryForFile(const QString& path) const
{
    ++entryReads;
    return platform::readDesktopEntry(path, applicationDirs, {});
}

QList<platform::RunningApplication> FakeWorkspace::runningApplications()
{
    ++runningQueries;
    return windowsVisible ? running : QList<platform::RunningApplication>{};
}

bool FakeWorkspace::launch(const QString& desktopFilePath)
{
    launched << desktopFilePath;
    return launchSucceeds;
}

bool FakeWorkspace::activate(const QList<platform::RunningApplication>& applications, bool allWindows)
{
    activated.append({pidsOf(applications), allWindows});
    return windowsVisible && !applications.isEmpty();
}

bool FakeWorkspace::closeWindows(const QList<platform::RunningApplication>& applications)
{
    closed.append(pidsOf(applications));
    // `running` stays as it is even on success, so a test that wants the programs gone calls
    // setRunning itself.
    return windowsVisible && windowsClose && !applications.isEmpty();
}

void FakeWorkspace::requestQuit(const platform::DesktopEntry& entry, std::function<void(bool answered)> done)
{
    quitRequests << entry.id;
    // The answer arrives before requestQuit returns, so a caller must have its own state ready
    // before it calls.
    if (done)
        done(quitAnswered);
}

void FakeWorkspace::terminate(const QList<platform::RunningApplication>& applications)
{
    terminated.append(pidsOf(applications));
}

QIcon FakeWorkspace::iconForFile(const QString&) const
{
    ++iconLookups;
    // QPixmap needs a QGuiApplication, so a test that reaches this can't run on a QCoreApplication
    // alone.
    QPixmap pixmap(64, 64);
    pixmap.fill(iconColor);
    return QIcon(pixmap);
}

void FakeWorkspace::setRunning(const QList<platform::RunningApplication>& applications)
{
    running = applications;
    emit runningApplicationsChanged();
}

platform::RunningApplication FakeWorkspace::runningFor(const QString& desktopFilePath, qint64 pid,
                                                       platform::WindowId window)
{
    platform::RunningApplication app;
    app.pid = pid;
    // A fixed start time means that two calls with the same pid describe the same process as far
    // as pid and start time tell.
    app.startTime = 1;
    app.windows = {window};
    app.entry = platform::readDesktopEntry(desktopFilePath, {}, {});
    return app;
}

} // namespace tessarine::testing

#include "moc_FakeWorkspace.cpp"
