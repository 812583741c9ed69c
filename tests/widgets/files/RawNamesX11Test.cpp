// A file whose name is no valid UTF-8 (Latin-1, as old archives and other systems write them), with
// the desktop's real opener: listed in the Files popover it opens, dropped on the drop zone it is
// kept across a relaunch and opens, dropped on the share zone it is copied in. The opener, a desktop
// entry the test installs as the handler of text, writes the bytes of the path it was given.
#include "ShareZoneFixture.h"

#include "platform/files/NativePath.h"
#include "platform/x11/DockWindow.h"
#include "strip/PopoverAnchor.h"
#include "support/WaitUntil.h"
#include "widgets/files/DropzoneViews.h"
#include "widgets/files/DropzoneWidgetView.h"
#include "widgets/files/FileIconView.h"
#include "widgets/files/FolderItemGridCell.h"
#include "widgets/files/FolderSection.h"
#include "widgets/files/QuickFilesMenuBarView.h"
#include "widgets/files/QuickFilesPopoverContent.h"
#include "widgets/files/QuickFilesViews.h"
#include "widgets/files/ShareZoneFileIconView.h"
#include "widgets/files/ShareZoneViews.h"
#include "widgets/files/ShareZoneWidgetView.h"

#include <QMimeData>
#include <QStandardPaths>
#include <QTest>

#include <unistd.h>

using namespace tessarine;
using namespace tessarine::widgets::files;
using namespace tessarine::widgets::files::testing;

namespace {

class RawNamesX11Test : public ShareZoneTest {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) << "xdg-utils";
        makeFolder(QStringLiteral("Documents"));
        latin1 = QFile::encodeName(home.path()) + "/Documents/caf\xe9 menu.txt";
        writeBytes(latin1, "bonjour");
        // The handler of text: a script that appends the bytes of its argument to a log, one per line.
        log = home.file(QStringLiteral("opened.log"));
        const QString script = home.file(QStringLiteral("bin/record-open"));
        writeBytes(QFile::encodeName(script), "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + QFile::encodeName(log) + "'\n");
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        writeBytes(QFile::encodeName(home.dataHome() + QStringLiteral("/applications/recorder.desktop")),
                   "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + QFile::encodeName(script)
                       + " %f\nMimeType=text/plain;\n");
        writeBytes(QFile::encodeName(home.configHome() + QStringLiteral("/mimeapps.list")),
                   "[Default Applications]\ntext/plain=recorder.desktop\n");
    }

    // Qt's own removal of the temporary home cannot see a name that is no valid text.
    void TearDown() override { ::unlink(latin1.constData()); }

    static void writeBytes(const QByteArray& path, const QByteArray& content)
    {
        QDir().mkpath(QFileInfo(QFile::decodeName(path)).path());
        FILE* file = std::fopen(path.constData(), "wb");
        ASSERT_TRUE(file) << path.toStdString();
        std::fwrite(content.constData(), 1, size_t(content.size()), file);
        std::fclose(file);
    }
    QList<QByteArray> opened() const
    {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? file.readAll().split('\n') : QList<QByteArray>();
    }
    // Waits, with a generous bound (the opener is a shell script), until the handler has been given
    // the file `count` times, every time by its exact bytes.
    bool openedTimes(int count) const
    {
        return tessarine::testing::waitUntil([&] { return opened().count(latin1) >= count; });
    }

    QByteArray latin1;
    QString log;
    FakeShareTargets targets;
};

TEST_F(RawNamesX11Test, ALatin1NameOpensFromTheFilesPopoverAndDropsOnBothZonesWithItsBytes)
{
    const QUrl url = platform::fileUrlFromNativePath(latin1);
    ASSERT_FALSE(platform::hasTextPath(url));

    // Listed in the Files popover, and opened from it.
    QuickFilesMenuBarView files({quickFiles(), settings(), *defaults}, false);
    // A strip item never takes the keyboard, nor does its window.
    platform::makeDockWindow(&files);
    files.resize(files.minimumSize());
    files.show();
    QTest::mouseClick(files.clickCatcher(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    auto* content = files.anchor()->popover()
                        ? qobject_cast<QuickFilesPopoverContent*>(files.anchor()->popover()->content())
                        : nullptr;
    ASSERT_TRUE(content);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return content->isLoaded(); }));
    FolderItemGridCell* cell = nullptr;
    for (FolderItemGridCell* each : content->section()->cells()) {
        if (platform::nativePathOf(each->item().url) == latin1)
            cell = each;
    }
    ASSERT_TRUE(cell) << "listed";
    EXPECT_TRUE(cell->item().name.startsWith(QStringLiteral("caf\uFFFD"))) << "shown with a replacement mark";
    QTest::mouseClick(cell, Qt::LeftButton);
    EXPECT_TRUE(openedTimes(1)) << "the opener got: " << opened().join('|').toStdString();

    // Dropped on the drop zone as a file manager drags it (a URL list, its bytes percent-encoded).
    {
        DropzoneWidgetView page({dropzone(), dropzoneSettings(), settings(), *defaults});
        page.resize(480, 260);
        page.show();
        std::unique_ptr<QMimeData> drag(urlData({url}));
        ASSERT_EQ(drag->data(QStringLiteral("text/uri-list")).trimmed(), url.toEncoded());
        EXPECT_TRUE(dropOn(page.dropArea(), drag.get()));
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !dropzone().isAdding(); }, 30000));
        // And as a terminal drags a path: its text, the same bytes.
        auto* typed = new QMimeData;
        typed->setData(QStringLiteral("text/plain"), latin1);
        std::unique_ptr<QMimeData> text(typed);
        EXPECT_TRUE(dropOn(page.dropArea(), text.get()));
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !dropzone().isAdding(); }, 30000));
        ASSERT_EQ(dropzone().files().size(), 1) << "the same file, once";
    }
    relaunch();
    ASSERT_EQ(dropzone().files().size(), 1) << "kept across a relaunch";
    EXPECT_EQ(platform::nativePathOf(dropzone().resolvedURL(dropzone().files().first())), latin1);
    {
        DropzoneWidgetView page({dropzone(), dropzoneSettings(), settings(), *defaults});
        page.resize(480, 260);
        page.show();
        ASSERT_EQ(page.tiles().size(), 1);
        QTest::mouseClick(page.tiles().first()->thumbnailButton(), Qt::LeftButton);
        EXPECT_TRUE(openedTimes(2)) << "the opener got: " << opened().join('|').toStdString();
    }

    // Dropped on the share zone: copied into its inbox whole.
    ShareZoneWidgetView share({shareZone(), shareZoneSettings(), settings(), *defaults, targets});
    share.resize(480, 260);
    share.show();
    std::unique_ptr<QMimeData> drag(urlData({url}));
    EXPECT_TRUE(dropOn(share.dropArea(), drag.get()));
    settleDrops();
    ASSERT_EQ(shareZone().files().size(), 1);
    QFile copy(shareZone().shareURL(shareZone().files().first()).toLocalFile());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << copy.fileName().toStdString();
    EXPECT_EQ(copy.readAll(), QByteArray("bonjour"));
    EXPECT_EQ(share.tiles().size(), 1);
}

} // namespace
