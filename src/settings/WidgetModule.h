#pragma once

#include "settings/WidgetRegistrar.h"

#include <QObject>
#include <QString>
#include <QtPlugin>

#include <functional>

namespace tessarine::settings {

// What a widget folder built as a module offers the program: its one registration. The module's
// metadata (module.json beside its sources, readable without loading it) names the widget kinds it
// serves and whether it has palette rows, so the program loads it only when one of those is first
// needed: a kind on the strip, its page in the configure window, or the palette.
class WidgetModule {
public:
    virtual ~WidgetModule() = default;
    virtual void registerWidgets(WidgetRegistrar& registrar, const WidgetServices& services) = 0;
};

// Why the program needs modules now.
enum class ModuleNeed {
    // The kinds the palette builds rows for, and its general operations.
    paletteRows,
    // Every module (a full list of what the widgets offer).
    everything,
};

// The program's module loader, set once at start. Without one (tests that link widget folders and
// register them directly) both calls do nothing.
struct WidgetModuleLoader {
    std::function<void(const QString& widgetId)> loadFor;
    std::function<void(ModuleNeed need)> loadAll;
    std::function<void(ModuleNeed need, std::function<void()> arrived)> loadAllInBackground;
};
void setWidgetModuleLoader(WidgetModuleLoader loader);
// Loads, once, the module that serves a widget kind. Called on the GUI thread, where the views and
// pages it registers are made.
void loadWidgetModuleFor(const QString& widgetId);
void loadWidgetModules(ModuleNeed need);
// The same without waiting: the modules are mapped on a worker and registered on the GUI thread one by
// one as they arrive, `arrived` called after each. Without a loader, or with nothing left to load,
// nothing is called.
void loadWidgetModulesInBackground(ModuleNeed need, std::function<void()> arrived);

} // namespace tessarine::settings

#define TESSARINE_WIDGET_MODULE_IID "vantorel.Tessarine.WidgetModule/1"
Q_DECLARE_INTERFACE(tessarine::settings::WidgetModule, TESSARINE_WIDGET_MODULE_IID)
