/*
 * Builds the file widgets' models on first request and hands them out by reference, singly or
 * bundled with the common services for one kind of view. The monitor and the two managers are
 * children of the application object and are tracked through QPointer, while the two settings
 * stores belong to the module. Asking for a bundle therefore also creates the models it needs.
 */
#include "widgets/files/FilesModule.h"

#include "platform/share/ShareTargets.h"
#include "platform/volumes/VolumeSource.h"
#include "widgets/files/DrivesViews.h"
#include "widgets/files/DrivesVolumeMonitor.h"
#include "widgets/files/DropzoneManager.h"
#include "widgets/files/DropzoneViews.h"
#include "widgets/files/QuickFilesStore.h"
#include "widgets/files/QuickFilesViews.h"
#include "widgets/files/ShareZoneManager.h"
#include "widgets/files/ShareZoneViews.h"

#include <QCoreApplication>

namespace tessarine::widgets::files {

FilesModule::FilesModule(const settings::WidgetServices& services) : m_services(services)
{
}

// If the application object went first, it has already deleted its children and the QPointers read
// null, so these deletes do nothing. Otherwise deleting a child here also takes it off its
// parent's list, which prevents a second delete later.
FilesModule::~FilesModule()
{
    delete m_drivesMonitor.data();
    delete m_dropzoneManager.data();
    delete m_shareZoneManager.data();
}

QuickFilesStore& FilesModule::quickFilesStore()
{
    return QuickFilesStore::shared();
}

DrivesVolumeMonitor& FilesModule::drivesMonitor()
{
    // The QPointer is null before the first call and again once the monitor has been deleted, so
    // both cases build a new one.
    if (!m_drivesMonitor) {
        m_drivesMonitor = new DrivesVolumeMonitor(platform::VolumeSource(), m_services.defaults, FileGrants::defaults(),
                                                  true, QCoreApplication::instance());
    }
    return *m_drivesMonitor;
}

DropzoneManager& FilesModule::dropzoneManager()
{
    if (!m_dropzoneManager) {
        m_dropzoneManager = new DropzoneManager(m_services.defaults, m_services.clock, FileGrants::defaults(),
                                                QCoreApplication::instance());
    }
    return *m_dropzoneManager;
}

DropzoneSettingsStore& FilesModule::dropzoneSettings()
{
    // Held by unique_ptr, so a reference returned from here must not be used after the module is
    // gone.
    if (!m_dropzoneSettings)
        m_dropzoneSettings = std::make_unique<DropzoneSettingsStore>(m_services.defaults);
    return *m_dropzoneSettings;
}

ShareZoneManager& FilesModule::shareZoneManager()
{
    if (!m_shareZoneManager) {
        m_shareZoneManager = new ShareZoneManager(m_services.defaults, m_services.clock, FileGrants::defaults(), {}, {},
                                                  QCoreApplication::instance());
    }
    return *m_shareZoneManager;
}

ShareZoneSettingsStore& FilesModule::shareZoneSettings()
{
    if (!m_shareZoneSettings)
        m_shareZoneSettings = std::make_unique<ShareZoneSettingsStore>(m_services.defaults);
    return *m_shareZoneSettings;
}

QuickFilesViewServices FilesModule::quickFiles()
{
    return {quickFilesStore(), m_services.store, m_services.defaults};
}

// Passes the quick files store as well, so the drives views work on the same instance as the quick
// files views.
DrivesViewServices FilesModule::drives()
{
    return {drivesMonitor(), quickFilesStore(), m_services.store, m_services.defaults};
}

DropzoneViewServices FilesModule::dropzone()
{
    return {dropzoneManager(), dropzoneSettings(), m_services.store, m_services.defaults};
}

ShareZoneViewServices FilesModule::shareZone()
{
    return {shareZoneManager(), shareZoneSettings(), m_services.store, m_services.defaults,
            platform::ShareTargets::shared()};
}

} // namespace tessarine::widgets::files
