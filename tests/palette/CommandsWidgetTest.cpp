/*
 * Checks the palette's menu bar item, its settings page and the previews of files. The widget
 * tests build real views, click them or search their labels, and save a grab of each as a PNG in
 * the build directory. The preview tests first ask by name whether a file gets a thumbnail and in
 * what shape. They then write real files and cache entries into a temporary home and load them,
 * directly through loadPreviewImage and through FileThumbnailView, whose image arrives later and
 * has to be waited for.
 */
#include "palette/FileThumbnail.h"
#include "palette/QuickCommandsWidgetViews.h"

#include "support/QtPrinters.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/work/WorkerPool.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/secrets/SecretStore.h"
#include "settings/WidgetSettingsStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tessarine;
using namespace tessarine::palette;

namespace {

TEST(CommandsWidget, StripItemTogglesAndFollowsTheStripScale)
{
    // The settings store works on these three objects by reference, so they are declared before it
    // and outlive it, and the two views come after the store for the same reason.
    auto defaults = platform::UserDefaults::inMemory();
    platform::NotificationCenter notifications;
    platform::InMemorySecretStore secrets;
    settings::WidgetSettingsStore store(*defaults, notifications, secrets);
    store.setTessarineMenuBarScale(2);
    int toggles = 0;
    QuickCommandsMenuBarView item(store, false, [&] { ++toggles; });
    QuickCommandsMenuBarView preview(store, true, [&] { ++toggles; });
    // The item's size follows the stored scale, 17 x 2 = 34, while the preview stays at 17
    // whatever the scale is.
    EXPECT_EQ(item.symbolPointSize(), 34);
    EXPECT_EQ(preview.symbolPointSize(), 17);
    item.show();
    QTest::mouseClick(&item, Qt::LeftButton);
    QTest::mouseClick(&item, Qt::LeftButton);
    QTest::mouseClick(&preview, Qt::LeftButton); // the preview only shows the item
    // Three clicks were sent but two count. Both views share one counter, so a preview that passed
    // its click on would make it 3.
    EXPECT_EQ(toggles, 2);
    item.grab().save(QStringLiteral(TESSARINE_BUILD_DIR "/commands-strip-item.png"));
}

TEST(CommandsWidget, PageListsWhatThePaletteDoes)
{
    QuickCommandsWidgetView page;
    page.resize(520, 900);
    page.show();
    QStringList texts;
    // The search goes through nested children too, so the test does not depend on how the page
    // lays out its rows.
    for (const QLabel* label : page.findChildren<QLabel*>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains(QStringLiteral("Toggle Prevent Sleep")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Git — stage, push, pull, open")));
    page.grab().save(QStringLiteral(TESSARINE_BUILD_DIR "/commands-page.png"));
}

TEST(FileThumbnails, WhichFilesAndWhatShape)
{
    // None of these paths is created here, so the answers have to come from the name. The
    // upper-case PNG shows that the extension's case does not matter. The zip and the README get
    // no thumbnail but still report the document shape, which is the style for whatever is not a
    // picture.
    const struct {
        const char* path;
        bool shows;
        ThumbnailStyle style;
    } cases[] = {
        {"/x/photo.PNG", true, ThumbnailStyle::imageSquare},
        {"/x/shot.heic", true, ThumbnailStyle::imageSquare},
        {"/x/report.pdf", true, ThumbnailStyle::documentAspectHeight},
        {"/x/notes.md", true, ThumbnailStyle::documentAspectHeight},
        {"/x/sheet.xlsx", true, ThumbnailStyle::documentAspectHeight},
        {"/x/deck.key", true, ThumbnailStyle::documentAspectHeight},
        {"/x/archive.zip", false, ThumbnailStyle::documentAspectHeight},
        {"/x/README", false, ThumbnailStyle::documentAspectHeight},
    };
    for (const auto& c : cases) {
        const QUrl url = QUrl::fromLocalFile(QString::fromLatin1(c.path));
        EXPECT_EQ(canShowFileThumbnail(url), c.shows) << c.path;
        EXPECT_EQ(thumbnailStyle(url), c.style) << c.path;
    }
    // The name ends in a picture extension, yet the URL is not a local file, so it gets no
    // thumbnail.
    EXPECT_FALSE(canShowFileThumbnail(QUrl(QStringLiteral("https://example.org/a.png"))));
}

// Gives each test its own home, so that pictures, documents and the thumbnail cache start empty.
// writeCached plants an entry there, and its time and URI can be made to disagree with the file.
class ThumbnailLoadTest : public ::testing::Test {
protected:
    // The desktop's cache entry for a file, with the stamps a thumbnailer writes.
    void writeCached(const QString& path, const QColor& color, qint64 mtime, const QString& uri = {})
    {
        // The entry's file name is the hash of this URI even when another one is passed in. A
        // lookup for the path therefore still finds the entry, and the text inside is what has to
        // give it away as belonging to another file.
        const QByteArray fileUri = QUrl::fromLocalFile(path).toEncoded();
        const QString folder = home.cacheHome() + QStringLiteral("/thumbnails/large");
        QDir().mkpath(folder);
        QImage image(256, 256, QImage::Format_ARGB32);
        image.fill(color);
        image.setText(QStringLiteral("Thumb::URI"), uri.isEmpty() ? QString::fromUtf8(fileUri) : uri);
        image.setText(QStringLiteral("Thumb::MTime"), QString::number(mtime));
        image.save(folder + u'/'
                   + QString::fromLatin1(QCryptographicHash::hash(fileUri, QCryptographicHash::Md5).toHex())
                   + QStringLiteral(".png"));
    }

    tessarine::testing::TempHome home;
};

TEST_F(ThumbnailLoadTest, CachedStalePngPdfAndZip)
{
    const QString png = home.file(QStringLiteral("Pictures/red.png"));
    QDir().mkpath(QFileInfo(png).path());
    QImage red(600, 300, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(png));
    // Whole seconds, the unit in which the cache entry's text holds the time.
    const qint64 mtime = QFileInfo(png).lastModified().toSecsSinceEpoch();

    // No cache: the picture itself.
    auto image = loadPreviewImage(png, 256);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->pixelColor(10, 10), QColor(Qt::red));

    // A cache entry that describes the file wins; a stale one (another time, another file) does not.
    writeCached(png, Qt::blue, mtime);
    // The file is red and the entry blue, so the colour of one pixel tells which of the two was
    // loaded.
    EXPECT_EQ(loadPreviewImage(png, 256)->pixelColor(10, 10), QColor(Qt::blue));
    // Each call overwrites the same cache file, so one entry exists at a time. Here the URI is
    // right and the time is a minute off; the next call has the right time and a wrong URI. Either
    // mismatch alone must bring back the red picture.
    writeCached(png, Qt::green, mtime - 60);
    EXPECT_EQ(loadPreviewImage(png, 256)->pixelColor(10, 10), QColor(Qt::red));
    writeCached(png, Qt::green, mtime, QStringLiteral("file:///somewhere/else.png"));
    EXPECT_EQ(loadPreviewImage(png, 256)->pixelColor(10, 10), QColor(Qt::red));

    const QString pdf = home.file(QStringLiteral("Documents/page.pdf"));
    QDir().mkpath(QFileInfo(pdf).path());
    {
        // The block ends the painter and then the writer, which completes the PDF on disk before
        // it is loaded.
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        painter.fillRect(QRect(0, 0, writer.width(), writer.height()), Qt::black);
    }
    const auto page = loadPreviewImage(pdf, 256);
    ASSERT_TRUE(page.has_value());
    EXPECT_LT(page->width(), page->height()); // a portrait page
    // The limit of 256 applies to the longer side: a portrait A4 page comes out 256 high and about
    // 181 wide.
    EXPECT_EQ(page->height(), 256);

    const QString zip = home.file(QStringLiteral("Documents/a.zip"));
    QFile file(zip);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("PK\x03\x04 not much of an archive");
    file.close();
    EXPECT_FALSE(loadPreviewImage(zip, 256).has_value());

    FileThumbnailView view(QUrl::fromLocalFile(pdf), {}, 34, ThumbnailStyle::documentAspectHeight);
    // The size is already right before the image has loaded: 34 x 0.707 is about 24. The same
    // check after loading shows that a row does not change its size when the preview arrives.
    EXPECT_EQ(view.sizeHint(), QSize(24, 34));
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return view.hasThumbnail(); }));
    EXPECT_EQ(view.sizeHint(), QSize(24, 34)); // A4 is 0.707 wide
}

// FIFOs named like documents and pictures, as many as the program has workers and more: a row's
// preview never opens one as the file it is named (a FIFO's open waits for a writer for good), so every
// worker stays free and the previews of real files after them still arrive.
TEST_F(ThumbnailLoadTest, FifosNamedLikeDocumentsHoldNoWorker)
{
    const QString documents = home.file(QStringLiteral("Documents"));
    QDir().mkpath(documents);
    QStringList fifos;
    // The three extensions take turns, so each of them gets as many FIFOs as the pool has threads.
    // With 4 threads that is 12 FIFOs, 4 of each kind, and a single kind that blocked would be
    // enough to hold the whole pool.
    for (int i = 0; i < 3 * platform::workerPool().maxThreadCount(); ++i) {
        const char* extension = i % 3 == 0 ? "pdf" : i % 3 == 1 ? "png" : "docx";
        fifos << documents + QStringLiteral("/Report %1.%2").arg(i).arg(QLatin1String(extension));
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifos.last()).constData(), 0600), 0);
    }
    // Declared after the list it refers to and before the views, so on leaving the test the views
    // go first, then this runs, and the list is still there.
    const auto releaseBlockedReaders = qScopeGuard([&fifos] {
        // A reader a fault left waiting in open() goes on once a writer comes, so a failure ends the
        // test instead of hanging its program at exit.
        for (const QString& fifo : std::as_const(fifos)) {
            // With O_NONBLOCK, opening a FIFO for writing fails at once when nobody is reading, so
            // the guard itself cannot hang. When a reader is waiting, the open succeeds and lets
            // it go on, and closing the descriptor then gives it end of file.
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
    });
    std::vector<std::unique_ptr<FileThumbnailView>> views;
    // These views are made before those of the real files, so whatever work they start is ahead in
    // the queue.
    for (const QString& fifo : std::as_const(fifos)) {
        views.push_back(std::make_unique<FileThumbnailView>(QUrl::fromLocalFile(fifo), QIcon(), 34,
                                                            thumbnailStyle(QUrl::fromLocalFile(fifo))));
    }
    const QString pdf = documents + QStringLiteral("/page.pdf");
    {
        QPdfWriter writer(pdf);
        QPainter painter(&writer);
        painter.fillRect(QRect(0, 0, writer.width(), writer.height()), Qt::black);
    }
    const QString png = documents + QStringLiteral("/red.png");
    QImage red(300, 200, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(png));
    FileThumbnailView page(QUrl::fromLocalFile(pdf), {}, 34, ThumbnailStyle::documentAspectHeight);
    FileThumbnailView picture(QUrl::fromLocalFile(png), {}, 34, ThumbnailStyle::imageSquare);
    // Neither preview can arrive without a worker to load it, so a held pool shows up here as a
    // timeout.
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return page.hasThumbnail() && picture.hasThumbnail(); }, 60000))
        << "the previews of real files never came: the workers are held";
    EXPECT_TRUE(platform::workerPool().waitForDone(60000)) << "a worker is still held";
    // Checked once the pool is idle, when no late result can still change the answer.
    for (const auto& view : views)
        EXPECT_FALSE(view->hasThumbnail());
    // The loader is also called directly on the test's own thread, where opening a FIFO as a file
    // would stop the test itself.
    for (const QString& fifo : std::as_const(fifos))
        EXPECT_FALSE(loadPreviewImage(fifo, 256)) << fifo.toStdString();
}

} // namespace
