/*
 * Connects each desk widget's id to functions that make its main view, its strip view and its
 * settings page. registerDeskWidgets creates one DeskModule and passes it to a register function
 * per widget, whose makers keep shared ownership of it. Nothing is built during registration: when
 * a maker is called, it asks the module for the models it needs and hands them to the new widget.
 */
#include "widgets/desk/DeskWidgets.h"

#include "platform/clipboard/Pasteboard.h"
#include "settings/WidgetRegistrar.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/desk/ClipboardMenuBarView.h"
#include "widgets/desk/ClipboardSettings.h"
#include "widgets/desk/ClipboardSettingsPage.h"
#include "widgets/desk/ClipboardWidgetView.h"
#include "widgets/desk/DeskModule.h"
#include "widgets/desk/EmojiMenuBarView.h"
#include "widgets/desk/EmojiSettings.h"
#include "widgets/desk/EmojiSettingsPage.h"
#include "widgets/desk/EmojiWidgetView.h"
#include "widgets/desk/QuickSettingsMenuBarView.h"
#include "widgets/desk/QuickSettingsWidgetView.h"
#include "widgets/desk/SearchSettings.h"
#include "widgets/desk/SearchSettingsPage.h"
#include "widgets/desk/SearchMenuBarView.h"
#include "widgets/desk/SearchWidgetView.h"
#include "widgets/desk/SearchWidgetViews.h"

#include <memory>

namespace tessarine::widgets::desk {

namespace {

using Module = std::shared_ptr<DeskModule>;

// Views take the module's store, while the settings page takes the store that comes with the page
// request. The page maker therefore captures nothing and does not keep the module alive.
void registerClipboard(settings::WidgetRegistrar& registrar, const Module& module)
{
    settings::WidgetViewMakers clipboard;
    clipboard.makeView = [module](QWidget* parent) -> QWidget* {
        return new ClipboardWidgetView(module->clipboard(), module->store(), parent);
    };
    clipboard.makeMenuBarView = [module](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        // The preview flag tells the strip view that it is being built for the configure window
        // and not for the real strip; the other strip makers pass it on in the same way.
        return new ClipboardMenuBarView(module->clipboard(), module->store(), context.configureMenuBarPreview, parent);
    };
    registrar.addViews(QStringLiteral("clipboard"), std::move(clipboard));
    registrar.addSettingsPage(QStringLiteral("clipboard"),
                              [](settings::WidgetPageServices page, QWidget* parent) -> QWidget* {
                                  return new ClipboardSettingsPage(page.store, parent);
                              });
}

// Follows the clipboard's pattern, with the system pasteboard added so that both views can work
// with it. The emoji model is shared: the main view and the strip view get the same one from the
// module.
void registerEmoji(settings::WidgetRegistrar& registrar, const Module& module)
{
    settings::WidgetViewMakers emoji;
    emoji.makeView = [module](QWidget* parent) -> QWidget* {
        return new EmojiWidgetView(module->emoji(), module->store(), platform::Pasteboard::system(), parent);
    };
    emoji.makeMenuBarView = [module](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new EmojiMenuBarView(module->emoji(), module->store(), platform::Pasteboard::system(),
                                    context.configureMenuBarPreview, parent);
    };
    registrar.addViews(QStringLiteral("emoji"), std::move(emoji));
    registrar.addSettingsPage(QStringLiteral("emoji"),
                              [](settings::WidgetPageServices page, QWidget* parent) -> QWidget* {
                                  return new EmojiSettingsPage(page.store, parent);
                              });
}

// Serves both search widgets, with the id, history and views all following from kind. The makers
// hold kind by reference, so it must outlive the registrar's use of them; a temporary would not
// do.
void registerSearch(settings::WidgetRegistrar& registrar, const Module& module, const SearchWidgetKind& kind)
{
    settings::WidgetViewMakers makers;
    makers.makeView = [module, &kind](QWidget* parent) -> QWidget* {
        return new SearchWidgetView(kind, module->search(kind), {}, parent);
    };
    makers.makeMenuBarView = [module, &kind](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new SearchMenuBarView(kind, module->search(kind), context.configureMenuBarPreview, parent);
    };
    registrar.addViews(kind.id, std::move(makers));
    registrar.addSettingsPage(kind.id, [module, &kind](settings::WidgetPageServices page, QWidget* parent) -> QWidget* {
        SearchViewServices services = module->search(kind);
        // Reuses the history, launcher and dark-mode test from search but swaps in the page's own
        // store, so edits go to the store being configured. The history is the same object the
        // views use, so the page and the views work on one list.
        return new SearchSettingsPage(kind, {services.history, page.store, services.launcher, services.isDark}, parent);
    });
}

// The strip view needs more than the main view: the actions to carry out, the store and the
// preview flag besides the shared state.
void registerQuickControls(settings::WidgetRegistrar& registrar, const Module& module)
{
    settings::WidgetViewMakers controls;
    controls.makeView = [module](QWidget* parent) -> QWidget* {
        return new QuickSettingsWidgetView(module->quickSettings(), parent);
    };
    controls.makeMenuBarView = [module](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new QuickSettingsMenuBarView(module->quickSettings(), module->quickControls(), module->store(),
                                            context.configureMenuBarPreview, parent);
    };
    registrar.addViews(QStringLiteral("quicksettings"), std::move(controls));
    // The page is the full view: the same switches, in the configure window.
    registrar.addSettingsPage(QStringLiteral("quicksettings"),
                              [module](settings::WidgetPageServices, QWidget* parent) -> QWidget* {
                                  // The page's services are ignored, since this view works on the
                                  // shared quick settings and not on a widget store.
                                  return new QuickSettingsWidgetView(module->quickSettings(), parent);
                              });
}

} // namespace

void registerDeskWidgets(settings::WidgetRegistrar& registrar, const settings::WidgetServices& services)
{
    // One module for the folder; its models are made by the first view that needs them, not here.
    const auto module = std::make_shared<DeskModule>(services);
    // Each call copies the shared pointer into its makers, so the module lives on after this
    // function returns and is destroyed with the last maker that holds it.
    registerClipboard(registrar, module);
    registerEmoji(registrar, module);
    // Web and maps go through the same function and differ only in the kind passed;
    // DeskModule::search picks the matching history from it.
    registerSearch(registrar, module, SearchWidgetKind::web());
    registerSearch(registrar, module, SearchWidgetKind::maps());
    registerQuickControls(registrar, module);
}

} // namespace tessarine::widgets::desk
