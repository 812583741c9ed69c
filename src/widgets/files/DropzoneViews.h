/*
 * Declares the bundle of shared objects that each drop zone view is built from, and the file
 * actions those views have in common.
 */
#pragma once

#include "widgets/files/DropzoneManager.h"
#include "widgets/files/FilesViewKit.h"

#include <QAbstractButton>
#include <QIcon>
#include <QImage>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QMimeData;
class QMenu;
class QPushButton;

namespace tessarine::settings {
class WidgetSettingsStore;
}
namespace tessarine::strip {
class MenuBarRightClickOverlay;
class PopoverAnchor;
} // namespace tessarine::strip

namespace tessarine::widgets::files {

// Copies are cheap and all refer to the same four objects, which must outlive every view that
// keeps one. References cannot be left unset, so no view needs a null check.
struct DropzoneViewServices {
    DropzoneManager& manager;
    DropzoneSettingsStore& settings;
    settings::WidgetSettingsStore& store;
    platform::UserDefaults& defaults;
};

// Adds every file of a drop; true when at least one was added.
bool acceptFileDrop(DropzoneManager& manager, const QMimeData* data);

void openDroppedFile(DropzoneManager& manager, const DroppedFile& file);
void openOrRemoveDroppedFile(DropzoneManager& manager, const DroppedFile& file);
void revealDroppedFile(DropzoneManager& manager, const DroppedFile& file);

} // namespace tessarine::widgets::files
