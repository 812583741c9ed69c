/*
 * Turns the clipboard history into command rows that match a filter, and registers the provider
 * that builds them on request.
 */
#include "widgets/desk/ClipboardPaletteRows.h"

#include "settings/PaletteRowBuilders.h"
#include "settings/WidgetRegistrar.h"
#include "widgets/desk/ClipboardManager.h"

namespace tessarine::widgets::desk {

QList<settings::QuickCommand> clipboardCommands(ClipboardManager& clipboard, const QString& filter)
{
    QList<settings::QuickCommand> rows;
    // The cut to 20 comes before the filter, so a match at position 21 or later isn't found.
    for (const ClipboardItem& item : clipboard.items().mid(0, 20)) {
        const QString display = item.displayText();
        if (!settings::rowFieldMatches(display, filter))
            continue;
        // The title is cut to 60, but the whole text in lower case stays a keyword. The action
        // copies the entry and refers to the manager, which must outlive the row.
        rows.append({QStringLiteral("cb-") + settings::upperIdText(item.id),
                     QStringLiteral("Copy: ") + settings::cutForRow(display, 60),
                     {QStringLiteral("copy"), QStringLiteral("clipboard"), display.toLower()},
                     QStringLiteral("doc.on.clipboard"),
                     {},
                     {},
                     [&clipboard, item] { clipboard.copyToPasteboard(item); }});
    }
    return rows;
}

void addClipboardPaletteRows(settings::WidgetRegistrar& registrar)
{
    registrar.addPaletteRows(QStringLiteral("clipboard"), [](const QString& filter) {
        // The shared manager is fetched per request, not at registration.
        return clipboardCommands(ClipboardManager::shared(), filter);
    });
}

} // namespace tessarine::widgets::desk
