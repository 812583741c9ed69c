/*
 * Turns the enabled quick-files folders and their contents into palette rows that match the typed
 * filter. Folder rows come from a first pass and item rows from a second, so folders stay on top.
 * The registered callback runs this again for each filter it is given, and every row carries its
 * own closure for opening its target.
 */
#include "widgets/files/FilesPaletteRows.h"

#include "settings/PaletteRowBuilders.h"
#include "settings/WidgetRegistrar.h"
#include "widgets/files/QuickFilesStore.h"

namespace tessarine::widgets::files {

using settings::QuickCommand;

QList<QuickCommand> quickFileCommands(const QuickFilesStore& store, const QuickFileOpeners& open, const QString& filter)
{
    const QList<QuickFileFolder> folders = enabledFolders(store.settingsStore());
    QList<QuickCommand> rows;
    for (const QuickFileFolder folder : folders) {
        const QString name = displayName(folder);
        // The filter is tested against the folder's name alone, not against the row title with
        // "Open " in front.
        if (!settings::rowFieldMatches(name, filter))
            continue;
        // The closure copies the opener and the URL because the row outlives this call:
        // addFilesPaletteRows passes its openers as a temporary. An empty opener makes the row do
        // nothing.
        rows.append({QStringLiteral("qf-") + rawValue(folder),
                     QStringLiteral("Open ") + name,
                     {QStringLiteral("open"), name.toLower(), rawValue(folder)},
                     symbolName(folder),
                     {},
                     {},
                     [openFolder = open.openFolder, url = store.folderURL(folder)] {
                         if (openFolder)
                             openFolder(url);
                     }});
    }
    for (const QuickFileFolder folder : folders) {
        const QString name = displayName(folder);
        // Every enabled folder is listed, even one whose own name failed the filter, since its
        // items may still match.
        for (const QuickFileItem& item : store.listFolder(folder, false)) {
            if (!settings::rowFieldMatches(item.name, filter))
                continue;
            // The id uses the full encoded URL, so files of the same name in different folders get
            // different ids.
            rows.append({QStringLiteral("qf-") + item.url.toString(QUrl::FullyEncoded),
                         item.name + QStringLiteral(" (") + name + u')',
                         {QStringLiteral("open"), item.name.toLower(), name.toLower()},
                         item.isDirectory ? QStringLiteral("folder.fill") : QStringLiteral("doc.fill"),
                         {},
                         {},
                         [openFile = open.openFile, url = item.url] {
                             if (openFile)
                                 openFile(url);
                         }});
        }
    }
    return rows;
}

void addFilesPaletteRows(settings::WidgetRegistrar& registrar)
{
    registrar.addPaletteRows(QStringLiteral("quickfiles"), [](const QString& filter) {
        // Read when rows are requested, not at registration, so the openers are those in force at
        // that time.
        const settings::ProgramActions& program = settings::programActions();
        return quickFileCommands(QuickFilesStore::shared(),
                                 {program.openURLWithFolderAccess, program.openFileWithFolderAccess}, filter);
    });
}

} // namespace tessarine::widgets::files
