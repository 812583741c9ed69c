#include "widgets/git/GitWidgets.h"

#include "settings/WidgetRegistrar.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/git/GitManager.h"
#include "widgets/git/GitMenuBarSnapshotView.h"
#include "widgets/git/GitMenuBarView.h"
#include "widgets/git/GitSettingsView.h"
#include "widgets/git/GitWidgetView.h"

namespace tessarine::widgets::git {

void registerGitWidgets(settings::WidgetRegistrar& registrar)
{
    settings::WidgetViewMakers makers;
    makers.makeView = [](QWidget* parent) -> QWidget* {
        return new GitWidgetView(GitManager::shared(), settings::WidgetSettingsStore::shared(), parent);
    };
    makers.makeMenuBarView = [](const settings::StripViewContext& context, QWidget* parent) -> QWidget* {
        return new GitMenuBarView(GitManager::shared(), settings::WidgetSettingsStore::shared(),
                                  context.configureMenuBarPreview, parent);
    };
    makers.makeMenuBarSnapshotView = [](const settings::StripViewContext&, QWidget* parent) -> QWidget* {
        auto* view = new GitMenuBarSnapshotView(settings::WidgetSettingsStore::shared(), parent);
        settings::setConfigureMenuBarPreview(view, true);
        // A picture of the item: it takes no clicks.
        view->setAttribute(Qt::WA_TransparentForMouseEvents);
        return view;
    };
    registrar.addViews(QStringLiteral("git"), std::move(makers));
    registrar.addSettingsPage(QStringLiteral("git"), [](settings::WidgetPageServices page, QWidget* parent) -> QWidget* {
        return new GitSettingsView(page.store, [] { GitManager::shared().refresh(); }, parent);
    });
}

} // namespace tessarine::widgets::git
