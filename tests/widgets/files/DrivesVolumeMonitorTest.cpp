// The drive list over fixture mount tables and device trees, and the per-volume grants.
#include "FilesFixture.h"

#include "widgets/files/DrivesViews.h"

#include <QFileDialog>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tessarine::widgets::files;
using namespace tessarine::widgets::files::testing;
using tessarine::platform::MountedVolume;
using tessarine::platform::VolumeRoots;
using tessarine::platform::VolumeSource;

namespace {

// A machine's /proc, /dev and /sys in one temporary folder.
class MachineTree {
public:
    // Writes one table with a line per mount and a closing newline. The file is truncated on each
    // call, so a second call replaces the earlier table; a test changes what is mounted that way.
    void setMountInfo(const QStringList& lines)
    {
        write(QStringLiteral("proc/self/mountinfo"), lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    }
    // Makes an empty ordinary file stand in for the device node. A label becomes a symlink under
    // dev/disk/by-label, so the code under test finds it by following the link back to the device;
    // without a label no link is made.
    void addDevice(const QString& name, const QString& label = {})
    {
        write(QStringLiteral("dev/") + name, {});
        if (!label.isEmpty()) {
            // QFile::link does not create missing folders, so the label folder has to exist first.
            QDir().mkpath(root(QStringLiteral("dev/disk/by-label")));
            // The link target is relative to the link's own folder: from dev/disk/by-label,
            // ../../sdb1 leads to dev/sdb1 inside this tree, not to the real /dev.
            QFile::link(QStringLiteral("../../") + name, root(QStringLiteral("dev/disk/by-label/") + label));
        }
    }
    // The presence of backing_file under a loop device is what marks it as a mounted image; a loop
    // device that never gets this call counts as a real disk.
    void addLoopImage(const QString& loop)
    {
        write(QStringLiteral("sys/block/%1/loop/backing_file").arg(loop), "/img\n");
    }
    // All three roots come out as the temporary folder with a trailing slash: for a folder /tmp/x,
    // "/tmp/x/proc" loses its last four characters and gives "/tmp/x/", the same text that
    // root({}) returns.
    VolumeRoots roots() const { return {root(QStringLiteral("proc")).chopped(4), root({}), root({})}; }
    QString root(const QString& relative) const { return m_dir.path() + QLatin1Char('/') + relative; }

private:
    // Creates the parent folders first, since QFile will not, and overwrites what was there. The
    // file closes when it goes out of scope, so the content is on disk before the caller
    // continues.
    void write(const QString& relative, const QByteArray& content)
    {
        const QString path = root(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
    }
    // Deletes the whole tree when the fixture goes. Paths handed out by root() are valid only
    // until then.
    QTemporaryDir m_dir;
};

// Builds one mountinfo line. The first arg() fills every %1 with the id, and the second call fills
// the other three in one pass. mount(20, "/", "ext4", "/dev/sda1") gives "20 1 8:20 / /
// rw,relatime shared:20 - ext4 /dev/sda1 rw". Spaces in the mount point must already be escaped by
// the caller, because fields are split at spaces.
QString mount(int id, const QString& point, const QString& type, const QString& source)
{
    return QStringLiteral("%1 1 8:%1 / %2 rw,relatime shared:%1 - %3 %4 rw").arg(id).arg(point, type, source);
}

// Keeps the order of the URLs, so comparing the result with a list also checks the sorting.
QStringList paths(const QList<QUrl>& urls)
{
    QStringList out;
    for (const QUrl& url : urls)
        out << url.toLocalFile();
    return out;
}

// Runs a DrivesVolumeMonitor against a fixture machine. A test fills the tree, calls monitor() to
// build the object over it, and reads the list back. Later changes to the tree reach the list
// through refresh() or mountsDidChange(), not by themselves.
class DrivesVolumeMonitorTest : public FilesTest {
protected:
    // Builds the monitor on first use and returns the same one afterwards. The tree should be
    // filled before the first call, or the monitor starts from an empty machine and needs a
    // refresh to see what was added.
    DrivesVolumeMonitor& monitor()
    {
        if (!m_monitor)
            m_monitor = std::make_unique<DrivesVolumeMonitor>(VolumeSource(tree.roots()), *defaults, counting.grants());
        return *m_monitor;
    }
    // A desktop: the root disk, a USB stick, a disk under /run/media, one under /mnt, a mounted image and
    // the usual system mounts.
    void useDesktop()
    {
        tree.addDevice(QStringLiteral("nvme0n1p2"));
        // The label is the literal text USB\x20STICK, with the space escaped the way udev names
        // its links. The display name expected further down has a real space, so the monitor must
        // undo the escape.
        tree.addDevice(QStringLiteral("sdb1"), QStringLiteral("USB\\x20STICK"));
        tree.addDevice(QStringLiteral("sdc1"), QStringLiteral("backup"));
        tree.addDevice(QStringLiteral("sdd1"), QStringLiteral("Archive"));
        tree.addDevice(QStringLiteral("loop3"), QStringLiteral("Installer"));
        // The backing file is what keeps loop3 out of the list; its label and its place under
        // /media would otherwise make it look like a user volume.
        tree.addLoopImage(QStringLiteral("loop3"));
        // Eleven mounts, of which four are expected in the list. /boot/efi and /home sit on real
        // disk partitions with ordinary file systems, so the device alone cannot decide; where a
        // volume is mounted counts too. The stick's mount point uses \040, the octal escape of a
        // space in mountinfo.
        tree.setMountInfo({
            mount(20, QStringLiteral("/"), QStringLiteral("ext4"), QStringLiteral("/dev/nvme0n1p2")),
            mount(21, QStringLiteral("/proc"), QStringLiteral("proc"), QStringLiteral("proc")),
            mount(22, QStringLiteral("/sys"), QStringLiteral("sysfs"), QStringLiteral("sysfs")),
            mount(23, QStringLiteral("/run/user/1000"), QStringLiteral("tmpfs"), QStringLiteral("tmpfs")),
            mount(24, QStringLiteral("/boot/efi"), QStringLiteral("vfat"), QStringLiteral("/dev/nvme0n1p1")),
            mount(25, QStringLiteral("/home"), QStringLiteral("ext4"), QStringLiteral("/dev/nvme0n1p3")),
            mount(26, QStringLiteral("/media/ana/USB\\040STICK"), QStringLiteral("vfat"), QStringLiteral("/dev/sdb1")),
            mount(27, QStringLiteral("/run/media/ana/backup"), QStringLiteral("ext4"), QStringLiteral("/dev/sdc1")),
            mount(28, QStringLiteral("/mnt/Archive"), QStringLiteral("xfs"), QStringLiteral("/dev/sdd1")),
            mount(29, QStringLiteral("/media/ana/Installer"), QStringLiteral("iso9660"), QStringLiteral("/dev/loop3")),
            mount(30, QStringLiteral("/run/lock"), QStringLiteral("tmpfs"), QStringLiteral("tmpfs")),
        });
    }
    MachineTree tree;
    // Declared after the tree, so it is destroyed first and never outlives the files it reads.
    std::unique_ptr<DrivesVolumeMonitor> m_monitor;
};

TEST_F(DrivesVolumeMonitorTest, ADesktopListsItsUserVolumesByName)
{
    useDesktop();
    // The order is by display name without regard to case: compared byte by byte, "File System"
    // would come before "backup", since F is 70 and b is 98. It is not by path either, as "/"
    // would then be first.
    EXPECT_EQ(paths(monitor().volumeURLs()),
              (QStringList{QStringLiteral("/mnt/Archive"), QStringLiteral("/run/media/ana/backup"), QStringLiteral("/"),
                           QStringLiteral("/media/ana/USB STICK")}))
        << "Archive, backup, File System, USB STICK; no system mounts and no disk image";
    EXPECT_EQ(monitor().volumeDisplayName(QUrl::fromLocalFile(QStringLiteral("/"))), QStringLiteral("File System"));
    EXPECT_EQ(monitor().volumeDisplayName(QUrl::fromLocalFile(QStringLiteral("/media/ana/USB STICK"))),
              QStringLiteral("USB STICK"));
    // Images are left out of volumeURLs() but can still be asked about by URL.
    EXPECT_TRUE(monitor().isDiskImageVolume(QUrl::fromLocalFile(QStringLiteral("/media/ana/Installer"))));
    EXPECT_FALSE(monitor().isDiskImageVolume(QUrl::fromLocalFile(QStringLiteral("/mnt/Archive"))));
}

// Forty drives among a snap-heavy table: one refresh reads the mount table about once, not once per
// comparison of the sort (bytes this process read, from /proc/self/io).
TEST_F(DrivesVolumeMonitorTest, SortingManyDrivesReadsTheMountTableOnce)
{
    QStringList lines{mount(20, QStringLiteral("/"), QStringLiteral("ext4"), QStringLiteral("/dev/nvme0n1p2"))};
    tree.addDevice(QStringLiteral("nvme0n1p2"));
    for (int i = 0; i < 40; ++i) {
        const QString device = QStringLiteral("sd%1").arg(i);
        // Since 17 and 40 share no factor, (i * 17) % 40 takes each value from 0 to 39 once, in
        // shuffled order: 00, 17, 34, 11 and so on. The sort has real work to do, and the zero
        // padding makes text order equal number order.
        tree.addDevice(device, QStringLiteral("Disk %1").arg((i * 17) % 40, 2, 10, QLatin1Char('0')));
        lines << mount(100 + i, QStringLiteral("/media/ana/d%1").arg(i), QStringLiteral("ext4"),
                       QStringLiteral("/dev/") + device);
    }
    // These 400 mounts never show in the list. They make the table large, so that reading it again
    // stands out in the byte count.
    for (int i = 0; i < 400; ++i)
        lines << mount(1000 + i, QStringLiteral("/snap/app%1/1").arg(i), QStringLiteral("squashfs"),
                       QStringLiteral("/dev/loop%1").arg(i));
    tree.setMountInfo(lines);
    const qint64 tableBytes = QFileInfo(tree.root(QStringLiteral("proc/self/mountinfo"))).size();
    // Takes the rchar counter, which counts bytes returned by read calls even when they come from
    // the page cache. "rchar: 4292" loses its six-character prefix and is trimmed to 4292.
    const auto bytesRead = [] {
        QFile io(QStringLiteral("/proc/self/io"));
        io.open(QIODevice::ReadOnly);
        for (const QByteArray& line : io.readAll().split('\n')) {
            if (line.startsWith("rchar:"))
                return line.mid(6).trimmed().toLongLong();
        }
        return qint64(-1);
    };
    // The monitor is built before the first measurement, so whatever it reads while being
    // constructed is not charged to the refresh.
    DrivesVolumeMonitor& drives = monitor();
    const qint64 before = bytesRead();
    drives.refresh();
    const qint64 read = bytesRead() - before;
    // Forty labelled disks and the root.
    ASSERT_EQ(drives.volumeURLs().size(), 41);
    EXPECT_EQ(drives.volumeDisplayName(drives.volumeURLs().first()), QStringLiteral("Disk 00"));
    // The factor of five leaves room for device and label lookups beside the one table read.
    // Sorting 41 volumes takes at least 40 comparisons, so a read per comparison would cost 40
    // tables or more and fail clearly.
    EXPECT_LT(read, 5 * tableBytes) << read << " bytes read for a table of " << tableBytes;
}

TEST_F(DrivesVolumeMonitorTest, AContainerAndASnapHeavyMachineShowOnlyTheRoot)
{
    QStringList snapLines{mount(20, QStringLiteral("/"), QStringLiteral("ext4"), QStringLiteral("/dev/sda1"))};
    for (int i = 0; i < 12; ++i) {
        // Only loop0 to loop11 get a backing file. loop12, mounted below under /media, has none,
        // and this is the difference the first expectation checks.
        tree.addLoopImage(QStringLiteral("loop%1").arg(i));
        snapLines << mount(30 + i, QStringLiteral("/snap/app%1/%2").arg(i).arg(100 + i), QStringLiteral("squashfs"),
                           QStringLiteral("/dev/loop%1").arg(i));
    }
    snapLines << mount(50, QStringLiteral("/media/ana/disk"), QStringLiteral("ext4"), QStringLiteral("/dev/loop12"));
    tree.setMountInfo(snapLines);
    // "disk" sorts before "File System" when case is ignored. Neither volume has a device file in
    // the tree, so a missing node does not hide a mount.
    EXPECT_EQ(paths(monitor().volumeURLs()), (QStringList{QStringLiteral("/media/ana/disk"), QStringLiteral("/")}))
        << "a loop device without a backing file is a real disk";

    // The container's table. The root counts although its source is "overlay" and no device, while
    // the single file mounted at /etc/hosts from a real disk and the 9p share under /mnt do not.
    tree.setMountInfo({mount(20, QStringLiteral("/"), QStringLiteral("overlay"), QStringLiteral("overlay")),
                       mount(21, QStringLiteral("/proc"), QStringLiteral("proc"), QStringLiteral("proc")),
                       mount(22, QStringLiteral("/dev"), QStringLiteral("tmpfs"), QStringLiteral("tmpfs")),
                       mount(23, QStringLiteral("/etc/hosts"), QStringLiteral("ext4"), QStringLiteral("/dev/vda1")),
                       mount(24, QStringLiteral("/mnt/shared"), QStringLiteral("9p"), QStringLiteral("shared"))});
    // The monitor still holds the first machine's list, so the new table has to be read
    // explicitly.
    monitor().refresh();
    EXPECT_EQ(paths(monitor().volumeURLs()), QStringList{QStringLiteral("/")});
    EXPECT_EQ(monitor().volumeDisplayName(monitor().volumeURLs().first()), QStringLiteral("File System"));
}

TEST_F(DrivesVolumeMonitorTest, AnUnreadableTableListsNothing)
{
    // Nothing was written to the tree, so there is no mount table to open; not even the root is
    // listed.
    EXPECT_TRUE(monitor().volumeURLs().isEmpty());
    // A volume the monitor does not know is named after the last part of its path.
    EXPECT_EQ(monitor().volumeDisplayName(QUrl::fromLocalFile(QStringLiteral("/Volumes/Data"))),
              QStringLiteral("Data"));
}

TEST_F(DrivesVolumeMonitorTest, RefreshesOnlyAnnounceChangesAndEachNoticeRefreshesOnce)
{
    useDesktop();
    // Taking the spy's target from monitor() also builds the monitor, so the first list is in
    // place before any signal is counted.
    QSignalSpy changed(&monitor(), &DrivesVolumeMonitor::volumeURLsChanged);
    monitor().refresh();
    EXPECT_EQ(changed.count(), 0) << "the same volumes in the same order";

    const int before = monitor().refreshCount();
    // Two notices in a row are not merged: each queues its own refresh, and the count rises by two
    // once the event loop runs.
    monitor().mountsDidChange();
    monitor().mountsDidChange();
    EXPECT_EQ(monitor().refreshCount(), before) << "refreshes run after the notice returned";
    QCoreApplication::processEvents();
    EXPECT_EQ(monitor().refreshCount(), before + 2);
    EXPECT_EQ(changed.count(), 0);

    // The root stays while the other three listed volumes vanish together, which is announced by a
    // single signal.
    tree.setMountInfo({mount(20, QStringLiteral("/"), QStringLiteral("ext4"), QStringLiteral("/dev/nvme0n1p2"))});
    monitor().mountsDidChange();
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(paths(monitor().volumeURLs()), QStringList{QStringLiteral("/")});
}

TEST_F(DrivesVolumeMonitorTest, MountTableFieldsAreUnescaped)
{
    // \040 is octal for 32, a space, and \134 is octal for 92, a backslash, so the mount point
    // reads "/mnt/My Disk\x". The first line has an optional field (master:1) before the dash and
    // the last has none, so type and source must be found from the dash, not by a fixed position.
    // The malformed line in between is skipped without losing the one after it.
    const QList<MountedVolume> volumes =
        VolumeSource::parseMountInfo("36 35 98:0 /mnt1 /mnt/My\\040Disk\\134x rw,noatime master:1 - ext3 /dev/sdz1 rw\n"
                                     "garbage line\n"
                                     "37 35 98:0 / /media/u/x rw - vfat /dev/sdy1 rw\n");
    ASSERT_EQ(volumes.size(), 2);
    // The struct holds mount point, device, type, while the table gives the type before the
    // device. The mount point is the fifth field; the /mnt1 before it is the root within the
    // source and must not be taken.
    EXPECT_EQ(volumes[0],
              (MountedVolume{QStringLiteral("/mnt/My Disk\\x"), QStringLiteral("/dev/sdz1"), QStringLiteral("ext3")}));
    EXPECT_EQ(volumes[1].mountPoint, QStringLiteral("/media/u/x"));
}

TEST_F(DrivesVolumeMonitorTest, TheMachineMountTableIsWatched)
{
    // This one uses the running system's own table, so the test needs a Linux /proc.
    tessarine::platform::MountWatcher watcher(QStringLiteral("/proc/self/mountinfo"));
    EXPECT_TRUE(watcher.isWatching());
    // No table was written to this tree, so the path does not exist; the watcher can still be
    // constructed and reports that it is not watching.
    tessarine::platform::MountWatcher missing(tree.root(QStringLiteral("proc/self/mountinfo")));
    EXPECT_FALSE(missing.isWatching());
}

TEST_F(DrivesVolumeMonitorTest, BookmarkKeysEncodeThePathBytes)
{
    // The key is a fixed prefix plus the Base64 of the path. "/" is the single byte 2F, which
    // encodes to Lw with two padding signs.
    EXPECT_EQ(DrivesVolumeMonitor::drivesBookmarkKey(QUrl::fromLocalFile(QStringLiteral("/"))),
              QStringLiteral("tessarine_drives_bookmark_Lw=="));
    EXPECT_EQ(DrivesVolumeMonitor::drivesBookmarkKey(QUrl::fromLocalFile(QStringLiteral("/Volumes/USB"))),
              QStringLiteral("tessarine_drives_bookmark_L1ZvbHVtZXMvVVNC"));
    // The letter é must go in as its two UTF-8 bytes, C3 A9. Encoding it as Latin-1 would give the
    // single byte E9 and another key, and a grant stored under one would not be found under the
    // other.
    EXPECT_EQ(DrivesVolumeMonitor::drivesBookmarkKey(QUrl::fromLocalFile(QStringLiteral("/media/é"))),
              QStringLiteral("tessarine_drives_bookmark_")
                  + QString::fromLatin1(QByteArray("/media/\xc3\xa9").toBase64()));
}

TEST_F(DrivesVolumeMonitorTest, AGrantFilesThePickedFolderUnderTheVolume)
{
    OpeningRecorder recorder;
    const QString volume = makeFolder(QStringLiteral("volume"));
    const QString sub = makeFolder(QStringLiteral("volume/Photos"));
    makeFile(QStringLiteral("volume/Photos/a.jpg"), 1'000'000);
    const QUrl volumeURL = QUrl::fromLocalFile(volume);
    DrivesViewServices services{monitor(), quickFiles(), settings(), *defaults};

    // Plays the user: opens the grant panel, picks the folder or cancels, and returns how often
    // the granted callback ran. The counter is local, so each call starts from zero.
    auto pick = [&](const QString& folder, bool accept) {
        int granted = 0;
        grantDriveAccess(services, volumeURL, QStringLiteral("volume"), [&] { ++granted; });
        QFileDialog* panel = nullptr;
        // grantDriveAccess returns while its panel is still open, so the panel has to be looked up
        // by name. The visibility check passes over a panel that an earlier pick has already
        // closed.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == QLatin1String("drivesGrantPanel") && top->isVisible())
                panel = qobject_cast<QFileDialog*>(top);
        }
        EXPECT_TRUE(panel);
        // A plain return is used because ASSERT macros return no value, which does not compile in
        // a lambda that returns an int.
        if (!panel)
            return granted;
        EXPECT_EQ(panel->windowTitle(), QStringLiteral("Grant access to volume"));
        if (accept) {
            panel->selectFile(folder);
            // QFileDialog declares accept() as protected, while in QDialog it is public. Calling
            // through the base pointer compiles and, the function being virtual, still runs the
            // file dialog's own version.
            static_cast<QDialog*>(panel)->accept();
        } else {
            panel->reject();
        }
        QCoreApplication::processEvents();
        return granted;
    };

    EXPECT_EQ(pick(sub, false), 0) << "a cancelled panel changes nothing";
    EXPECT_FALSE(monitor().hasDriveBookmark(volumeURL));

    EXPECT_EQ(pick(sub, true), 1);
    EXPECT_TRUE(monitor().hasDriveBookmark(volumeURL));
    // The grant is stored under the volume but leads to the folder picked inside it, so the drive
    // opens at Photos and not at the volume's top.
    EXPECT_EQ(monitor().resolvedDriveURL(volumeURL).toLocalFile(), sub);
    openDrive(services, volumeURL);
    EXPECT_EQ(recorder.opened.value(0).toLocalFile(), sub);

    // From here on creating a bookmark fails. The callback still runs, and the earlier bookmark
    // must not be erased or replaced.
    counting.createSucceeds = false;
    EXPECT_EQ(pick(volume, true), 1) << "a grant whose bookmark fails still reloads";
    EXPECT_EQ(monitor().resolvedDriveURL(volumeURL).toLocalFile(), sub) << "and keeps the earlier one";

    // The volume goes away and another comes back at the same place: the bookmark is still there.
    QDir(volume).removeRecursively();
    // With the bookmarked folder gone, the volume's own URL is returned. The stored bookmark is
    // not deleted, which is why it works again once the folder is back.
    EXPECT_EQ(monitor().resolvedDriveURL(volumeURL), volumeURL);
    makeFolder(QStringLiteral("volume/Photos"));
    EXPECT_EQ(monitor().resolvedDriveURL(volumeURL).toLocalFile(), sub);
}

} // namespace
