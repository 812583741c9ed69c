/*
 * Supplies the palette's git rows: a filter goes to gitCommands with callbacks that stage, push,
 * pull or open through one manager.
 */
#include "widgets/git/GitPaletteRows.h"

#include "settings/PaletteRowBuilders.h"
#include "settings/WidgetRegistrar.h"
#include "widgets/git/GitManager.h"

namespace tessarine::widgets::git {

settings::CommandProvider gitProvider(GitManager& git)
{
    // The manager is captured by reference and must outlive the provider.
    return [&git](const QString& filter) {
        return settings::gitCommands(
            {[&git] { git.stageAll(); }, [&git] { git.push(); }, [&git] { git.pull(); }, [&git] { git.openRepo(); }},
            filter);
    };
}

void addGitPaletteRows(settings::WidgetRegistrar& registrar)
{
    registrar.addPaletteRows(QStringLiteral("git"), [](const QString& filter) {
        // Built on the first query, so registering the rows does not yet call
        // GitManager::shared().
        static const settings::CommandProvider provider = gitProvider(GitManager::shared());
        return provider(filter);
    });
}

} // namespace tessarine::widgets::git
