/*
 * Gives the drives views two actions on a volume: opening it, and asking for a folder to grant.
 * Both go through the monitor's resolved URL, so a folder granted earlier is what opens and what
 * the panel is given.
 */
#include "widgets/files/DrivesViews.h"
#include "widgets/files/DrivesSettings.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/symbols/SymbolMap.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/ItemPressFilter.h"
#include "strip/PopoverAnchor.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace tessarine::widgets::files {

void openDrive(const DrivesViewServices& services, const QUrl& volumeURL)
{
    FileOpening::shared().openURL(services.monitor.resolvedDriveURL(volumeURL));
}

void grantDriveAccess(const DrivesViewServices& services, const QUrl& volumeURL, const QString& displayName,
                      std::function<void()> onGranted)
{
    // The panel's callback can run after the services reference is gone, so it captures the
    // monitor's address, which must stay valid until then.
    DrivesVolumeMonitor* monitor = &services.monitor;
    showFolderPanel(QStringLiteral("drivesGrantPanel"), QStringLiteral("Grant access to ") + displayName, {},
                    monitor->resolvedDriveURL(volumeURL),
                    [monitor, volumeURL, onGranted = std::move(onGranted)](const QUrl& picked) {
                        // Stored before onGranted runs, so a caller that resolves the volume again
                        // there already sees the new grant.
                        monitor->storeDriveGrant(volumeURL, picked);
                        if (onGranted)
                            onGranted();
                    });
}

} // namespace tessarine::widgets::files
