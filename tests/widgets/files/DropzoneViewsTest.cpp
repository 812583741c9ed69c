// Offscreen drop zone views: tiles, the page's drop area, the popover and its menu, and the strip item
// with its two popovers, chrome and preview mode, all fed synthetic drops.
#include "FilesFixture.h"

#include "widgets/files/DropzoneSettingsPage.h"
#include "widgets/files/DropzoneViews.h"
#include "widgets/files/FileIconView.h"
#include "widgets/files/DropzoneWidgetView.h"
#include "widgets/files/DropzonePopoverContent.h"
#include "widgets/files/DropzoneBarFileIcon.h"
#include "widgets/files/DropzoneMenuBarView.h"

#include "strip/PopoverAnchor.h"
#include "support/WaitUntil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace tessarine::widgets::files;
using namespace tessarine::widgets::files::testing;

namespace {

// Drives the drop zone's widgets offscreen over the fixture's shelf and settings. Tests change the
// shelf or a setting, or send synthetic clicks and drops, and then look at the widgets and the
// shelf. Previews, background drops and the popover's tiles finish over later event loop turns, so
// those checks wait first.
class DropzoneViewsTest : public FilesTest {
protected:
    DropzoneViewServices services() { return {dropzone(), dropzoneSettings(), settings(), *defaults}; }
    // File names in shelf order, newest first, to compare with the order of tiles.
    QStringList names()
    {
        QStringList out;
        for (const DroppedFile& file : dropzone().files())
            out << QFileInfo(file.path).fileName();
        return out;
    }
    // Collects which files were opened and which were revealed, so that a click can be checked by
    // what it asked the desktop to do.
    OpeningRecorder recorder;
};

TEST(DroppedText, OnlyAbsolutePathsAndFileUrlsAreFiles)
{
    struct Case {
        QString text;
        std::optional<QString> path;
    };
    // Text that starts with a slash is a path, taken literally, so its # ? and %20 stay. A file
    // URL is decoded, so there %20 becomes a space. Relative names and loose words give nothing,
    // which keeps ordinary dragged text from becoming a file.
    const Case cases[] = {
        {QStringLiteral("/tmp/a#b?c%20d e"), QStringLiteral("/tmp/a#b?c%20d e")},
        {QStringLiteral("file:///tmp/x%20y"), QStringLiteral("/tmp/x y")},
        {QStringLiteral("https://example.org/a"), std::nullopt},
        {QStringLiteral("notes.txt"), std::nullopt},
        {QStringLiteral("hello world"), std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QUrl> url = fileURLFromDroppedText(c.text);
        // Both sides are optionals, so a case that should give no file and a case that should give
        // a path go through the same comparison.
        EXPECT_EQ(url ? std::optional<QString>(url->toLocalFile()) : std::nullopt, c.path) << c.text.toStdString();
    }
}

// Two rows of tiles show whole, without a scroll bar; with more rows the bar shows beside the third
// column, never over its remove badges.
TEST_F(DropzoneViewsTest, TwoRowsShowWholeAndTheScrollBarNeverCoversABadge)
{
    for (int rows : {2, 4}) {
        SCOPED_TRACE(rows);
        // The shelf lives on across the two rounds, so the first round's files must go or the
        // second would have too many rows.
        dropzone().clearFiles();
        // Three tiles to a row: 6 files for two rows, 12 for four.
        for (int i = 0; i < rows * 3; ++i)
            dropzone().addFile(QUrl::fromLocalFile(makeFile(QStringLiteral("file %1.txt").arg(i))));
        DropzonePopoverContent content(services(), [] {});
        content.resize(240, 300);
        content.show();
        // Tiles are made over several turns. Without the wait the loop below would check just
        // those made first, and the scroll bar might not be needed yet.
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return content.tilesComplete(); }));
        QCoreApplication::processEvents();
        auto* scroll = content.findChild<QScrollArea*>(QStringLiteral("filesScroll"));
        ASSERT_TRUE(scroll);
        EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), rows > 2);
        for (FileIconView* tile : content.tiles()) {
            QAbstractButton* badge = tile->removeBadge();
            // Positions are taken in the viewport's coordinates, which end where the scroll bar
            // begins. Rows further down lie below the visible part, but only the right edge is
            // compared, so they can be checked without scrolling.
            const QRect inViewport(badge->mapTo(scroll->viewport(), QPoint(0, 0)), badge->size());
            // QRect::right() is the last pixel inside the rectangle, so in a viewport 200 wide it
            // may be 199 at most.
            EXPECT_LE(inViewport.right(), scroll->viewport()->width() - 1) << tile->objectName().toStdString();
        }
        saveScreenshot(&content, QStringLiteral("dropzone-popover-%1-rows").arg(rows));
    }
}

// A name of 255 bytes (the longest a file system takes) keeps its first letter and its end in a tile:
// every line of it fits the tile.
TEST_F(DropzoneViewsTest, ALongestNameKeepsItsFirstLetterAndEnd)
{
    // 1 + 250 + 4 characters, all ASCII, so the 255 characters are also 255 bytes.
    const QString name = QStringLiteral("Q") + QString(250, QLatin1Char('x')) + QStringLiteral(".txt");
    ASSERT_EQ(name.toUtf8().size(), 255);
    dropzone().addFile(QUrl::fromLocalFile(makeFile(name)));
    FileIconView tile(
        services(), dropzone().files().first(), [] {}, [] {});
    const QString shown = tile.nameText();
    EXPECT_TRUE(shown.startsWith(QLatin1Char('Q'))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral(".txt"))) << shown.toStdString();
    // Measured with the label's own font, as the tile chose its line breaks and its shortening for
    // that font.
    const QFontMetrics metrics(tile.findChild<QLabel*>(QStringLiteral("fileName"))->font());
    // The shown name carries its own line breaks, so each line is measured alone against the 64
    // pixels it may take.
    for (const QString& line : shown.split(QLatin1Char('\n')))
        EXPECT_LE(metrics.horizontalAdvance(line), 64) << line.toStdString();
}

TEST_F(DropzoneViewsTest, ThePageViewTakesFileDropsOnly)
{
    DropzoneWidgetView page(services());
    page.resize(480, 260);
    page.show();
    EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("dropText"))->text(), QStringLiteral("Drop files here"));
    saveScreenshot(&page, QStringLiteral("dropzone-page-empty"), 1.0);

    const QString a = makeFile(QStringLiteral("a.txt"));
    const QString b = makeFile(QStringLiteral("b #2.txt"));
    const QString c = makeFile(QStringLiteral("c.txt"));
    // The test owns the drag data, so it must stay alive until dropOn has returned. The result
    // says whether the area accepted the drop.
    std::unique_ptr<QMimeData> three(urlData({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b), QUrl::fromLocalFile(c)}));
    EXPECT_TRUE(dropOn(page.dropArea(), three.get()));
    // Looked at on a worker.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !dropzone().isAdding(); }, 30000));
    EXPECT_EQ(names(), (QStringList{QStringLiteral("c.txt"), QStringLiteral("b #2.txt"), QStringLiteral("a.txt")}))
        << "the last added is first";
    EXPECT_EQ(page.tiles().size(), 3);

    std::unique_ptr<QMimeData> web(urlData({QUrl(QStringLiteral("https://example.org/"))}));
    // Refused outright, so neither this nor the plain text below starts a background add.
    EXPECT_FALSE(dropOn(page.dropArea(), web.get()));
    std::unique_ptr<QMimeData> plain(textData(QStringLiteral("just words")));
    EXPECT_FALSE(dropOn(page.dropArea(), plain.get()));
    std::unique_ptr<QMimeData> path(textData(b));
    EXPECT_TRUE(dropOn(page.dropArea(), path.get())) << "a path's text is that path, '#' and all";
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !dropzone().isAdding(); }, 30000));
    // The dropped path was already on the shelf, so it moves to the front and the count stays at
    // three.
    EXPECT_EQ(names().first(), QStringLiteral("b #2.txt"));
    EXPECT_EQ(dropzone().files().size(), 3);
    saveScreenshot(&page, QStringLiteral("dropzone-page"), 1.0);

    // A page tile whose file was deleted goes away when clicked.
    QFile::remove(a);
    // The tile is found by path, as the last drop changed the order.
    FileIconView* gone = nullptr;
    for (FileIconView* tile : page.tiles()) {
        if (tile->file().path == a)
            gone = tile;
    }
    ASSERT_TRUE(gone);
    // The page checks that the file still exists: a missing one is removed from the shelf and
    // nothing is opened. The popover behaves differently, as its own test shows.
    QTest::mouseClick(gone->thumbnailButton(), Qt::LeftButton);
    EXPECT_EQ(dropzone().files().size(), 2);
    EXPECT_TRUE(recorder.opened.isEmpty());
    // The tiles are fetched again, because the removal changed the page's list.
    QTest::mouseClick(page.tiles().first()->thumbnailButton(), Qt::LeftButton);
    EXPECT_EQ(recorder.opened.value(0).toLocalFile(), dropzone().files().first().path);
}

TEST_F(DropzoneViewsTest, PopoverListsFilesWithTheirMenuAndClearsAll)
{
    const QString gone = makeFile(QStringLiteral("gone.txt"));
    // A real picture is used so that a preview can be made from its content.
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    picture.save(home.file(QStringLiteral("green.png")));
    dropzone().addFile(QUrl::fromLocalFile(gone));
    dropzone().addFile(QUrl::fromLocalFile(home.path() + QStringLiteral("/green.png")));
    // Deleted after adding, since the shelf does not take missing files. The entry stays, and
    // being the older one it has the last tile.
    QFile::remove(gone);

    int dismissed = 0;
    DropzonePopoverContent content(services(), [&] { ++dismissed; });
    content.resize(240, 300);
    content.show();
    QList<FileIconView*> tiles = content.tiles();
    ASSERT_EQ(tiles.size(), 2);
    // The preview is loaded after the tile is shown, so the screenshot has to wait for it.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return tiles.first()->images()->preview.has_value(); }));
    saveScreenshot(&content, QStringLiteral("dropzone-popover"));

    // The popover hands a missing file to the desktop instead of dropping it.
    QTest::mouseClick(tiles.last()->thumbnailButton(), Qt::LeftButton);
    EXPECT_EQ(recorder.opened.value(0).toLocalFile(), gone);
    EXPECT_EQ(dropzone().files().size(), 2);

    // The menu is declared after the content widget, so it is deleted first and the content widget
    // never has to delete it as a child.
    std::unique_ptr<QMenu> menu(content.makeContextMenu(dropzone().files().first(), &content));
    QStringList entries;
    // A separator is an action too, so it takes index 2 and Remove is at 3.
    for (QAction* action : menu->actions())
        entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Open"), QStringLiteral("Reveal in Files"), QStringLiteral("-"),
                                    QStringLiteral("Remove")}));
    menu->actions().at(1)->trigger();
    EXPECT_EQ(recorder.revealed, QStringList{dropzone().files().first().path});
    // Removes the picture, which was first; the entry of the deleted file is the one left.
    menu->actions().at(3)->trigger();
    EXPECT_EQ(dropzone().files().size(), 1);

    content.findChild<QPushButton*>(QStringLiteral("clearAllButton"))->click();
    EXPECT_TRUE(dropzone().files().isEmpty());
    // Counted since the popover was built, so opening, revealing and removing did not close it;
    // clearing did.
    EXPECT_EQ(dismissed, 1);
    ASSERT_TRUE(content.findChild<QLabel*>(QStringLiteral("emptyText")));
    EXPECT_TRUE(counting.balanced());
}

// A zone of many files opens with the rows that show, the rest made over the next turns, and a drop or
// a removal touches only its own tile: every other file keeps the very tile it had.
TEST_F(DropzoneViewsTest, ThePopoverMakesItsTilesOverTurnsAndKeepsThoseOfUnchangedFiles)
{
    constexpr int kFiles = 40;
    for (int i = 0; i < kFiles; ++i)
        dropzone().addFile(QUrl::fromLocalFile(makeFile(QStringLiteral("file %1.txt").arg(i))));
    DropzonePopoverContent content(services(), [] {});
    content.resize(240, 300);
    content.show();
    EXPECT_LT(content.tiles().size(), kFiles) << "every tile was made at once";
    // One full row is three tiles, enough that the popover does not open empty.
    EXPECT_GE(content.tiles().size(), 3) << "the first row shows at once";
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return content.tilesComplete(); }));
    // Maps each path to its tile. QPointer turns null when a tile is deleted, so a new tile that
    // happens to get the same address cannot pass for the old one.
    const auto byPath = [&] {
        QHash<QString, QPointer<FileIconView>> tiles;
        for (FileIconView* tile : content.tiles())
            tiles.insert(tile->file().path, tile);
        return tiles;
    };
    // The hash has no order, so the tiles' order is taken separately.
    const auto inOrder = [&] {
        QStringList paths;
        for (FileIconView* tile : content.tiles())
            paths << tile->file().path;
        return paths;
    };
    const auto before = byPath();
    ASSERT_EQ(before.size(), kFiles);

    const QString added = makeFile(QStringLiteral("added.txt"));
    dropzone().addFile(QUrl::fromLocalFile(added));
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return content.tilesComplete(); }));
    auto after = byPath();
    ASSERT_EQ(after.size(), kFiles + 1);
    // The same widget is required, not an equal one: a rebuilt tile would have to load its picture
    // again.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(after.value(it.key()), it.value()) << "a new tile for " << it.key().toStdString();
    ASSERT_TRUE(after.value(added));

    // A copy, so its path can still be read after the entry is gone. Index 0 is added.txt and 1 is
    // "file 39", so 10 is "file 30", well inside the list.
    const DroppedFile removed = dropzone().files().at(10);
    dropzone().removeFile(removed);
    // No waiting here: a removal takes its tile away at once.
    after = byPath();
    EXPECT_FALSE(after.contains(removed.path));
    EXPECT_EQ(after.size(), kFiles);
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        // The added file has no tile in the earlier map, so it has nothing to be compared with.
        if (it.key() != added) {
            EXPECT_EQ(it.value(), before.value(it.key())) << "a new tile for " << it.key().toStdString();
        }
    }
    QStringList expected;
    for (const DroppedFile& file : dropzone().files())
        expected << file.path;
    EXPECT_EQ(inOrder(), expected) << "the tiles follow the files' order";
    saveScreenshot(&content, QStringLiteral("dropzone-popover-many"));
}

TEST_F(DropzoneViewsTest, RemoveBadgeFollowsTheScale)
{
    dropzone().addFile(QUrl::fromLocalFile(makeFile(QStringLiteral("a.txt"))));
    FileIconView small(
        services(), dropzone().files().first(), [] {}, [] {});
    EXPECT_EQ(small.removeBadge()->width(), 17);
    defaults->setDouble(QStringLiteral("tessarine.menuBarScale"), 2);
    // A second tile is built after the scale changed, so the test shows the scale being used at
    // construction and says nothing of tiles that already exist.
    FileIconView large(
        services(), dropzone().files().first(), [] {}, [] {});
    EXPECT_EQ(large.removeBadge()->width(), 34);
    QTest::mouseClick(large.removeBadge(), Qt::LeftButton);
}

TEST_F(DropzoneViewsTest, StripItemShowsNewestFilesAndKeepsOnePopoverOpen)
{
    for (int i = 0; i < 5; ++i)
        dropzone().addFile(QUrl::fromLocalFile(makeFile(QStringLiteral("f%1.txt").arg(i))));
    // The second argument is the preview mode; false gives the working item that takes drops and
    // loads pictures.
    DropzoneMenuBarView item(services(), false);
    item.resize(item.sizeHint());
    item.show();
    ASSERT_EQ(item.fileIcons().size(), 3) << "three by default";
    EXPECT_EQ(QFileInfo(item.fileIcons().first()->file().path).fileName(), QStringLiteral("f4.txt"));
    EXPECT_TRUE(item.fileIcons().first()->showsFilePicture());
    saveScreenshot(&item, QStringLiteral("dropzone-strip-scale1"), 1.0, QColor(40, 40, 44));

    // A new file comes first and pushes the oldest shown off: the two still shown keep their icons
    // (and their pictures), moved one place on.
    const QList<DropzoneBarFileIcon*> before = item.fileIcons();
    dropzone().addFile(QUrl::fromLocalFile(makeFile(QStringLiteral("f-new.txt"))));
    ASSERT_EQ(item.fileIcons().size(), 3);
    EXPECT_EQ(QFileInfo(item.fileIcons().first()->file().path).fileName(), QStringLiteral("f-new.txt"));
    // Pointers are compared, so this holds only if the very same icon widgets were kept, now at
    // places 1 and 2.
    EXPECT_EQ(item.fileIcons().mid(1), before.mid(0, 2));
    // Qt lays widgets out later, on an event. Activating the layout places the icons now, so their
    // x values can be compared.
    item.layout()->activate();
    EXPECT_LT(item.fileIcons().at(0)->x(), item.fileIcons().at(1)->x());
    dropzone().removeFile(item.fileIcons().first()->file());
    ASSERT_EQ(item.fileIcons().size(), 3) << "the one it had pushed off comes back";
    // The icons for f4 and f3 are still the first widgets. The returning f2 is not compared, since
    // its icon had been taken away.
    EXPECT_EQ(item.fileIcons().mid(0, 2), before.mid(0, 2)) << "and the others stay";

    defaults->setBool(DropzoneSettingsStore::collapseKey, true);
    EXPECT_TRUE(item.fileIcons().isEmpty()) << "collapse follows at once";
    defaults->setBool(DropzoneSettingsStore::collapseKey, false);
    // Collapse has just been switched off, so the empty list after the next drop is due to the
    // negative maximum alone.
    defaults->setInteger(DropzoneSettingsStore::maxItemsKey, -1);
    dropzone().addFile(QUrl::fromLocalFile(makeFile(QStringLiteral("f5.txt"))));
    EXPECT_TRUE(item.fileIcons().isEmpty()) << "a negative maximum shows no files";
    defaults->setInteger(DropzoneSettingsStore::maxItemsKey, 3);

    item.leftClick();
    EXPECT_TRUE(item.showPopover());
    ASSERT_TRUE(item.leftAnchor()->popover());
    EXPECT_EQ(item.leftAnchor()->popover()->contentSize(), QSize(240, 300));
    saveScreenshot(item.leftAnchor()->popover(), QStringLiteral("dropzone-strip-popover"));
    // Opening one popover closes the other, and both the flag and the anchor must agree on it.
    item.rightClick();
    EXPECT_FALSE(item.showPopover());
    EXPECT_TRUE(item.showRightClickPopover());
    EXPECT_FALSE(item.leftAnchor()->popover());
    ASSERT_TRUE(item.rightAnchor()->popover());
    item.leftClick();
    EXPECT_TRUE(item.showPopover());
    EXPECT_FALSE(item.showRightClickPopover());
    EXPECT_FALSE(item.rightAnchor()->popover());
    // A second left click on an open popover closes it.
    item.leftClick();
    EXPECT_FALSE(item.showPopover());
    EXPECT_FALSE(item.leftAnchor()->popover());

    // Files dropped on the item join the shelf.
    const QString dropped = makeFile(QStringLiteral("dropped.txt"));
    std::unique_ptr<QMimeData> data(urlData({QUrl::fromLocalFile(dropped)}));
    EXPECT_TRUE(dropOn(&item, data.get()));
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !dropzone().isAdding(); }, 30000))
        << "looked at on a worker";
    ASSERT_FALSE(dropzone().files().isEmpty());
    EXPECT_EQ(dropzone().files().first().path, dropped);
    // The highlight shown while files are dragged over the item must end with the drop.
    EXPECT_FALSE(item.isTargeted());

    settings().setTessarineMenuBarScale(2);
    // The item and its button follow the scale; the file icons do not, as the 20 below shows.
    EXPECT_EQ(item.height(), 52);
    EXPECT_EQ(item.dropzoneButton()->width(), 52);
    EXPECT_EQ(item.fileIcons().first()->width(), 20) << "file icons keep 20 points";
    item.resize(item.sizeHint());
    saveScreenshot(&item, QStringLiteral("dropzone-strip-scale2"), 1.0, QColor(40, 40, 44));
}

// A plain text file's icon at strip size: the theme's smallest pictures are faint line art, so the
// pill shows its page picture instead, which stands out from a dark strip.
TEST_F(DropzoneViewsTest, AFileIconInTheStripStandsOutFromTheStrip)
{
    dropzone().addFile(QUrl::fromLocalFile(makeFile(QStringLiteral("notes.txt"))));
    // The icon is built alone, without the strip, so nothing else can add bright pixels to the
    // picture.
    DropzoneBarFileIcon icon(services(), dropzone().files().first(), false);
    icon.resize(20, 20);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return icon.showsFilePicture(); }));
    const QColor strip(30, 30, 32);
    // The picture is drawn on a worker and shows once there: a lone run waits for it.
    int ink = 0;
    // Draws the icon over the strip's colour and counts pixels whose grey differs from it by at
    // least 80. The strip's grey is 30, so a pixel needs 110 or more. It passes at 160 of the 400
    // pixels.
    const auto standsOut = [&] {
        QImage shot(icon.size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(strip);
        // Without the flag for the window background the widget does not paint its own, so the
        // strip colour shows through wherever the icon draws nothing.
        icon.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        // The wait calls this again and again, so the count must start from zero each time or it
        // would grow past the threshold by repetition.
        ink = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x)
                ink += std::abs(qGray(shot.pixel(x, y)) - qGray(strip.rgb())) >= 80 ? 1 : 0;
        }
        return ink >= shot.width() * shot.height() * 4 / 10;
    };
    EXPECT_TRUE(tessarine::testing::waitUntil(standsOut)) << "only " << ink << " of 400 pixels stand out";
    saveScreenshot(&icon, QStringLiteral("dropzone-strip-file-icon"), 4.0, strip);
}

TEST_F(DropzoneViewsTest, ChromeAndPreviewMode)
{
    dropzone().addFile(QUrl::fromLocalFile(makeFile(QStringLiteral("a.txt"))));
    DropzoneMenuBarView item(services(), false);
    item.resize(item.sizeHint());
    settings().setTessarineShowBackground(true);
    settings().setTessarineBackgroundPerWidget(false);
    EXPECT_FALSE(item.usesPerWidgetBackground());
    // Counts the pixels in the second row from the top that are not fully transparent; the
    // outline's upper edge runs there.
    auto outlinePixels = [&item] {
        const QImage drawn = item.grab().toImage();
        int lit = 0;
        for (int x = 0; x < drawn.width(); ++x)
            lit += qAlpha(drawn.pixel(x, 1)) > 0 ? 1 : 0;
        return std::pair{lit, drawn.width()};
    };
    const auto [lit, width] = outlinePixels();
    // A solid line would fill the whole width and no outline would give 0. A count between a
    // quarter and the full width is what a dashed line leaves.
    EXPECT_GT(lit, width / 4) << "the dashed outline shows";
    EXPECT_LT(lit, width) << "with its gaps";
    settings().setTessarineBackgroundPerWidget(true);
    EXPECT_TRUE(item.usesPerWidgetBackground());
    // With a background per widget the item must leave this to the strip, or two outlines would
    // lie on top of each other.
    EXPECT_EQ(outlinePixels().first, 0) << "the strip draws the background instead";

    DropzoneMenuBarView preview(services(), true);
    preview.resize(preview.sizeHint());
    preview.show();
    EXPECT_FALSE(preview.acceptDrops());
    const QString file = makeFile(QStringLiteral("b.txt"));
    std::unique_ptr<QMimeData> data(urlData({QUrl::fromLocalFile(file)}));
    // The drop is refused, and the shelf still holds just the file added at the start.
    EXPECT_FALSE(dropOn(&preview, data.get()));
    EXPECT_EQ(dropzone().files().size(), 1);
    ASSERT_EQ(preview.fileIcons().size(), 1);
    EXPECT_FALSE(preview.fileIcons().first()->showsFilePicture()) << "nothing is loaded in the preview";
    // Preview mode turns off drops and picture loading, but not clicks.
    preview.leftClick();
    EXPECT_TRUE(preview.leftAnchor()->popover()) << "clicks still open the popover";
}

TEST_F(DropzoneViewsTest, SettingsPageMovesTheEarlierFlagAndWritesChoices)
{
    defaults->setBool(QStringLiteral("tessarine_dropzone_expanded"), true);
    DropzoneSettingsPage page(services());
    // Building the page must not write anything; the move to the new key happens when the page is
    // shown.
    EXPECT_FALSE(defaults->contains(DropzoneSettingsStore::collapseKey));
    page.show();
    // Expanded = true turns into collapse = false, as the two flags have opposite meanings.
    EXPECT_EQ(defaults->object(DropzoneSettingsStore::collapseKey), QVariant(false));
    page.findChild<QCheckBox*>(QStringLiteral("collapseToggle"))->setChecked(true);
    EXPECT_EQ(defaults->object(DropzoneSettingsStore::collapseKey), QVariant(true));
    auto* picker = page.findChild<QComboBox*>(QStringLiteral("maxItemsPicker"));
    ASSERT_TRUE(picker);
    // Picks the entry by its text, and the choice must be stored as the number 10.
    choose(picker, QStringLiteral("10"));
    EXPECT_EQ(defaults->integer(DropzoneSettingsStore::maxItemsKey), 10);
    saveScreenshot(&page, QStringLiteral("dropzone-settings"), 1.0);
}

} // namespace
