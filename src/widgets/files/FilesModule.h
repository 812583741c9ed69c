#pragma once

#include "settings/WidgetRegistrar.h"

#include <QPointer>

#include <memory>

namespace tessarine::widgets::files {

class DrivesVolumeMonitor;
class DropzoneManager;
class DropzoneSettingsStore;
class QuickFilesStore;
class ShareZoneManager;
class ShareZoneSettingsStore;
struct DrivesViewServices;
struct DropzoneViewServices;
struct QuickFilesViewServices;
struct ShareZoneViewServices;

// The file widgets' models, made once at registration over the services handed in and shared by the
// folder's views and pages. Each is built when something first asks for it, so a widget that is not on
// the strip costs nothing at start.
class FilesModule {
public:
    explicit FilesModule(const settings::WidgetServices& services);
    ~FilesModule();
    FilesModule(const FilesModule&) = delete;
    FilesModule& operator=(const FilesModule&) = delete;

    const settings::WidgetServices& services() const { return m_services; }

    // The program's one quick files store: the palette and the file opener read the same instance.
    QuickFilesStore& quickFilesStore();
    DrivesVolumeMonitor& drivesMonitor();
    DropzoneManager& dropzoneManager();
    DropzoneSettingsStore& dropzoneSettings();
    ShareZoneManager& shareZoneManager();
    ShareZoneSettingsStore& shareZoneSettings();

    // What each kind's views and page work with.
    QuickFilesViewServices quickFiles();
    DrivesViewServices drives();
    DropzoneViewServices dropzone();
    ShareZoneViewServices shareZone();

private:
    settings::WidgetServices m_services;
    // Owned by the application object, so they go before it does; the module deletes those still
    // alive when it goes first (a test's registration).
    QPointer<DrivesVolumeMonitor> m_drivesMonitor;
    QPointer<DropzoneManager> m_dropzoneManager;
    QPointer<ShareZoneManager> m_shareZoneManager;
    std::unique_ptr<DropzoneSettingsStore> m_dropzoneSettings;
    std::unique_ptr<ShareZoneSettingsStore> m_shareZoneSettings;
};

} // namespace tessarine::widgets::files
