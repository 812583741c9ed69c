/*
 * Plugs the file widgets into the program: their views and pages, their palette rows, the opener
 * that clicks on files go through, and two hooks that answer from the shared quick files store.
 * The lambdas capture nothing and look up the opener or the store each time they run, so an opener
 * put in place after registration is still found.
 */
#include "widgets/files/FilesWidgetModule.h"

#include "widgets/files/FilesPaletteRows.h"
#include "widgets/files/FilesViewKit.h"
#include "widgets/files/FilesWidgets.h"
#include "widgets/files/QuickFilesStore.h"

namespace tessarine::widgets::files {

void FilesWidgetModule::registerWidgets(settings::WidgetRegistrar& registrar, const settings::WidgetServices& services)
{
    registerFilesWidgets(registrar, services);
    FileOpening::shared().openURL = [](const QUrl& url) {
        // With no opener set, the request is dropped.
        if (const auto& open = settings::programActions().openURLWithFolderAccess)
            open(url);
    };
    addFilesPaletteRows(registrar);
    registrar.hooks().quickFolderRoots = [] {
        auto& store = QuickFilesStore::shared();
        QList<QUrl> roots;
        for (const auto folder : {QuickFileFolder::documents, QuickFileFolder::downloads, QuickFileFolder::desktop,
                                  QuickFileFolder::screenshots}) {
            roots.append(store.folderURL(folder));
        }
        return roots;
    };
    // The file opener finds a file's quick folder through the store, made on first use.
    registrar.hooks().bookmarkedQuickFolder = [](int folder) {
        // The number is cast without a range check, so callers must pass the value of a
        // QuickFileFolder.
        return QuickFilesStore::shared().bookmarkedURL(QuickFileFolder(folder));
    };
}

} // namespace tessarine::widgets::files

#include "moc_FilesWidgetModule.cpp"
