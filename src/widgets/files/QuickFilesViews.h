#pragma once

#include "widgets/files/FilesViewKit.h"
#include "widgets/files/QuickFilesStore.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QComboBox;
class QPushButton;
class QHBoxLayout;

namespace tessarine::strip {
class PopoverAnchor;
}

namespace tessarine::widgets::files {

// What the Files views read; tests build them on isolated instances.
struct QuickFilesViewServices {
    QuickFilesStore& quickFiles;
    settings::WidgetSettingsStore& store;
    platform::UserDefaults& defaults;
};

// Opens the folder in the file manager, and the first enabled folder (home without one).
void openFolderInFinder(const QuickFilesViewServices& services, QuickFileFolder folder);
void openFiles(const QuickFilesViewServices& services);
// What the full view and the page say first, and their button that opens the first enabled folder.
QString quickFilesHowTo();
QPushButton* makeOpenFilesButton(QWidget* parent, std::function<void()> action);

} // namespace tessarine::widgets::files
