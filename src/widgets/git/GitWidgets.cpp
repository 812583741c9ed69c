/*
 * Connects the git widget to the program by giving the registrar closures under the key "git":
 * three that make views and one that makes the settings page. Nothing is built here except one
 * GitModule, which the closures share; widgets come into being when the registrar's side calls a
 * closure with a parent.
 */
#include "widgets/git/GitWidgets.h"

#include "settings/WidgetRegistrar.h"
#include "widgets/git/GitManager.h"
#include "widgets/git/GitMenuBarSnapshotView.h"
#include "widgets/git/GitMenuBarView.h"
#include "widgets/git/GitModule.h"
#include "widgets/git/GitSettingsPage.h"
#include "widgets/git/GitWidgetView.h"

#include <memory>

namespace tessarine::widgets::git {

void registerGitWidgets(settings::WidgetRegistrar& registrar, const settings::WidgetServices& services)
{
    // Each closure copies this pointer, so the module lives as long as any of them does, and the
    // views made from them work on the same manager and store.
    const auto module = std::make_shared<GitModule>(services);
    settings::WidgetViewMakers makers;
    makers.makeView = [module](QWidget* parent) -> QWidget* {
        return new GitWidgetView(module->manager(), module->store(), parent);
    };
    makers.makeMenuBarView = [module](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new GitMenuBarView(module->manager(), module->store(), context.configureMenuBarPreview, parent);
    };
    // The snapshot is given the store but no manager, unlike the other two views.
    makers.makeMenuBarSnapshotView = [module](const settings::StripViewContext&, QWidget* parent) -> QWidget* {
        auto* view = new GitMenuBarSnapshotView(module->store(), parent);
        settings::setConfigureMenuBarPreview(view, true);
        // A picture of the item: it takes no clicks.
        view->setAttribute(Qt::WA_TransparentForMouseEvents);
        return view;
    };
    // The move hands over the closures, so it has to follow the last assignment to makers.
    registrar.addViews(QStringLiteral("git"), std::move(makers));
    registrar.addSettingsPage(QStringLiteral("git"),
                              [module](settings::WidgetServices page, QWidget* parent) -> QWidget* {
                                  // The page edits the store it is handed; the folder list it changes is the one the manager of
                                  // that store lists repositories from.
                                  settings::WidgetSettingsStore& store = page.store;
                                  // The manager is looked up on each call of the callback, not
                                  // when the page is made.
                                  return new GitSettingsPage(
                                      store, [&store] { GitManager::forStore(store).refresh(); }, parent);
                              });
}

} // namespace tessarine::widgets::git
