#include "settings/WidgetModule.h"

namespace tessarine::settings {

namespace {

WidgetModuleLoader& programLoader()
{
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

} // namespace tessarine::settings
