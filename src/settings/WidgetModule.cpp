/*
 * Holds the program's one set of module-loading callbacks and forwards each load request to it; a
 * request whose callback is empty does nothing.
 */
#include "settings/WidgetModule.h"

namespace tessarine::settings {

namespace {

WidgetModuleLoader& programLoader()
{
    // Built on first use, so a request made before the loader is set finds empty callbacks.
    static WidgetModuleLoader loader;
    return loader;
}

} // namespace

void setWidgetModuleLoader(WidgetModuleLoader loader)
{
    programLoader() = std::move(loader);
}

void loadWidgetModuleFor(const QString& widgetId)
{
    if (programLoader().loadFor)
        programLoader().loadFor(widgetId);
}

void loadWidgetModules(ModuleNeed need)
{
    if (programLoader().loadAll)
        programLoader().loadAll(need);
}

void loadWidgetModulesInBackground(ModuleNeed need, std::function<void()> arrived)
{
    if (programLoader().loadAllInBackground)
        programLoader().loadAllInBackground(need, std::move(arrived));
}

} // namespace tessarine::settings
