#pragma once

#include "settings/PaletteRows.h"

#include <QUrl>

#include <functional>

namespace tessarine::settings {
class WidgetRegistrar;
}

namespace tessarine::widgets::files {

class QuickFilesStore;

// How a quick-files row opens what it names.
struct QuickFileOpeners {
    std::function<void(const QUrl& folder)> openFolder;
    std::function<void(const QUrl& file)> openFile;
};

// The shown folders' "Open" rows, then their newest items, folder by folder.
QList<settings::QuickCommand> quickFileCommands(const QuickFilesStore& store, const QuickFileOpeners& open,
                                                const QString& filter);

// The quick files' rows over the program's store.
void addFilesPaletteRows(settings::WidgetRegistrar& registrar);

} // namespace tessarine::widgets::files
