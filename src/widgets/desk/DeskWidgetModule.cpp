/*
 * Plugs the desk widgets into the program at registration. It registers the widgets themselves,
 * fills the hooks through which quick controls reach the palette and the desktop cover, adds the
 * clipboard rows to the palette, and offers three quick control switches to the registrar.
 */
#include "widgets/desk/DeskWidgetModule.h"

#include "widgets/desk/ClipboardPaletteRows.h"
#include "widgets/desk/DeskWidgets.h"
#include "widgets/desk/QuickControlActions.h"

namespace tessarine::widgets::desk {

void DeskWidgetModule::registerWidgets(settings::WidgetRegistrar& registrar, const settings::WidgetServices& services)
{
    registerDeskWidgets(registrar, services);
    // The quick controls act on the palette and the desktop-clutter cover, which sit above them.
    auto& hooks = QuickControlHooks::program();
    // The program's action is looked up when the hook runs, not now, so it may be set after
    // registration; until then the hook does nothing.
    hooks.dismissPalette = [] {
        if (const auto& dismiss = settings::programActions().dismissPalette)
            dismiss();
    };
    hooks.rebuildDesktopClutter = [] {
        if (const auto& rebuild = settings::programActions().rebuildDesktopClutter)
            rebuild();
    };
    addClipboardPaletteRows(registrar);
    // These hooks capture nothing and fetch the shared object on each call, so they depend on no
    // module or view.
    registrar.hooks().toggleDarkMode = [] { QuickControlActions::shared().toggleDarkMode(); };
    registrar.hooks().togglePreventSleep = [] { QuickControlActions::shared().togglePreventSleep(); };
    registrar.hooks().toggleMicrophoneMute = [] { QuickControlActions::shared().toggleMicrophoneMute(); };
}

} // namespace tessarine::widgets::desk

#include "moc_DeskWidgetModule.cpp"
