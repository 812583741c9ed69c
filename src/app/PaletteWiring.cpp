#include "app/PaletteWiring.h"

#include "app/PaletteActivityProviders.h"
#include "app/PaletteProvidersDesk.h"
#include "app/SharedStripDataSource.h"
#include "configure/ConfigureNotifications.h"
#include "configure/FileOpening.h"
#include "palette/AppLaunchHistoryStore.h"
#include "palette/CurrencyRatesStore.h"
#include "palette/FileSearchCommands.h"
#include "palette/FileSearchIndexStore.h"
#include "palette/FileTypeIcons.h"
#include "palette/InstalledAppCommands.h"
#include "palette/InstalledAppsIndexStore.h"
#include "palette/QuickCommandPaletteController.h"
#include "palette/QuickCommandsPaletteView.h"
#include "palette/QuickCommandsTempOverridesStore.h"
#include "palette/WidgetCommandProviders.h"
#include "platform/clipboard/Pasteboard.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/workspace/Workspace.h"
#include "platform/x11/AppActivator.h"
#include "platform/x11/WindowSystem.h"
#include "settings/FocusGroupManager.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/StripPanelController.h"
#include "widgets/desk/QuickControlActions.h"
#include "widgets/files/QuickFilesStore.h"
#include "widgets/trackers/PomodoroManager.h"
#include "widgets/trackers/TimerManager.h"

#include <QCoreApplication>
#include <QMimeData>

namespace tessarine::app {

namespace {

palette::PaletteServices programServices()
{
    using namespace palette;
    PaletteServices services;
    services.focusGroups = &settings::FocusGroupManager::shared();
    services.useFocusGroups = [] { return settings::WidgetSettingsStore::shared().useFocusGroups(); };
    services.overrides = &QuickCommandsTempOverridesStore::shared();
    services.currency = &CurrencyRatesStore::shared();
    services.copyToPasteboard = [](const QString& text) {
        auto data = std::make_unique<QMimeData>();
        data->setText(text);
        platform::Pasteboard::system().setContents(std::move(data));
    };
    services.fileSearchCommands = [](const QString& text) {
        return fileSearchCommands(FileSearchIndexStore::shared(), text,
                                  [](const QUrl& url) { configure::openFileURLWithFolderAccess(url); });
    };
    services.installedAppCommands = [](const QString& text) {
        return installedAppCommands(InstalledAppsIndexStore::shared(), AppLaunchHistoryStore::shared(),
                                    &platform::Workspace::shared(), text);
    };
    services.widgetProviders.insert(QStringLiteral("timer"), [](const QString& filter) {
        auto& timer = widgets::trackers::TimerManager::shared();
        return timerCommands({[&timer] { timer.start(); }, [&timer] { timer.pause(); }, [&timer] { timer.reset(); },
                              [&timer](qint64 minutes) { timer.setDuration(minutes); }},
                             filter);
    });
    services.widgetProviders.insert(QStringLiteral("pomodoro"), [](const QString& filter) {
        auto& pomodoro = widgets::trackers::PomodoroManager::shared();
        auto& store = settings::WidgetSettingsStore::shared();
        return pomodoroCommands({[&pomodoro] { pomodoro.start(); }, [&pomodoro] { pomodoro.pause(); },
                                 [&pomodoro] { pomodoro.reset(); }, [&pomodoro] { pomodoro.switchToWork(); },
                                 [&pomodoro] { pomodoro.switchToBreak(); }, [&pomodoro] { pomodoro.switchToLongBreak(); },
                                 [&store] { return store.pomodoroWorkMinutes(); },
                                 [&store] { return store.pomodoroBreakMinutes(); },
                                 [&store] { return store.pomodoroLongBreakMinutes(); }},
                                filter);
    });
    addActivityProviders(services.widgetProviders);
    addDeskCommandProviders(services);
    services.openSettings = [] {
        platform::AppActivator::shared().activate();
        platform::NotificationCenter::shared().post(configure::tessarineOpenSettings);
    };
    services.toggleDarkMode = [] { widgets::desk::QuickControlActions::shared().toggleDarkMode(); };
    services.togglePreventSleep = [] { widgets::desk::QuickControlActions::shared().togglePreventSleep(); };
    services.toggleMicrophoneMute = [] { widgets::desk::QuickControlActions::shared().toggleMicrophoneMute(); };
    services.quit = [] { QCoreApplication::quit(); };
    return services;
}

palette::PaletteViewSources programSources()
{
    palette::PaletteViewSources sources;
    sources.currency = &palette::CurrencyRatesStore::shared();
    sources.apps = &palette::InstalledAppsIndexStore::shared();
    sources.files = &palette::FileSearchIndexStore::shared();
    sources.fileIcons = &palette::FileTypeIcons::shared();
    sources.notifications = &platform::NotificationCenter::shared();
    return sources;
}

} // namespace

void wirePalette()
{
    using namespace palette;
    FileSearchIndexStore::setSharedRootsProvider([] {
        using widgets::files::QuickFileFolder;
        auto& store = widgets::files::QuickFilesStore::shared();
        QList<QUrl> roots;
        for (const auto folder : {QuickFileFolder::documents, QuickFileFolder::downloads, QuickFileFolder::desktop,
                                  QuickFileFolder::screenshots}) {
            roots.append(store.folderURL(folder));
        }
        return roots;
    });
    PaletteWindowHooks hooks;
    hooks.makeView = [](std::function<void()> onDismiss) {
        auto* view = new QuickCommandsPaletteView(programServices(), programSources(), std::move(onDismiss));
        watchActivitySources(view->catalogue());
        return view;
    };
    hooks.stripFrame = []() -> std::optional<QRect> {
        if (QWidget* panel = sharedStripPanelController().panel())
            return panel->frameGeometry();
        return std::nullopt;
    };
    hooks.stripAtTop = [] {
        return settings::WidgetSettingsStore::shared().tessarineBarPosition() == settings::TessarineBarPosition::top;
    };
    hooks.stripWindow = []() -> QWindow* {
        QWidget* panel = sharedStripPanelController().panel();
        return panel ? panel->windowHandle() : nullptr;
    };
    hooks.windows = &platform::WindowSystem::shared();
    QuickCommandPaletteController::shared().setHooks(std::move(hooks));
}

} // namespace tessarine::app
