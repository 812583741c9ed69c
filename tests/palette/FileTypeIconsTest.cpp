// The file rows' type icons: the theme's pictures, found and decoded by the picture kit on a worker,
// asked for once per type ahead of the key presses, the generic document's standing in until then.
#include "palette/FileThumbnail.h"
#include "palette/FileTypeIcons.h"

#include "platform/work/WorkerPool.h"
#include "strip/PictureCache.h"

#include "support/QtPrinters.h"
#include "support/ShownPixels.h"
#include "support/WaitUntil.h"

#include <QIconEngine>
#include <QImage>
#include <QMimeType>
#include <QPainter>
#include <QSignalSpy>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace tessarine;
using namespace tessarine::palette;

namespace {

// The side a palette row draws its icon at; the thumbnail's stand-in sides follow from it.
constexpr int kRowIconSide = 34;

QList<int> paletteIconSides()
{
    QList<int> sides{kRowIconSide};
    sides += fileThumbnailFallbackSides(kRowIconSide);
    return sides;
}

// A theme icon that counts every time it is asked for a picture.
class CountingIconEngine : public QIconEngine {
public:
    CountingIconEngine(QColor color, int* renders) : m_color(color), m_renders(renders) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        ++*m_renders;
        painter->fillRect(rect, m_color);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        ++*m_renders;
        QPixmap pixmap(size);
        pixmap.fill(m_color);
        return pixmap;
    }
    QIconEngine* clone() const override { return new CountingIconEngine(m_color, m_renders); }

private:
    QColor m_color;
    int* m_renders;
};

struct CountingTheme {
    int lookups = 0;
    int renders = 0;
    QStringList types;
    QList<int> pixelSizes;
    FileTypeIcons::ThemeIconSource source()
    {
        return [this](const QMimeType& type, int pixelSize) {
            ++lookups;
            types.append(type.name());
            pixelSizes.append(pixelSize);
            return QIcon(new CountingIconEngine(QColor(0x20, 0x60, 0xc0), &renders));
        };
    }
};

QImage paintedIcon(const QIcon& icon, int side, qreal ratio)
{
    QImage image(QSize(side + 6, side + 6) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, QRect(3, 3, side, side));
    painter.end();
    return image;
}

bool prepareAndWait(FileTypeIcons& icons, const QStringList& extensions, const QList<int>& sides, qreal ratio)
{
    icons.prepare(extensions, sides, ratio);
    return tessarine::testing::waitUntil([&icons] { return !icons.isPreparing(); });
}

} // namespace

TEST(FileTypeIcons, AsksForEachTypeOnceAtTheLargestSideShown)
{
    CountingTheme theme;
    FileTypeIcons icons(theme.source());
    // "jpg" and "jpeg" are one type; a type is looked up once, however many files show it.
    const QStringList extensions{"jpg", "jpeg", "pdf", "txt", "JPG"};
    QSignalSpy done(&icons, &FileTypeIcons::preparedAll);
    ASSERT_TRUE(prepareAndWait(icons, extensions, paletteIconSides(), 1.0));
    EXPECT_EQ(done.count(), 1);
    for (int row = 0; row < 20; ++row)
        icons.iconForExtension(extensions[row % 4]);
    EXPECT_EQ(icons.iconForExtension("jpg").cacheKey(), icons.iconForExtension("jpeg").cacheKey());
    // The folder, image/jpeg (also "JPG"), application/pdf and text/plain, each at the row's side: the
    // thumbnail's stand-in sides are smaller and scaled from it.
    const int types = 4;
    EXPECT_EQ(theme.lookups, types);
    EXPECT_TRUE(theme.types.contains(QStringLiteral("inode/directory")));
    EXPECT_EQ(theme.pixelSizes, QList<int>(types, kRowIconSide));

    // The index reports again (a rescan, a progress batch): nothing is asked twice.
    ASSERT_TRUE(prepareAndWait(icons, extensions, paletteIconSides(), 1.0));
    EXPECT_EQ(theme.lookups, types);

    // A screen with twice the pixels needs pictures of its own, once more per type.
    ASSERT_TRUE(prepareAndWait(icons, extensions, paletteIconSides(), 2.0));
    EXPECT_EQ(theme.lookups, 2 * types);
    EXPECT_EQ(theme.pixelSizes.mid(types), QList<int>(types, 2 * kRowIconSide));
    EXPECT_EQ(icons.typePixelSize(), 2 * kRowIconSide);
    // Nothing was drawn ahead on this thread.
    EXPECT_EQ(theme.renders, 0);
}

TEST(FileTypeIcons, ThumbnailStandInDrawsTheTypesIcon)
{
    CountingTheme theme;
    FileTypeIcons icons(theme.source());
    ASSERT_TRUE(prepareAndWait(icons, {"pdf", "png"}, paletteIconSides(), 1.0));
    // A document (narrow frame) and a picture (square frame) that have no picture of their own.
    for (const QString& name : {QStringLiteral("/nonexistent/report.pdf"), QStringLiteral("/nonexistent/photo.png")}) {
        const QString extension = name.section(u'.', -1);
        FileThumbnailView view(QUrl::fromLocalFile(name), icons.iconForExtension(extension), kRowIconSide,
                               thumbnailStyle(QUrl::fromLocalFile(name)));
        const QImage image = view.grab().toImage();
        EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(0x20, 0x60, 0xc0))
            << name.toStdString();
    }
    // The views looked for pictures on a worker; those loads end before the test does.
    EXPECT_TRUE(platform::workerPool().waitForDone(5000));
}

TEST(FileTypeIcons, ApplicationIconsAreLookedUpInIdleTime)
{
    int lookups = 0;
    int renders = 0;
    FileTypeIcons icons({}, [&](const QString& name) {
        ++lookups;
        return name.isEmpty() ? QIcon() : QIcon(new CountingIconEngine(QColor(0xc0, 0x40, 0x20), &renders));
    });
    // Ten thousand entries share a handful of names.
    QStringList names;
    for (int i = 0; i < 10000; ++i)
        names.append(QStringList{"editor", "terminal", "browser", "/opt/app/icon.png"}[i % 4]);
    icons.prepareNamed(names);
    // Nothing is asked of the theme in the call: a key press may come before the idle turns.
    EXPECT_EQ(lookups, 0);
    ASSERT_TRUE(tessarine::testing::waitUntil([&icons] { return !icons.isPreparing(); }));
    EXPECT_EQ(lookups, 4);
    // None is drawn ahead in an idle turn: another program's icon, by path or by theme name, is the
    // picture kit's to find and decode on a worker, and drawn from the picture it keeps.
    EXPECT_EQ(renders, 0);
    const QImage image = paintedIcon(icons.iconNamed(QStringLiteral("terminal")), kRowIconSide, 1.0);
    EXPECT_EQ(image.pixelColor(3 + kRowIconSide / 2, 3 + kRowIconSide / 2), QColor(0xc0, 0x40, 0x20));
    icons.prepareNamed(names);
    ASSERT_TRUE(tessarine::testing::waitUntil([&icons] { return !icons.isPreparing(); }));
    EXPECT_EQ(lookups, 4) << "a name was looked up again";
}

TEST(FileTypeIcons, AnIconNamedByPathIsOnlyARegularFilesPicture)
{
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("app.png"));
    QImage red(48, 48, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(picture));
    const QString fifo = folder.filePath(QStringLiteral("icon-fifo.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const auto source = FileTypeIcons::namedIconSource();
    const auto centre = [](const QIcon& icon) {
        return paintedIcon(icon, kRowIconSide, 1.0).pixelColor(3 + kRowIconSide / 2, 3 + kRowIconSide / 2);
    };
    const QColor fallback = centre(source(QString()));
    // Decoded on a worker by the picture kit: the program icon stands in until it is in.
    const QIcon icon = source(picture);
    EXPECT_EQ(centre(icon), fallback);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return centre(icon) == QColor(Qt::red); }, 30000));
    // A FIFO would block the reading thread for good, a missing file draws nothing, a folder is no
    // picture: each keeps the program icon.
    for (const QString& path : {fifo, folder.filePath(QStringLiteral("missing.png")), folder.path()}) {
        const QIcon named = source(path);
        centre(named);
        ASSERT_TRUE(
            tessarine::testing::waitUntil([] { return !tessarine::strip::PictureCache::shared().isBusy(); }, 30000));
        EXPECT_EQ(centre(named), fallback) << path.toStdString();
    }
}

// The real themes desktops set: the prepared icon is the theme's icon, pixel for pixel.
class FileTypeIconsTheme : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        m_theme = QIcon::themeName();
        m_fallback = QIcon::fallbackThemeName();
        m_paths = QIcon::themeSearchPaths();
        // Where the desktop's themes live; the offscreen platform knows none.
        QIcon::setThemeSearchPaths(m_paths + QStringList{QStringLiteral("/usr/share/icons")});
        QIcon::setThemeName(QString::fromLatin1(GetParam()));
        QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
    }
    void TearDown() override
    {
        QIcon::setThemeSearchPaths(m_paths);
        QIcon::setFallbackThemeName(m_fallback);
        QIcon::setThemeName(m_theme);
    }

private:
    QStringList m_paths;
    QString m_theme;
    QString m_fallback;
};

using tessarine::testing::showsSomething;

TEST_P(FileTypeIconsTheme, TypesShowTheThemesPicturesOnceAWorkerDecodedThem)
{
    const QStringList extensions{"pdf", "png", "txt", "zip", "docx", "md", "unknownext"};
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        FileTypeIcons icons;
        ASSERT_TRUE(prepareAndWait(icons, extensions, paletteIconSides(), ratio));
        ASSERT_TRUE(
            tessarine::testing::waitUntil([] { return !tessarine::strip::PictureCache::shared().isBusy(); }, 30000));
        QList<QImage> pictures;
        for (const QString& extension : extensions) {
            for (const int side : paletteIconSides()) {
                const QImage picture = paintedIcon(icons.iconForExtension(extension), side, ratio);
                EXPECT_TRUE(showsSomething(picture)) << extension.toStdString() << " at " << side;
                if (side == kRowIconSide)
                    pictures.append(picture);
            }
        }
        const QImage folder = paintedIcon(icons.folderIcon(), kRowIconSide, ratio);
        EXPECT_TRUE(showsSomething(folder));
        // The types' own pictures, not one stand-in for all.
        EXPECT_NE(pictures.at(0), pictures.at(1)) << "a PDF looks like a PNG";
        EXPECT_NE(pictures.at(0), folder) << "a PDF looks like a folder";

        // Applications' icon names, as desktop entries give them, and ones the theme lacks.
        const QStringList names{"utilities-terminal", "accessories-text-editor", "system-file-manager",
                                "no-such-icon-anywhere", ""};
        icons.prepareNamed(names);
        ASSERT_TRUE(tessarine::testing::waitUntil([&icons] { return !icons.isPreparing(); }));
        for (const QString& name : names)
            paintedIcon(icons.iconNamed(name), kRowIconSide, ratio);
        ASSERT_TRUE(
            tessarine::testing::waitUntil([] { return !tessarine::strip::PictureCache::shared().isBusy(); }, 30000));
        // Found in the desktop's theme and decoded: no longer the generic icon that stood in.
        EXPECT_NE(paintedIcon(icons.iconNamed(QStringLiteral("utilities-terminal")), kRowIconSide, ratio),
                  paintedIcon(icons.iconNamed(QStringLiteral("no-such-icon-anywhere")), kRowIconSide, ratio));
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, FileTypeIconsTheme, ::testing::Values("breeze", "Adwaita"));
