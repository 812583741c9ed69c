/*
 * Registers the git widgets and their palette rows, and leaves the registrar a hook that calls
 * GitManager::shared() when it is invoked, not during the assignment.
 */
#include "widgets/git/GitWidgetModule.h"

#include "widgets/git/GitManager.h"
#include "widgets/git/GitPaletteRows.h"
#include "widgets/git/GitWidgets.h"

namespace tessarine::widgets::git {

void GitWidgetModule::registerWidgets(settings::WidgetRegistrar& registrar, const settings::WidgetServices& services)
{
    registerGitWidgets(registrar, services);
    addGitPaletteRows(registrar);
    registrar.hooks().createGitManager = [] { GitManager::shared(); };
}

} // namespace tessarine::widgets::git

#include "moc_GitWidgetModule.cpp"
