/*
 * Brings the widget kinds built into the program and those in loadable modules into the tables the
 * rest of the program reads. registerWidgets() is the entry point and its order counts: the
 * program's actions, the whole catalogue, the built-in registrations, then the loader that fetches
 * modules on demand. Built-in kinds and modules both fill a WidgetRegistrar that goes through
 * applyWidgetRegistrations(), so a module loaded late lands in the same tables. The module set and
 * the palette rows are function statics shared by all callers.
 */
#include "app/WidgetRegistrations.h"

#include "app/WidgetModules.h"
#include "configure/ConfigureServices.h"
#include "configure/FileOpening.h"
#include "configure/WidgetSettingsContent.h"
#include "desktop/DesktopClutterOverlay.h"
#include "feed/FeedWidgets.h"
#include "palette/QuickCommandPaletteController.h"
#include "palette/QuickCommandsWidgetViews.h"
#include "platform/clipboard/Pasteboard.h"
#include "settings/WidgetCatalogue.h"
#include "settings/WidgetModule.h"

#include <QMimeData>

namespace tessarine::app {

namespace {

configure::WidgetPageMaker pageOn(settings::WidgetPageMaker maker)
{
    // Adapts a maker that takes only the page services to callers that pass the whole
    // ConfigureServices; pageServices() is asked at each call. The closure owns its copy of the
    // maker, so the page can still be made after the registrar is gone.
    return [maker = std::move(maker)](configure::ConfigureServices& services, QWidget* parent) {
        return maker(services.pageServices(), parent);
    };
}

// What the modules may ask of the program above them.
void setProgramActions()
{
    // The controllers are looked up inside the lambdas, so setting the actions does not create
    // them; that waits until an action runs.
    settings::ProgramActions& actions = settings::programActions();
    actions.dismissPalette = [] { palette::QuickCommandPaletteController::shared().dismiss(false); };
    actions.rebuildDesktopClutter = [] { desktop::DesktopClutterOverlayController::shared().forceRefresh(); };
    actions.openURLWithFolderAccess = [](const QUrl& url) { configure::openURLWithSecurityScope(url); };
    actions.openFileWithFolderAccess = [](const QUrl& url) { configure::openFileURLWithFolderAccess(url); };
    actions.copyText = [](const QString& text) {
        auto data = std::make_unique<QMimeData>();
        data->setText(text);
        platform::Pasteboard::system().setContents(std::move(data));
    };
    actions.paletteIsOpen = [] { return palette::QuickCommandPaletteController::shared().isOpen(); };
    actions.windowBeforePalette = [] {
        return palette::QuickCommandPaletteController::shared().previousActiveWindow();
    };
    actions.runAfterPaletteCloses = [](std::function<void()> work) {
        palette::QuickCommandPaletteController::shared().runAfterClosing(std::move(work));
    };
}

} // namespace

void registerBuiltInWidgets(settings::WidgetRegistrar& registrar)
{
    feed::registerFeedWidgets(registrar);
    palette::registerQuickCommandsWidgets(registrar);
}

std::vector<settings::WidgetCatalogueRow> builtInCatalogueRows()
{
    std::vector<settings::WidgetCatalogueRow> rows = feed::feedCatalogueRows();
    const std::vector<settings::WidgetCatalogueRow> commands = palette::quickCommandsCatalogueRows();
    rows.insert(rows.end(), commands.begin(), commands.end());
    return rows;
}

QHash<QString, settings::PaletteRowsEntry>& programPaletteRows()
{
    // Returned by reference, so the rows inserted as modules load are seen by whoever asks later.
    static QHash<QString, settings::PaletteRowsEntry> rows;
    return rows;
}

void applyWidgetRegistrations(const settings::WidgetRegistrar& registrar, configure::ConfigureServices& services)
{
    // Runs once for the built-in kinds and again for each module that loads, so it must add to the
    // tables and not reset them.
    for (auto it = registrar.views().cbegin(); it != registrar.views().cend(); ++it)
        settings::registerWidgetViews(it.key(), it.value());
    for (auto it = registrar.settingsPages().cbegin(); it != registrar.settingsPages().cend(); ++it)
        configure::registerWidgetSettingsPage(it.key(), pageOn(it.value()));
    for (auto it = registrar.dashboards().cbegin(); it != registrar.dashboards().cend(); ++it)
        configure::registerWidgetDashboard(it.key(), pageOn(it.value()));
    // insert() replaces an entry with the same key, so the registration applied last wins.
    for (auto it = registrar.paletteRows().cbegin(); it != registrar.paletteRows().cend(); ++it)
        programPaletteRows().insert(it.key(), it.value());
    // Merged because a registrar holds only its own hooks; an assignment would drop those applied
    // earlier.
    services.hooks.mergeFrom(registrar.hooks());
}

WidgetModules& programWidgetModules()
{
    // Built on the first call, which fixes the folder: changing TESSARINE_WIDGET_MODULE_DIR
    // afterwards has no effect. The services are passed as a function and fetched at each module's
    // registration, not here.
    static WidgetModules modules(WidgetModules::programFolder(), &settings::WidgetServices::program,
                                 [](const settings::WidgetRegistrar& registrar) {
                                     applyWidgetRegistrations(registrar, configure::ConfigureServices::shared());
                                 });
    return modules;
}

void registerWidgets()
{
    setProgramActions();
    // The catalogue is whole before anything reads it: the built-in kinds' rows and the rows in the
    // modules' metadata, read without loading a module.
    WidgetModules& modules = programWidgetModules();
    // Must come before the loop below, which would otherwise find no modules and leave their rows
    // out of the catalogue.
    modules.scan();
    std::vector<settings::WidgetCatalogueRow> rows = builtInCatalogueRows();
    for (const WidgetModules::Module& module : modules.modules())
        rows.insert(rows.end(), module.catalogue.begin(), module.catalogue.end());
    settings::addWidgetCatalogueRows(rows);

    settings::WidgetRegistrar builtIn;
    registerBuiltInWidgets(builtIn);
    applyWidgetRegistrations(builtIn, configure::ConfigureServices::shared());

    // The reference captured is to a function static, so it stays valid after this function
    // returns. The result of loadFor() is dropped here, so a caller learns of a failed load only
    // by finding nothing registered.
    settings::setWidgetModuleLoader({[&modules](const QString& id) { modules.loadFor(id); },
                                     [&modules](settings::ModuleNeed need) { modules.loadAll(need); },
                                     [&modules](settings::ModuleNeed need, std::function<void()> arrived) {
                                         modules.loadInBackground(need, std::move(arrived));
                                     }});
    // The file opener finds a file's quick folder through the files module, loaded when asked.
    configure::FileOpeningServices::defaults().bookmarkedFolder = [](configure::QuickFileFolder folder) {
        // The load comes before the lookup because the hook arrives with a registration, which
        // load() applies before it returns. While no hook is set, as after a failed load, the
        // answer is nullopt.
        settings::loadWidgetModuleFor(QStringLiteral("quickfiles"));
        const auto& find = configure::ConfigureServices::shared().hooks.bookmarkedQuickFolder;
        return find ? find(int(folder)) : std::nullopt;
    };
}

} // namespace tessarine::app
