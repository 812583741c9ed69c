#include "app/PaletteWiring.h"

#include "app/SharedStripDataSource.h"
#include "app/WidgetModules.h"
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
#include "strip/ImageHelpers.h"
#include "strip/StripPanelController.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMimeData>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>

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
    // The widgets' rows come from their modules, which may arrive after the palette opened: each kind
    // with rows asks for its provider when the rows are made, and has none (no rows) until it comes.
    QStringList kinds = programPaletteRows().keys();
    for (const WidgetModules::Module& module : programWidgetModules().modules())
        kinds += module.paletteRows;
    for (const QString& kind : std::as_const(kinds)) {
        services.widgetProviders.insert(kind, [kind](const QString& text) {
            const auto rows = programPaletteRows().constFind(kind);
            return rows != programPaletteRows().cend() && rows->provider ? rows->provider(text)
                                                                         : QList<settings::QuickCommand>{};
        });
    }
    services.openSettings = [] {
        platform::AppActivator::shared().activate();
        platform::NotificationCenter::shared().post(configure::tessarineOpenSettings);
    };
    // The operations a module registers are looked up when run: the module may arrive after the opening.
    const auto hook = [](std::function<void()> settings::WidgetHooks::*operation) {
        return [operation] {
            if (const std::function<void()>& run = configure::ConfigureServices::shared().hooks.*operation)
                run();
        };
    };
    services.toggleDarkMode = hook(&settings::WidgetHooks::toggleDarkMode);
    services.togglePreventSleep = hook(&settings::WidgetHooks::togglePreventSleep);
    services.toggleMicrophoneMute = hook(&settings::WidgetHooks::toggleMicrophoneMute);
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

namespace {

// Runs its work once, when the widget it watches is first shown, then goes.
class FirstShowWatch : public QObject {
public:
    FirstShowWatch(QObject* parent, std::function<void()> work) : QObject(parent), m_work(std::move(work)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && m_work) {
            watched->removeEventFilter(this);
            std::exchange(m_work, {})();
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_work;
};

} // namespace

palette::QuickCommandsPaletteView* makeProgramPaletteView(std::function<void()> onDismiss)
{
    using namespace palette;
    auto* view = new QuickCommandsPaletteView(programServices(), programSources(), std::move(onDismiss));
    // An open palette builds a widget's rows again when what they show changes: the kinds there now,
    // and each kind whose module arrives while it is open.
    QuickCommandCatalogue* catalogue = &view->catalogue();
    auto watched = std::make_shared<QSet<QString>>();
    const auto watchNewKinds = [catalogue, watched] {
        for (auto it = programPaletteRows().cbegin(); it != programPaletteRows().cend(); ++it) {
            if (watched->contains(it.key()) || !it->watch)
                continue;
            watched->insert(it.key());
            it->watch(catalogue, [catalogue] { catalogue->invalidate(); });
        }
    };
    watchNewKinds();
    // The widgets' modules load on a worker once the palette's first opening has played: it opens at
    // once and a widget's rows fill in as its module arrives. A palette made ahead and never opened
    // loads none, so the program at rest holds only the modules of what its strip shows.
    auto* firstShow = new FirstShowWatch(view, [view = QPointer<QuickCommandsPaletteView>(view), watchNewKinds] {
        QTimer::singleShot(QuickCommandPaletteController::kOpeningMs, view, [view, watchNewKinds] {
            strip::loadPictureDecodersAhead(view);
            settings::loadWidgetModulesInBackground(settings::ModuleNeed::paletteRows, [view, watchNewKinds] {
                if (!view)
                    return;
                watchNewKinds();
                view->catalogue().invalidate();
            });
        });
    });
    view->installEventFilter(firstShow);
    return view;
}

void wirePalette()
{
    using namespace palette;
    FileSearchIndexStore::setSharedRootsProvider([] {
        const auto& roots = configure::ConfigureServices::shared().hooks.quickFolderRoots;
        if (roots)
            return roots();
        // The files module says where to look. It loads on a worker; the index is made again, once,
        // when it has come.
        auto indexed = std::make_shared<bool>(false);
        settings::loadWidgetModulesInBackground(settings::ModuleNeed::paletteRows, [indexed] {
            if (*indexed || !configure::ConfigureServices::shared().hooks.quickFolderRoots)
                return;
            *indexed = true;
            FileSearchIndexStore::shared().indexAgain();
        });
        return QList<QUrl>();
    });
    PaletteWindowHooks hooks;
    hooks.makeView = makeProgramPaletteView;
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
