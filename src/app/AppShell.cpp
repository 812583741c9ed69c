#include "app/AppShell.h"

#include "app/ApplicationLook.h"
#include "app/PaletteWiring.h"
#include "app/SharedStripDataSource.h"
#include "app/StartModulePreload.h"
#include "app/WidgetModules.h"
#include "app/StatusItem.h"
#include "app/WidgetRegistrations.h"
#include "configure/ConfigureNotifications.h"
#include "configure/ConfigureServices.h"
#include "configure/SettingsView.h"
#include "configure/ConfigureAppearance.h"
#include "configure/SettingsWindowController.h"
#include "desktop/DesktopClutterOverlay.h"
#include "desktop/DesktopTint.h"
#include "feed/AppStatusManager.h"
#include "palette/QuickCommandPaletteController.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/paths/AppPaths.h"
#include "platform/work/StartGate.h"
#include "platform/workspace/Workspace.h"
#include "platform/x11/AppearanceSource.h"
#include "platform/x11/WindowSystem.h"
#include "settings/FocusGroupManager.h"
#include "settings/WidgetModule.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/StripFocusRing.h"
#include "strip/SteadyActivation.h"
#include "strip/StripKeyboardFocus.h"
#include "strip/StripPanelController.h"
#include "strip/StripView.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QEvent>
#include <QWindow>
#include <QTimer>

Q_LOGGING_CATEGORY(lcApp, "tessarine.app", QtInfoMsg)

namespace tessarine::app {

namespace {

// Runs a step once a window has been exposed (and so painted) for the first time, or after a bound
// when no window manager ever maps it.
class FirstExposeWaiter final : public QObject {
public:
    static constexpr int kLongestWaitMs = 1500;

    FirstExposeWaiter(QWindow* window, std::function<void()> next) : QObject(window), m_next(std::move(next))
    {
        window->installEventFilter(this);
        QTimer::singleShot(kLongestWaitMs, this, [this] { finish(); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            // The expose paints the window before this turn of the event loop ends; the step follows it.
            QTimer::singleShot(0, this, [this] { finish(); });
        }
        return false;
    }

private:
    void finish()
    {
        if (!m_next)
            return;
        auto next = std::move(m_next);
        m_next = nullptr;
        deleteLater();
        next();
    }

    std::function<void()> m_next;
};

// The shared controllers of the running program.
class ProgramLaunchTargets final : public LaunchTargets {
public:
    // The chosen repository is followed from launch, whether or not the widget is on the strip; with
    // none chosen the git module is not even loaded.
    void createGitManager() override
    {
        auto& defaults = platform::UserDefaults::shared();
        if (!defaults.contains(QStringLiteral("git.selectedRepoPath"))
            && !defaults.contains(QStringLiteral("git.selectedRepoBookmark")))
            return;
        settings::loadWidgetModuleFor(QStringLiteral("git"));
        if (const auto& create = configure::ConfigureServices::shared().hooks.createGitManager)
            create();
    }
    void createConfigureWindowController() override { configure::SettingsWindowController::shared(); }
    // The strip is built in the desktop's look, so it waits for the portal's first answer (bounded by
    // the read's timeout); the event loop runs meanwhile.
    void showStrip() override
    {
        platform::AppearanceSource::shared().whenSettled(qApp, [this] {
            sharedStripPanelController().showStrip();
            m_stripShown = true;
            if (m_afterStripShown)
                afterFirstExpose(std::exchange(m_afterStripShown, nullptr));
        });
    }
    void afterStripShown(std::function<void()> next) override
    {
        next = [next = std::move(next)] {
            platform::StartGate::open();
            StartModulePreload::remember(programWidgetModules().loadedNames());
            next();
        };
        if (!m_stripShown) {
            m_afterStripShown = std::move(next);
            return;
        }
        afterFirstExpose(std::move(next));
    }
    void afterFirstExpose(std::function<void()> next)
    {
        strip::StripPanel* panel = sharedStripPanelController().panel();
        QWindow* window = panel && panel->isVisible() ? panel->windowHandle() : nullptr;
        if (!window || window->isExposed()) {
            QTimer::singleShot(0, qApp, std::move(next));
            return;
        }
        new FirstExposeWaiter(window, std::move(next));
    }
    void startDesktopTint() override
    {
        programWidgetModules().loadLaunchEngines(settings::WidgetSettingsStore::shared());
        desktop::DesktopTintController::shared().start();
    }
    void startDesktopClutterOverlay() override
    {
        auto& overlay = desktop::DesktopClutterOverlayController::shared();
        overlay.start();
        // A switch of virtual desktop re-reads the pictures, as some desktops keep one per desktop.
        if (!m_desktopObserved) {
            QObject::connect(&platform::WindowSystem::shared(), &platform::WindowSystem::currentDesktopChanged,
                             &overlay, [&overlay] {
                                 if (overlay.isCovering())
                                     overlay.desktopSwitched();
                             });
            m_desktopObserved = true;
        }
    }

    // Control-Space is grabbed on X11; where that fails, a second instance started with
    // --toggle-palette is the way in.
    bool hasHotKeyHandler() const override { return m_hotKeyHandler; }
    bool installHotKeyHandler() override { return m_hotKeyHandler = true; }
    // Control-Alt-Space, which gives the strip the keyboard, comes and goes with it.
    void registerHotKey() override
    {
        palette::QuickCommandPaletteController::shared().registerHotKey();
        sharedStripKeyboardFocus().registerHotKey();
    }
    bool isHotKeyRegistered() const override
    {
        return palette::QuickCommandPaletteController::shared().isHotKeyRegistered()
               || sharedStripKeyboardFocus().isHotKeyRegistered();
    }
    void unregisterHotKey() override
    {
        palette::QuickCommandPaletteController::shared().unregisterHotKey();
        sharedStripKeyboardFocus().unregisterHotKey();
    }
    void removeHotKeyHandler() override { m_hotKeyHandler = false; }
    void dismissPalette() override { palette::QuickCommandPaletteController::shared().dismiss(false); }

    void stopDesktopClutterOverlay() override { desktop::DesktopClutterOverlayController::shared().stop(); }
    void stopDesktopTint() override { desktop::DesktopTintController::shared().stop(); }
    void tearDownStrip() override { sharedStripPanelController().tearDownStrip(); }

    void refreshStatus(std::function<void()> done) override
    {
        feed::AppStatusManager::shared().refreshStatus(false, std::move(done));
    }

private:
    bool m_desktopObserved = false;
    bool m_stripShown = false;
    std::function<void()> m_afterStripShown;
    bool m_hotKeyHandler = false;
};

TrayMenuInputs currentMenuInputs()
{
    auto& store = settings::WidgetSettingsStore::shared();
    auto& groups = settings::FocusGroupManager::shared();
    TrayMenuInputs inputs;
    inputs.useFocusGroups = store.useFocusGroups();
    inputs.appLauncherAppsByFocusGroup = store.appLauncherAppsByFocusGroup();
    inputs.focusGroups = groups.focusGroups();
    inputs.activeFocusGroupId = groups.activeFocusGroupId();
    inputs.ownBundleIdentifier = platform::AppPaths::appId();
    if (const auto running = platform::Workspace::shared().frontmostApplication())
        inputs.frontmost =
            frontmostApplicationFrom(*running, QCoreApplication::applicationPid(), platform::AppPaths::appId());
    return inputs;
}

} // namespace

AppShell::AppShell(QObject* parent)
    : QObject(parent)
    , m_targets(std::make_unique<ProgramLaunchTargets>())
    , m_delegate(std::make_unique<AppDelegate>(*m_targets))
{
}

AppShell::~AppShell() = default;

void AppShell::start()
{
    if (m_started)
        return;
    m_started = true;
    // The program's style is settled before any window exists. Put in place later, when the configure
    // window first opens, it would take every window apart and polish it again, and a widget with a
    // style sheet comes back with the palette it had when the sheet was set: the strip's update notice,
    // light on its dark capsule, turned dark on dark.
    configure::useReadableIndicators();
    strip::StripFocusRing::followKeyboardFocus();
    strip::keepListsSteadyOnActivation();
    new ApplicationLook(platform::AppearanceSource::shared(), this);
    registerWidgets();
    wirePalette();
    connect(this, &AppShell::togglePaletteRequested, this,
            [] { palette::QuickCommandPaletteController::shared().toggle(); });
    // Asked before the strip has shown (a first start with --focus-strip), it waits for the strip.
    connect(this, &AppShell::focusStripRequested, this,
            [this] { platform::StartGate::whenOpen(this, [] { sharedStripKeyboardFocus().enter(); }); });
    // The tray icon and its menu, and the bus questions that find the tray, come after the strip has
    // shown.
    platform::StartGate::whenOpen(this, [this] { showStatusItem(); });
    // The palette's window is made ahead, hidden, once the start's own work is done: its first opening
    // then only maps it.
    platform::StartGate::whenOpen(
        this, [] { palette::QuickCommandPaletteController::shared().prepareWhenIdle(kPreparePaletteAfterStartMs); });

    m_delegate->attach(*qGuiApp);
    m_delegate->applicationDidFinishLaunching();
}

void AppShell::openSettingsOnceShown()
{
    platform::StartGate::whenOpen(this, [] { openSettingsWindow(); });
}

void AppShell::showStatusItem()
{
    if (m_statusItem)
        return;
    TrayMenuActions actions;
    actions.activateFocusGroup = [](const QString& id) { settings::FocusGroupManager::shared().activate(id); };
    // The launcher's module and store come into being only when an application is first added from here.
    actions.addApp = [](const QString& path) {
        settings::loadWidgetModuleFor(QStringLiteral("applauncher"));
        if (const auto& add = configure::ConfigureServices::shared().hooks.addToAppLauncher)
            add(path);
    };
    actions.openSettings = [] { openSettingsWindow(); };
    actions.focusStrip = [] { sharedStripKeyboardFocus().enter(); };
    actions.quit = [] { QCoreApplication::quit(); };
    m_statusItem = new StatusItem(&currentMenuInputs, actions, this);
    auto& store = settings::WidgetSettingsStore::shared();
    auto& groups = settings::FocusGroupManager::shared();
    connect(&store, &settings::WidgetSettingsStore::useFocusGroupsChanged, m_statusItem, &StatusItem::rebuildMenu);
    connect(&store, &settings::WidgetSettingsStore::appLauncherAppsByFocusGroupChanged, m_statusItem,
            &StatusItem::rebuildMenu);
    connect(&groups, &settings::FocusGroupManager::focusGroupsChanged, m_statusItem, &StatusItem::rebuildMenu);
    connect(&groups, &settings::FocusGroupManager::activeFocusGroupIdChanged, m_statusItem, &StatusItem::rebuildMenu);
    m_statusItem->show();
}

// The configure window's controller is made by a launch step that waits for the strip's first paint;
// a request that comes earlier (a second start, a quick tray click) makes it at once rather than being
// posted to no one.
void AppShell::openSettingsWindow()
{
    configure::SettingsWindowController::shared();
    platform::NotificationCenter::shared().post(configure::tessarineOpenSettings);
}

void AppShell::handleInstanceMessage(const QByteArray& message)
{
    if (message == kTogglePaletteMessage) {
        emit togglePaletteRequested();
        return;
    }
    if (message == kFocusStripMessage) {
        emit focusStripRequested();
        return;
    }
    if (message == kPingMessage)
        return;
    if (message == kOpenSettingsMessage) {
        openSettingsWindow();
        return;
    }
    // Only the user's own processes reach the socket; the text is still never interpreted further.
    qCInfo(lcApp) << "Ignoring an unknown message from another instance," << message.size() << "bytes";
}

} // namespace tessarine::app

#include "moc_AppShell.cpp"
