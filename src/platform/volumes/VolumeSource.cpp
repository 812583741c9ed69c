/*
 * Reads the kernel's mount table into volumes and works out for each whether to show it, whether
 * it is a disk image and what its label is. The table is read afresh on each query and nothing is
 * cached, so a volume is a snapshot that may be out of date by the time its label is looked up.
 * Lookups in proc, dev and sys go through the configured roots, while the volumes keep the paths
 * as the table gives them. The watcher is separate: it only signals a change, and the listener has
 * to query again.
 */
#include "platform/volumes/VolumeSource.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSocketNotifier>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace tessarine::platform {

namespace {

QString rootFromEnvironment(const char* name)
{
    const QString value = qEnvironmentVariable(name);
    // An unset variable and one set to nothing both mean the machine's own root.
    return value.isEmpty() ? QStringLiteral("/") : value;
}

QString underRoot(const QString& root, const QString& path)
{
    if (root == QLatin1String("/"))
        return path;
    // Paths come in absolute, so the joint can hold two slashes; cleanPath folds them:
    // "/tmp/tree/" and "/proc" give "/tmp/tree/proc".
    return QDir::cleanPath(root + QLatin1Char('/') + path);
}

// The table writes space, tab, newline and backslash as three octal digits after a backslash.
QString unescapeMountField(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // All three digits must be there: "\040" is octal 40, byte 32, a space. Anything else,
        // such as "\777" (511, past one byte), stays as written. Bytes are collected first and
        // decoded together at the end, so a multi-byte UTF-8 character survives.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && code >= 0 && code < 256) {
                out.append(char(code));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QString::fromUtf8(out);
}

// The escapes udev uses in link names (a label "My Disk" is "My\x20Disk").
QString unescapeUdevName(const QString& name)
{
    QByteArray bytes = name.toUtf8();
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Works on bytes, not characters, because each escape stands for one byte: "\xc3\xa9"
        // becomes two bytes that only together decode to "é".
        if (bytes[i] == '\\' && i + 3 < bytes.size() && bytes[i + 1] == 'x') {
            bool ok = false;
            const int code = bytes.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(code));
                i += 3;
                continue;
            }
        }
        out.append(bytes[i]);
    }
    return QString::fromUtf8(out);
}

bool isUnder(const QString& path, const QString& folder)
{
    // The added slash keeps "/media2" from counting as a path under "/media".
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

const QSet<QString>& pseudoFileSystems()
{
    static const QSet<QString> types = {
        QStringLiteral("proc"),          QStringLiteral("sysfs"),
        QStringLiteral("tmpfs"),         QStringLiteral("devtmpfs"),
        QStringLiteral("devpts"),        QStringLiteral("cgroup"),
        QStringLiteral("cgroup2"),       QStringLiteral("overlay"),
        QStringLiteral("squashfs"),      QStringLiteral("autofs"),
        QStringLiteral("mqueue"),        QStringLiteral("hugetlbfs"),
        QStringLiteral("debugfs"),       QStringLiteral("tracefs"),
        QStringLiteral("securityfs"),    QStringLiteral("pstore"),
        QStringLiteral("bpf"),           QStringLiteral("configfs"),
        QStringLiteral("fusectl"),       QStringLiteral("binfmt_misc"),
        QStringLiteral("efivarfs"),      QStringLiteral("ramfs"),
        QStringLiteral("nsfs"),          QStringLiteral("rpc_pipefs"),
        QStringLiteral("fuse.portal"),   QStringLiteral("fuse.gvfsd-fuse"),
        QStringLiteral("fuse.snapfuse"),
    };
    return types;
}

// The loop device a source names: "loop3" for /dev/loop3 and /dev/loop3p1.
std::optional<QString> loopDeviceName(const QString& source)
{
    static const QRegularExpression pattern(QStringLiteral("^/dev/(loop[0-9]+)(p[0-9]+)?$"));
    const QRegularExpressionMatch match = pattern.match(source);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

QString userName()
{
    // getpwuid returns storage that a later call may overwrite, so the name is copied out at once.
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace

QString mountRoot()
{
    const QString user = userName();
    if (!user.isEmpty()) {
        // The first folder that exists wins, so /run/media comes before /media. These are the
        // machine's real paths; VolumeRoots has no effect here.
        for (const QString& base : {QStringLiteral("/run/media/"), QStringLiteral("/media/")}) {
            if (QFileInfo(base + user).isDir())
                return base + user;
        }
    }
    return QStringLiteral("/media");
}

VolumeRoots VolumeRoots::fromEnvironment()
{
    return {rootFromEnvironment("TESSARINE_PROC_ROOT"), rootFromEnvironment("TESSARINE_DEV_ROOT"),
            rootFromEnvironment("TESSARINE_SYS_ROOT")};
}

VolumeSource::VolumeSource(VolumeRoots roots) : m_roots(std::move(roots))
{
}

QString VolumeSource::mountInfoPath() const
{
    return underRoot(m_roots.proc, QStringLiteral("/proc/self/mountinfo"));
}

QList<MountedVolume> VolumeSource::parseMountInfo(const QByteArray& text)
{
    QList<MountedVolume> volumes;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // id, parent, major:minor, root, mount point, options, optional fields..., "-", type, source
        const qsizetype separator = fields.indexOf("-");
        // The number of optional fields varies, so type and source are found from the "-": with
        // one optional field it sits at index 7, the type at 8 and the source at 9. Below 6 covers
        // both a missing "-" (index -1) and a line too short to hold the fixed fields.
        if (separator < 6 || separator + 2 >= fields.size())
            continue;
        // Unescaping comes after the split; done earlier, a space in a mount point would break it
        // into two fields.
        MountedVolume volume{unescapeMountField(fields[4]), unescapeMountField(fields[separator + 2]),
                             QString::fromUtf8(fields[separator + 1])};
        if (!volume.mountPoint.startsWith(QLatin1Char('/')))
            continue;
        volumes.append(volume);
    }
    return volumes;
}

std::optional<QList<MountedVolume>> VolumeSource::mountedVolumes() const
{
    QFile file(mountInfoPath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The file reports size 0, so it is read until its end rather than by its size.
    return parseMountInfo(file.readAll());
}

std::optional<MountedVolume> VolumeSource::volumeAt(const QString& mountPoint) const
{
    const std::optional<QList<MountedVolume>> volumes = mountedVolumes();
    if (!volumes)
        return std::nullopt;
    for (auto it = volumes->crbegin(); it != volumes->crend(); ++it) {
        // The comparison is exact, so a path with a trailing slash finds nothing.
        if (it->mountPoint == mountPoint)
            return *it;
    }
    return std::nullopt;
}

bool VolumeSource::isUserVisible(const MountedVolume& volume)
{
    const QString& point = volume.mountPoint;
    if (point == QLatin1String("/"))
        return true;
    // The type is checked as well as the source, since a squashfs image mounted from /dev/loop3
    // would pass the source test alone.
    if (pseudoFileSystems().contains(volume.fsType) || !volume.source.startsWith(QLatin1String("/dev/")))
        return false;
    for (const char* hidden : {"/boot", "/efi", "/snap", "/proc", "/sys", "/dev"}) {
        if (isUnder(point, QLatin1String(hidden)))
            return false;
    }
    // /run is hidden apart from its media folder: /run/user/1000 stops here, while
    // /run/media/ann/Stick goes on to the next test.
    if (isUnder(point, QStringLiteral("/run")) && !isUnder(point, QStringLiteral("/run/media")))
        return false;
    for (const char* shown : {"/media", "/run/media", "/mnt"}) {
        if (isUnder(point, QLatin1String(shown)) && point != QLatin1String(shown))
            return true;
    }
    // A device mounted directly on /mnt is shown, whereas one directly on /media or /run/media is
    // not.
    return point == QLatin1String("/mnt");
}

bool VolumeSource::isDiskImage(const MountedVolume& volume) const
{
    const std::optional<QString> loop = loopDeviceName(volume.source);
    if (!loop)
        return false;
    // The partition suffix is already gone, because the kernel keeps the backing file with the
    // whole device: /dev/loop3p1 is looked up under loop3.
    return QFileInfo::exists(underRoot(m_roots.sys, QStringLiteral("/sys/block/%1/loop/backing_file").arg(*loop)));
}

QString VolumeSource::devicePath(const QString& source) const
{
    // /dev/mapper and /dev/disk names are links to the kernel's own device name.
    const QFileInfo info(underRoot(m_roots.dev, source));
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist; the source's own last part then
    // serves, so a missing /dev/sdb1 still gives "sdb1".
    return QFileInfo(canonical.isEmpty() ? info.absoluteFilePath() : canonical).fileName();
}

QString VolumeSource::label(const MountedVolume& volume) const
{
    if (!volume.source.startsWith(QLatin1String("/dev/")))
        return {};
    const QString device = devicePath(volume.source);
    // QDir::System is needed because the links lead to device nodes, which are not regular files,
    // or may dangle; QDir::Files alone would leave both out.
    QDirIterator labels(underRoot(m_roots.dev, QStringLiteral("/dev/disk/by-label")), QDir::Files | QDir::System);
    while (labels.hasNext()) {
        labels.next();
        const QFileInfo link = labels.fileInfo();
        const QString target = link.canonicalFilePath();
        const QString name = QFileInfo(target.isEmpty() ? link.symLinkTarget() : target).fileName();
        // Both sides are bare kernel names by now: a link "My\x20Disk" to ../../sdb1 matches the
        // source /dev/sdb1 and gives "My Disk".
        if (!name.isEmpty() && name == device)
            return unescapeUdevName(link.fileName());
    }
    return {};
}

MountWatcher::MountWatcher(const QString& mountInfoPath, QObject* parent) : QObject(parent)
{
    m_fd = ::open(QFile::encodeName(mountInfoPath).constData(), O_RDONLY | O_CLOEXEC);
    // With no descriptor the notifier stays null, so isWatching() is false and mountsChanged is
    // not emitted.
    if (m_fd < 0)
        return;
    // Exception is the notifier type that answers to POLLPRI; a Read notifier would wait for the
    // wrong event.
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Exception, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        // The mark stays until the file is read again from its start.
        char buffer[4096];
        ::lseek(m_fd, 0, SEEK_SET);
        while (::read(m_fd, buffer, sizeof buffer) > 0) {
        }
        // What was read above is thrown away, so listeners must fetch the table themselves.
        emit mountsChanged();
    });
}

MountWatcher::~MountWatcher()
{
    // The notifier goes before the descriptor is closed, so that it does not watch a closed or
    // reused number. Left to the parent-child cleanup, it would be deleted only after this body
    // had run.
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace tessarine::platform

#include "moc_VolumeSource.cpp"
