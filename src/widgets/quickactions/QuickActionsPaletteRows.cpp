/*
 * Turns the actions of the application the user was working in into command palette rows. The
 * registered callback works out that application, then passes it with the palette's
 * run-after-closing hook to quickActionCommands(), which finds the matching configuration, filters
 * its actions and builds the rows. Choosing a row hands its action to the manager, after the
 * palette has closed when the hook is set.
 */
#include "widgets/quickactions/QuickActionsPaletteRows.h"

#include "platform/workspace/Workspace.h"
#include "settings/PaletteRowBuilders.h"
#include "settings/WidgetRegistrar.h"
#include "widgets/quickactions/QuickActionManager.h"

namespace tessarine::widgets::quickactions {

namespace {

using settings::QuickCommand;

// The program the palette was opened over: the owner of the window that had the focus before it,
// unless that was one of this program's own windows.
std::optional<platform::RunningApplication> applicationBeforePalette(QuickActionManager& manager)
{
    const settings::ProgramActions& program = settings::programActions();
    // With no palette open, or no way to ask, the manager's own notion of the front application
    // serves.
    if (!program.paletteIsOpen || !program.paletteIsOpen())
        return manager.frontmostOtherApplication();
    const quint32 window = program.windowBeforePalette ? program.windowBeforePalette() : 0;
    // Zero stands for no known window, and then there is no target.
    if (!window)
        return std::nullopt;
    // The window id is traced to its owner through the running programs' window lists; a window
    // nobody lists gives no target either.
    for (const platform::RunningApplication& running : platform::Workspace::shared().runningApplications()) {
        if (running.windows.contains(window))
            return running.pid == QuickActionManager::currentPid()
                       ? std::nullopt
                       : std::optional<platform::RunningApplication>(running);
    }
    return std::nullopt;
}

} // namespace

QList<QuickCommand> quickActionCommands(QuickActionManager& manager, const QuickActionTarget& target,
                                        const QString& filter)
{
    std::optional<QuickActionApp> app;
    if (target.application) {
        for (const QuickActionApp& configured : manager.apps()) {
            // The first configured application that matches wins, so list order decides between
            // two entries for one program.
            if (configured.matches(*target.application)) {
                app = configured;
                break;
            }
        }
    }
    if (!app) {
        // The notice is for the unfiltered list only; while the user types it would look like a
        // search hit. A configured application with an empty action list gets no notice, just no
        // rows.
        if (!filter.isEmpty())
            return {};
        return {{QStringLiteral("qa-none"),
                 QStringLiteral("No app with shortcuts in focus"),
                 {},
                 QStringLiteral("info.circle"),
                 {},
                 {},
                 [] {}}};
    }
    QList<QuickCommand> rows;
    for (const QuickActionShortcut& shortcut : app->shortcuts) {
        // Only the title is tested against the filter here.
        if (!settings::rowFieldMatches(shortcut.title, filter))
            continue;
        rows.append({QStringLiteral("qa-") + settings::upperIdText(shortcut.id),
                     shortcut.title,
                     {shortcut.title.toLower(), QStringLiteral("shortcut"), shortcut.detailText()},
                     shortcut.icon,
                     {},
                     {},
                     [&manager, runAfterClosing = target.runAfterClosing, shortcut] {
                         // Keys go to whatever has the focus, so they wait for the user's window.
                         const auto run = [&manager, shortcut] { manager.run(shortcut); };
                         if (runAfterClosing)
                             runAfterClosing(run);
                         else
                             run();
                     }});
    }
    return rows;
}

void addQuickActionsPaletteRows(settings::WidgetRegistrar& registrar)
{
    registrar.addPaletteRows(QStringLiteral("quickactions"), [](const QString& filter) {
        // Target and hook are looked up on each call, not at registration, since the window in
        // front differs from one opening of the palette to the next.
        auto& manager = QuickActionManager::shared();
        return quickActionCommands(
            manager, {applicationBeforePalette(manager), settings::programActions().runAfterPaletteCloses}, filter);
    });
}

} // namespace tessarine::widgets::quickactions
