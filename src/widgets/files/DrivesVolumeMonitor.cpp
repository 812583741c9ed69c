/*
 * Turns the mount table into a name-sorted list of volumes and keeps one folder grant per volume
 * in the user defaults. A refresh, run at construction, on request or after a mount notice,
 * rebuilds the list from scratch and signals only when the URLs differ. The grant methods share
 * one key made from the volume's path: storing writes a bookmark there, and resolving or starting
 * access reads it back.
 */
#include "widgets/files/DrivesVolumeMonitor.h"

#include "platform/defaults/UserDefaults.h"

#include <QCollator>
#include <QTimer>

#include <algorithm>

namespace tessarine::widgets::files {

DrivesVolumeMonitor::DrivesVolumeMonitor(platform::VolumeSource source, platform::UserDefaults& defaults,
                                         FileGrants grants, bool watchMounts, QObject* parent)
    : QObject(parent), m_source(std::move(source)), m_defaults(defaults), m_grants(std::move(grants))
{
    refresh();
    if (watchMounts) {
        auto* watcher = new platform::MountWatcher(m_source.mountInfoPath(), this);
        connect(watcher, &platform::MountWatcher::mountsChanged, this, &DrivesVolumeMonitor::mountsDidChange);
    }
}

void DrivesVolumeMonitor::mountsDidChange()
{
    // Queued, not merged: two notices in a row refresh twice.
    QTimer::singleShot(0, this, &DrivesVolumeMonitor::refresh);
}

void DrivesVolumeMonitor::refresh()
{
    ++m_refreshCount;
    // Each volume's name is worked out once, from this one reading of the mount table.
    QList<std::pair<QUrl, QString>> named;
    if (const std::optional<QList<platform::MountedVolume>> mounts = m_source.mountedVolumes()) {
        QStringList seen;
        // Walked from the last entry up and prepended, so the list ends up in table order again.
        // With A at /mnt/a, B at /mnt/b and then C at /mnt/a, C is taken, B goes before it and A
        // is skipped: B, C.
        for (auto it = mounts->crbegin(); it != mounts->crend(); ++it) {
            // A mount over another at the same place hides it.
            if (seen.contains(it->mountPoint))
                continue;
            // Noted before the visibility test, so a mount that is not shown still covers the one
            // beneath it.
            seen.append(it->mountPoint);
            if (platform::VolumeSource::isUserVisible(*it) && !m_source.isDiskImage(*it)) {
                const QUrl url = QUrl::fromLocalFile(it->mountPoint);
                named.prepend({url, displayName(url, m_source.label(*it))});
            }
        }
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Stable, so volumes whose names compare equal keep their table order from one refresh to the
    // next.
    std::stable_sort(named.begin(), named.end(),
                     [&](const auto& a, const auto& b) { return collator.compare(a.second, b.second) < 0; });
    QList<QUrl> urls;
    for (const auto& [url, name] : std::as_const(named))
        urls << url;
    if (urls == m_volumeURLs)
        return;
    m_volumeURLs = urls;
    emit volumeURLsChanged();
}

QString DrivesVolumeMonitor::volumeDisplayName(const QUrl& url) const
{
    const std::optional<platform::MountedVolume> volume = m_source.volumeAt(url.toLocalFile());
    return displayName(url, volume ? m_source.label(*volume) : QString());
}

QString DrivesVolumeMonitor::displayName(const QUrl& url, const QString& label)
{
    if (!label.isEmpty())
        return label;
    const QString path = url.toLocalFile();
    if (path == QLatin1String("/"))
        return QStringLiteral("File System");
    const QString last = url.fileName();
    return last.isEmpty() ? path : last;
}

bool DrivesVolumeMonitor::isDiskImageVolume(const QUrl& url) const
{
    if (!url.isLocalFile())
        return false;
    const std::optional<platform::MountedVolume> volume = m_source.volumeAt(url.toLocalFile());
    return volume && m_source.isDiskImage(*volume);
}

QString DrivesVolumeMonitor::drivesBookmarkKey(const QUrl& volumeURL)
{
    // The path /mnt gives the prefix followed by L21udA==. The key depends on the mount path
    // alone, not on the volume's label.
    return bookmarkKeyPrefix + QString::fromLatin1(volumeURL.toLocalFile().toUtf8().toBase64());
}

bool DrivesVolumeMonitor::hasDriveBookmark(const QUrl& volumeURL) const
{
    return m_defaults.data(drivesBookmarkKey(volumeURL)).has_value();
}

QUrl DrivesVolumeMonitor::resolvedDriveURL(const QUrl& volumeURL) const
{
    const std::optional<QByteArray> data = m_defaults.data(drivesBookmarkKey(volumeURL));
    if (!data)
        return volumeURL;
    return m_grants.resolve(*data).value_or(volumeURL);
}

void DrivesVolumeMonitor::storeDriveGrant(const QUrl& volumeURL, const QUrl& pickedURL)
{
    // When no bookmark can be made, an earlier grant stays in place.
    if (const std::optional<QByteArray> data = m_grants.create(pickedURL))
        m_defaults.setData(drivesBookmarkKey(volumeURL), *data);
}

bool DrivesVolumeMonitor::startDriveAccess(const QUrl& volumeURL, const QUrl& folder) const
{
    const std::optional<QByteArray> data = m_defaults.data(drivesBookmarkKey(volumeURL));
    if (!data)
        return false;
    const std::optional<QUrl> resolved = m_grants.resolve(*data);
    // The folder must still be the one the bookmark resolves to. The volume's own URL, which
    // resolvedDriveURL returns as a fallback, starts nothing unless the grant is for that very
    // folder.
    return resolved && *resolved == folder && m_grants.startAccess(folder.toLocalFile());
}

} // namespace tessarine::widgets::files

#include "moc_DrivesVolumeMonitor.cpp"
