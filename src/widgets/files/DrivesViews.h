#pragma once

#include "widgets/files/DrivesVolumeMonitor.h"
#include "widgets/files/FilesViewKit.h"
#include "widgets/files/QuickFilesStore.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;

namespace tessarine::strip {
class PopoverAnchor;
}

namespace tessarine::widgets::files {

struct DrivesViewServices {
    DrivesVolumeMonitor& monitor;
    QuickFilesStore& quickFiles;
    settings::WidgetSettingsStore& store;
    platform::UserDefaults& defaults;
};

// Opens the volume's granted folder (else the volume) in the file manager.
void openDrive(const DrivesViewServices& services, const QUrl& volumeURL);
// The grant panel for a volume; `onGranted` runs after a folder was picked.
void grantDriveAccess(const DrivesViewServices& services, const QUrl& volumeURL, const QString& displayName,
                      std::function<void()> onGranted);

} // namespace tessarine::widgets::files
