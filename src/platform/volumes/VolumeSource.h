#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class QSocketNotifier;

namespace tessarine::platform {

// One line of the kernel's mount table.
struct MountedVolume {
    QString mountPoint;
    QString source; // the device (or pseudo name) that is mounted
    QString fsType;

    bool operator==(const MountedVolume&) const = default;
};

// Where the drive readers look. Each root defaults to "/" and can be moved by TESSARINE_PROC_ROOT,
// TESSARINE_DEV_ROOT and TESSARINE_SYS_ROOT, so a fixture tree stands in for the machine's own.
struct VolumeRoots {
    QString proc = QStringLiteral("/");
    QString dev = QStringLiteral("/");
    QString sys = QStringLiteral("/");

    static VolumeRoots fromEnvironment();
};

// The mounted volumes as the desktop user thinks of them, read from /proc/self/mountinfo, the
// labels under /dev/disk/by-label and the loop devices' backing files in /sys/block.
class VolumeSource {
public:
    explicit VolumeSource(VolumeRoots roots = VolumeRoots::fromEnvironment());

    QString mountInfoPath() const;
    // Every mount in table order; none when the table cannot be read.
    std::optional<QList<MountedVolume>> mountedVolumes() const;
    // The volume mounted at a path (the last mount there wins, as the kernel's does).
    std::optional<MountedVolume> volumeAt(const QString& mountPoint) const;

    // "/" and the block-device mounts under /media, /run/media and /mnt; never pseudo filesystems or
    // system places.
    static bool isUserVisible(const MountedVolume& volume);
    // A loop device with a backing file: a mounted disk image (snap packages included).
    bool isDiskImage(const MountedVolume& volume) const;
    // The file system's label from /dev/disk/by-label, empty when it has none.
    QString label(const MountedVolume& volume) const;

    // The table's text read into mounts; lines that do not parse are skipped.
    static QList<MountedVolume> parseMountInfo(const QByteArray& text);

private:
    QString devicePath(const QString& source) const;

    VolumeRoots m_roots;
};

// Where removable volumes appear: /run/media/<user> or /media/<user> when present, else /media.
QString mountRoot();

// Tells when the mount table changed: the kernel marks /proc/self/mountinfo with POLLPRI on every
// mount and unmount.
class MountWatcher : public QObject {
    Q_OBJECT
public:
    explicit MountWatcher(const QString& mountInfoPath, QObject* parent = nullptr);
    ~MountWatcher() override;

    bool isWatching() const { return m_notifier != nullptr; }

signals:
    void mountsChanged();

private:
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace tessarine::platform
