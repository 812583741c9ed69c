#pragma once

#include <QObject>

#include <functional>

class QGuiApplication;

namespace tessarine::app {

// What launch brings up and termination takes down, one call per subsystem. The program's targets
// drive the shared controllers; tests record the calls.
class LaunchTargets {
public:
    virtual ~LaunchTargets() = default;

    virtual void createGitManager() = 0;
    virtual void createConfigureWindowController() = 0;
    virtual void showStrip() = 0;
    // Runs `next` once the strip has been drawn the first time (at once where there is nothing to
    // wait for), so nothing that can wait delays the first picture.
    virtual void afterStripShown(std::function<void()> next) { next(); }
    virtual void startDesktopTint() = 0;
    virtual void startDesktopClutterOverlay() = 0;

    // The command palette's global hot key (Control-Space).
    virtual bool hasHotKeyHandler() const = 0;
    // False when the handler could not be installed; launch goes on regardless.
    virtual bool installHotKeyHandler() = 0;
    virtual void registerHotKey() = 0;
    virtual bool isHotKeyRegistered() const = 0;
    virtual void unregisterHotKey() = 0;
    virtual void removeHotKeyHandler() = 0;
    virtual void dismissPalette() = 0;

    virtual void stopDesktopClutterOverlay() = 0;
    virtual void stopDesktopTint() = 0;
    virtual void tearDownStrip() = 0;

    // A status-feed refresh that is skipped while the last good fetch is under an hour old; `done`
    // runs once it is over.
    virtual void refreshStatus(std::function<void()> done) = 0;
};

// The fixed order in which the program comes up, refreshes on activation and goes down. Preference
// migration is not here: main() runs it before any store exists, ahead of this object.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(LaunchTargets& targets, QObject* parent = nullptr);

    // Calls the three callbacks from the application's own signals: activation and aboutToQuit.
    void attach(QGuiApplication& application);

    // Queues the launch task and returns; the task runs at the next turn of the event loop.
    void applicationDidFinishLaunching();
    void applicationDidBecomeActive();
    void applicationWillTerminate();

    bool isLaunchTaskFinished() const { return m_launchTaskFinished; }

signals:
    // The launch task's status refresh is over.
    void launchTaskFinished();

private:
    void runLaunchTask();
    void runDeferredLaunchSteps();

    LaunchTargets& m_targets;
    bool m_launchTaskFinished = false;
    bool m_terminated = false;
};

} // namespace tessarine::app
