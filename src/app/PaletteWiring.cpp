#include "app/PaletteWiring.h"

#include "app/SharedStripDataSource.h"
#include "app/WidgetRegistrations.h"
#include "configure/ConfigureServices.h"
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
#include "platform/clipboard/Pasteboard.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/workspace/Workspace.h"
#include "platform/x11/AppActivator.h"
#include "platform/x11/WindowSystem.h"
#include "settings/FocusGroupManager.h"
#include "settings/WidgetModule.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/StripPanelController.h"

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
    // The widgets' rows come from their modules, loaded when the palette is first made.
    for (auto it = programPaletteRows().cbegin(); it != programPaletteRows().cend(); ++it)
        services.widgetProviders.insert(it.key(), it.value().provider);
    services.openSettings = [] {
        platform::AppActivator::shared().activate();
        platform::NotificationCenter::shared().post(configure::tessarineOpenSettings);
    };
    const settings::WidgetHooks& hooks = configure::ConfigureServices::shared().hooks;
    services.toggleDarkMode = hooks.toggleDarkMode;
    services.togglePreventSleep = hooks.togglePreventSleep;
    services.toggleMicrophoneMute = hooks.toggleMicrophoneMute;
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
        settings::loadWidgetModuleFor(QStringLiteral("quickfiles"));
        const auto& roots = configure::ConfigureServices::shared().hooks.quickFolderRoots;
        return roots ? roots() : QList<QUrl>();
    });
    PaletteWindowHooks hooks;
    hooks.makeView = [](std::function<void()> onDismiss) {
        settings::loadWidgetModules(settings::ModuleNeed::paletteRows);
        auto* view = new QuickCommandsPaletteView(programServices(), programSources(), std::move(onDismiss));
        // An open palette builds a widget's rows again when what they show changes.
        QuickCommandCatalogue* catalogue = &view->catalogue();
        for (const settings::PaletteRowsEntry& rows : programPaletteRows()) {
            if (rows.watch)
                rows.watch(catalogue, [catalogue] { catalogue->invalidate(); });
        }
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
