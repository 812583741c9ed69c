#pragma once

#include "platform/volumes/VolumeSource.h"
#include "widgets/files/FileGrants.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

namespace tessarine::platform {
class UserDefaults;
}

namespace tessarine::widgets::files {

// The volumes the drives widget shows, in display order, and what the views do with one volume: its
// name, its grant (a bookmark of the folder the user picked for it) and where it opens.
class DrivesVolumeMonitor : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<QUrl> volumeURLs READ volumeURLs NOTIFY volumeURLsChanged)
public:
    static inline const QString bookmarkKeyPrefix = QStringLiteral("tessarine_drives_bookmark_");

    // Reads the volumes once. With `watchMounts` it also refreshes on every mount and unmount.
    DrivesVolumeMonitor(platform::VolumeSource source, platform::UserDefaults& defaults,
                        FileGrants grants = FileGrants::defaults(), bool watchMounts = false,
                        QObject* parent = nullptr);

    QList<QUrl> volumeURLs() const { return m_volumeURLs; }
    void refresh();
    // A mount or unmount happened: one refresh, on the next turn of the event loop.
    void mountsDidChange();

    QString volumeDisplayName(const QUrl& url) const;
    bool isDiskImageVolume(const QUrl& url) const;
    static QString drivesBookmarkKey(const QUrl& volumeURL);
    bool hasDriveBookmark(const QUrl& volumeURL) const;
    QUrl resolvedDriveURL(const QUrl& volumeURL) const;
    // The body of a grant: the picked folder's bookmark, filed under the volume's key.
    void storeDriveGrant(const QUrl& volumeURL, const QUrl& pickedURL);
    // Starts access to the folder a volume's bookmark resolved to; false without one.
    bool startDriveAccess(const QUrl& volumeURL, const QUrl& folder) const;

    const FileGrants& grants() const { return m_grants; }
    const platform::VolumeSource& source() const { return m_source; }
    int refreshCount() const { return m_refreshCount; }

signals:
    void volumeURLsChanged();

private:
    // The volume's label, else "/" as the system disk's name, else its folder's name.
    static QString displayName(const QUrl& url, const QString& label);

    platform::VolumeSource m_source;
    platform::UserDefaults& m_defaults;
    FileGrants m_grants;
    QList<QUrl> m_volumeURLs;
    int m_refreshCount = 0;
};

} // namespace tessarine::widgets::files
