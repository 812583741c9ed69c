/*
 * Turns application signals into ordered calls on LaunchTargets. Launch runs in two stages: the
 * strip first, then the remaining steps once the targets report it shown, ending with a status
 * refresh whose completion marks the launch as finished. Termination sets a flag that both stages
 * check, so a quit during launch starts nothing further.
 */
#include "app/AppDelegate.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

namespace tessarine::app {

// The targets are held by reference and must outlive this object.
AppDelegate::AppDelegate(LaunchTargets& targets, QObject* parent) : QObject(parent), m_targets(targets)
{
}

void AppDelegate::attach(QGuiApplication& application)
{
    connect(&application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            applicationDidBecomeActive();
    });
    connect(&application, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
}

void AppDelegate::applicationDidFinishLaunching()
{
    QTimer::singleShot(0, this, &AppDelegate::runLaunchTask);
}

void AppDelegate::runLaunchTask()
{
    if (m_terminated)
        return;
    // The strip comes first and alone: everything else can wait for it to show (git, the configure
    // window, the tint and overlay, the hot key, the status feed's network fetch).
    m_targets.showStrip();
    // The targets may keep this callback longer than the delegate lives, hence the guarded
    // pointer.
    m_targets.afterStripShown([self = QPointer<AppDelegate>(this)] {
        if (self && !self->m_terminated)
            self->runDeferredLaunchSteps();
    });
}

void AppDelegate::runDeferredLaunchSteps()
{
    m_targets.createGitManager();
    m_targets.createConfigureWindowController();
    m_targets.startDesktopTint();
    m_targets.startDesktopClutterOverlay();
    if (!m_targets.hasHotKeyHandler())
        m_targets.installHotKeyHandler();
    m_targets.registerHotKey();
    m_targets.refreshStatus([self = QPointer<AppDelegate>(this)] {
        if (!self)
            return;
        // Set before the signal, so a slot that asks already sees true.
        self->m_launchTaskFinished = true;
        emit self->launchTaskFinished();
    });
}

void AppDelegate::applicationDidBecomeActive()
{
    if (m_terminated)
        return;
    QTimer::singleShot(0, this, [this] { m_targets.refreshStatus({}); });
}

void AppDelegate::applicationWillTerminate()
{
    // A second call does nothing.
    if (m_terminated)
        return;
    m_terminated = true;
    // The key is released before its handler goes, the reverse of launch.
    if (m_targets.isHotKeyRegistered())
        m_targets.unregisterHotKey();
    if (m_targets.hasHotKeyHandler())
        m_targets.removeHotKeyHandler();
    m_targets.dismissPalette();
    m_targets.stopDesktopClutterOverlay();
    m_targets.stopDesktopTint();
    m_targets.tearDownStrip();
}

} // namespace tessarine::app

#include "moc_AppDelegate.cpp"
