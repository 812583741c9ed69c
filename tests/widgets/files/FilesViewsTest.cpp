// Offscreen Files and Drives views driven by their object names: strip items, popovers, cells, the
// folder panels and the configure pages. Pictures of each land under the build folder's screenshots.
#include "FilesFixture.h"

#include "widgets/files/DrivesMenuBarView.h"
#include "widgets/files/DrivesPopoverContent.h"
#include "widgets/files/DrivesSettingsPage.h"
#include "widgets/files/DrivesViews.h"
#include "widgets/files/DrivesWidgetView.h"
#include "widgets/files/FolderItemGridCell.h"
#include "widgets/files/FolderSection.h"
#include "widgets/files/QuickFilesMenuBarView.h"
#include "widgets/files/QuickFilesPopoverContent.h"
#include "widgets/files/QuickFilesSettingsPage.h"
#include "widgets/files/QuickFilesViews.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "strip/PictureCache.h"
#include "strip/PopoverAnchor.h"
#include "support/WaitUntil.h"

#include <QPointer>
#include <QScrollBar>
#include <QScrollArea>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <sys/stat.h>

using namespace tessarine::widgets::files;
using namespace tessarine::widgets::files::testing;
using tessarine::strip::StripPopover;

namespace {

// Only visible windows count, so a closed panel that still awaits deletion is not found again. The
// result is null when no window matches, and also when the match is not a QFileDialog.
QFileDialog* openPanel(const QString& objectName)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == objectName && top->isVisible())
            return qobject_cast<QFileDialog*>(top);
    }
    return nullptr;
}

// The point is in the widget's own coordinates. On a strip item its x chooses the icon, as the
// slot cases below show.
void press(QWidget* widget, Qt::MouseButton button, QPoint at)
{
    QTest::mousePress(widget, button, Qt::NoModifier, at);
    QTest::mouseRelease(widget, button, Qt::NoModifier, at);
}

class FilesViewsTest : public FilesTest {
protected:
    // Each call hands out the same stores, so a setting changed in a test reaches the views made
    // before and after it.
    QuickFilesViewServices services() { return {quickFiles(), settings(), *defaults}; }
    // Null stands for two cases, no open popover and a popover with another kind of content, so
    // callers assert the result before they use it.
    template <typename Content>
    Content* popoverContent(tessarine::strip::PopoverAnchor* anchor)
    {
        return anchor->popover() ? qobject_cast<Content*>(anchor->popover()->content()) : nullptr;
    }
    // Lives as long as the test, so a click that opens a file or folder ends up in its lists and
    // starts no program on the machine.
    OpeningRecorder recorder;
};

TEST(FilesViewRules, ClickSlotsAndPopoverWidths)
{
    struct Slot {
        double x;
        int count;
        std::optional<int> slot;
    };
    // Slots are 28 wide: 27.9 is still in slot 0 and 28 begins slot 1. A point left of the row
    // takes the first slot, and one beyond it the last, so 90 with three icons gives 2 and not 3.
    // Without icons there is no slot.
    for (const Slot& c :
         {Slot{60, 3, 2}, Slot{90, 3, 2}, Slot{27.9, 3, 0}, Slot{28, 3, 1}, Slot{-5, 3, 0}, Slot{10, 0, std::nullopt}})
        EXPECT_EQ(slotAt(c.x, c.count), c.slot) << c.x;
    struct Width {
        qint64 count;
        int width;
    };
    // The width grows with the count between two limits. Five items take 432; one item, none or a
    // negative count gets the least, 200; 20 and 50 both stop at 1272.
    for (const Width& c :
         {Width{5, 432}, Width{1, 200}, Width{0, 200}, Width{-4, 200}, Width{20, 1272}, Width{50, 1272}})
        EXPECT_EQ(folderPopoverWidth(c.count), c.width) << c.count;
}

TEST_F(FilesViewsTest, StripItemShowsOneIconPerEnabledFolder)
{
    quickFilesSettings::showDownloads.set(settings(), false);
    QuickFilesMenuBarView view(services(), false);
    EXPECT_EQ(view.shownFolders(), (QList<QuickFileFolder>{QuickFileFolder::documents, QuickFileFolder::desktop,
                                                           QuickFileFolder::screenshots}));
    EXPECT_GE(view.minimumWidth(), 80);
    view.resize(view.sizeHint().expandedTo(view.minimumSize()));
    view.show();
    // x = 60 falls in slot 2 (60 / 28, rounded down), the third icon. With Downloads off that is
    // Screenshots, which uses the Desktop's folder.
    press(view.clickCatcher(), Qt::RightButton, QPoint(60, 10));
    EXPECT_EQ(recorder.opened.value(0).toLocalFile(), home.path() + QStringLiteral("/Desktop")) << "Screenshots opens";

    // The view already on screen has to follow the change: its icon grows from 17 to 17 * 2 = 34,
    // while a preview made at the same scale does not.
    settings().setTessarineMenuBarScale(2);
    EXPECT_DOUBLE_EQ(view.icons().first()->pixelSize(), 34);
    QuickFilesMenuBarView preview(services(), true);
    EXPECT_DOUBLE_EQ(preview.icons().first()->pixelSize(), 17) << "the preview keeps size 17";
    saveScreenshot(&view, QStringLiteral("quickfiles-strip-scale2"), 1.0);
    settings().setTessarineMenuBarScale(1);
    view.resize(view.sizeHint().expandedTo(view.minimumSize()));
    saveScreenshot(&view, QStringLiteral("quickfiles-strip-scale1"));

    // A folder turned on takes its place between the others, which stay the icons they were (a click on
    // one is not lost to a look-alike, and the row is not made anew at each switch).
    const QList<tessarine::strip::SymbolView*> three = view.icons();
    // Guarded pointers turn null when their icon is deleted. Comparing plain addresses cannot show
    // that, since a new widget may be given the address of a deleted one.
    QList<QPointer<tessarine::strip::SymbolView>> kept(three.cbegin(), three.cend());
    quickFilesSettings::showDownloads.set(settings(), true);
    view.resize(view.sizeHint().expandedTo(view.minimumSize()));
    // Carries out pending deleteLater calls now, since the test does not return to an event loop
    // that would. An icon the view had discarded is then really gone before the row is compared.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(view.icons().size(), 4);
    // Downloads comes second in the folders' order, so the old icons 0, 1 and 2 now stand at 0, 2
    // and 3. The entry at 1 is compared with itself here; its object name, checked next, tells
    // that it is the new one.
    EXPECT_EQ(view.icons(),
              (QList<tessarine::strip::SymbolView*>{three.at(0), view.icons().at(1), three.at(1), three.at(2)}));
    EXPECT_EQ(view.icons().at(1)->objectName(), QStringLiteral("folderIcon:") + rawValue(QuickFileFolder::downloads));
    // A layout places its widgets only when a posted event is handled. Activating it directly
    // makes the x values below those of the new row.
    view.layout()->activate();
    for (int i = 1; i < 4; ++i)
        EXPECT_LT(view.icons().at(i - 1)->x(), view.icons().at(i)->x()) << "laid out in the folders' order";
    quickFilesSettings::showDownloads.set(settings(), false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view.icons(), three);
    for (const QPointer<tessarine::strip::SymbolView>& icon : std::as_const(kept))
        EXPECT_FALSE(icon.isNull());

    // With the last folder off, the row does not become empty: a single general folder icon stands
    // in, so the item can still be clicked.
    for (const auto* shown :
         {&quickFilesSettings::showDocuments, &quickFilesSettings::showDesktop, &quickFilesSettings::showScreenshots})
        shown->set(settings(), false);
    EXPECT_TRUE(view.shownFolders().isEmpty());
    ASSERT_EQ(view.icons().size(), 1);
    EXPECT_EQ(view.icons().first()->symbol(), QStringLiteral("folder.fill"));
    press(view.clickCatcher(), Qt::RightButton, QPoint(5, 5));
    // Index 1, because the first press of this test is recorded at 0. value() gives an empty URL
    // when nothing was recorded, so a lost click fails the comparison instead of stopping the
    // program.
    EXPECT_EQ(recorder.opened.value(1).toLocalFile(), QDir::homePath()) << "nothing enabled opens home";
    press(view.clickCatcher(), Qt::LeftButton, QPoint(5, 5));
    // The two buttons part ways here: with no folder enabled a right click opens home, while a
    // left click falls back to the Documents popover.
    EXPECT_EQ(view.showPopoverForFolder(), QuickFileFolder::documents);
}

TEST_F(FilesViewsTest, PopoversAreReplacedForAnotherFolderAndKeptForTheSame)
{
    makeFile(QStringLiteral("Documents/report.txt"), 1'000'000);
    // Five items make the popover 432 wide, the size expected below, so the test does not depend
    // on the default count.
    defaults->setInteger(QuickFilesStore::itemCountKey, 5);
    QuickFilesMenuBarView view(services(), false);
    view.resize(view.minimumSize());
    view.show();

    view.leftClick(QuickFileFolder::documents);
    auto* documents = popoverContent<QuickFilesPopoverContent>(view.anchor());
    ASSERT_TRUE(documents);
    EXPECT_EQ(view.anchor()->popover()->contentSize(), QSize(432, 140));
    // Watches the popover without owning it. After the replacement it may be deleted already or
    // only hidden, and the check further down accepts either.
    QPointer<StripPopover> first = view.anchor()->popover();
    EXPECT_EQ(documents->folder(), QuickFileFolder::documents);

    // An open popover takes the presses (a press on the item closes it), so the catcher's picks are
    // made directly here.
    view.leftClick(QuickFileFolder::documents);
    EXPECT_EQ(view.anchor()->popover(), first.data()) << "the same folder keeps its popover";

    // Checked at once: the offscreen platform drops every popup when the application's active window
    // changes on the next turn.
    view.leftClick(QuickFileFolder::downloads);
    auto* downloads = popoverContent<QuickFilesPopoverContent>(view.anchor());
    ASSERT_TRUE(downloads);
    EXPECT_EQ(downloads->folder(), QuickFileFolder::downloads);
    // The replaced popover's close notice must not undo the new one.
    EXPECT_TRUE(view.showPopover());
    EXPECT_EQ(view.showPopoverForFolder(), QuickFileFolder::downloads);
    EXPECT_EQ(view.anchor()->currentKey(), QStringLiteral("downloads"));
    EXPECT_TRUE(first.isNull() || !first->isVisible());

    // Closed on the popover itself and not through the view, as happens when the user clicks
    // elsewhere. The view has to notice and forget both the open state and the folder, or it would
    // go on taking the popover for open.
    view.anchor()->popover()->close();
    EXPECT_FALSE(view.showPopover());
    EXPECT_FALSE(view.showPopoverForFolder());

    // What each lists arrives from a worker (the offscreen platform would drop an open popup while
    // the test waits, so the contents are looked at on their own).
    QuickFilesPopoverContent listed(services(), QuickFileFolder::documents, [] {});
    QuickFilesPopoverContent empty(services(), QuickFileFolder::downloads, [] {});
    EXPECT_FALSE(empty.section()->findChild<QLabel*>(QStringLiteral("emptyMessage")))
        << "no empty message before the listing has ended";
    ASSERT_TRUE(waitUntilLoaded(&listed) && waitUntilLoaded(&empty));
    ASSERT_EQ(listed.items().size(), 1);
    EXPECT_EQ(listed.items().first().name, QStringLiteral("report.txt"));
    ASSERT_TRUE(empty.section()->findChild<QLabel*>(QStringLiteral("emptyMessage")));
    EXPECT_EQ(empty.section()->findChild<QLabel*>(QStringLiteral("emptyMessage"))->text(),
              QStringLiteral("Folder is empty or inaccessible."));
    empty.resize(432, 132);
    saveScreenshot(&empty, QStringLiteral("quickfiles-popover-empty"));
}

TEST_F(FilesViewsTest, OpeningAnItemClosesThePopoverAndCellsShowPreviewsOrIcons)
{
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(QColor(200, 60, 40));
    picture.save(home.file(QStringLiteral("Documents/photo.jpg")));
    // The name alone would pass for a picture. The entry being a folder has to win, which shows in
    // the 48 side of an icon against the 52 side of a preview.
    makeFolder(QStringLiteral("Documents/album.png"));
    makeFile(QStringLiteral("Documents/notes.txt"), 1'000'000);

    QuickFilesMenuBarView view(services(), false);
    view.resize(view.minimumSize());
    view.show();
    // x = 5 lies in slot 0, and all folders are shown by default, so this opens Documents.
    press(view.clickCatcher(), Qt::LeftButton, QPoint(5, 5));
    auto* content = popoverContent<QuickFilesPopoverContent>(view.anchor());
    ASSERT_TRUE(content);
    ASSERT_TRUE(waitUntilLoaded(content));
    QList<FolderItemGridCell*> cells = content->section()->cells();
    ASSERT_EQ(cells.size(), 3);
    FolderItemGridCell* photo = nullptr;
    FolderItemGridCell* album = nullptr;
    for (FolderItemGridCell* cell : cells) {
        if (cell->item().name == QLatin1String("photo.jpg"))
            photo = cell;
        if (cell->item().name == QLatin1String("album.png"))
            album = cell;
    }
    // The loop leaves a pointer null when its entry was not listed, so this has to hold before
    // either cell is used.
    ASSERT_TRUE(photo && album);
    EXPECT_FALSE(album->showsImagePreview()) << "a folder named like an image keeps its icon";
    EXPECT_EQ(album->pictureSide(), 48);
    EXPECT_TRUE(photo->showsImagePreview());
    EXPECT_EQ(photo->pictureSide(), 52);
    // That a cell will show a preview is known from its entry; the picture itself arrives later,
    // and grabbing the cell too early would catch it without one.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return photo->hasPreviewImage(); }));
    const QImage shot = photo->grab().toImage();
    // Row 26 is the middle of a preview 52 high. JPEG does not keep colours exactly, hence the
    // margin of 8 around the 200 that was filled in.
    EXPECT_NEAR(QColor(shot.pixel(photo->width() / 2, 26)).red(), 200, 8) << "the preview is drawn";
    // The picture shows the popover as it looks once the workers have drawn its icons and symbol.
    view.anchor()->popover()->grab();
    // The grab above is thrown away: painting is what asks for the pictures. Without it both
    // caches could be idle simply because nobody had asked them yet, and this wait would end too
    // soon.
    EXPECT_TRUE(tessarine::testing::waitUntil([] {
        return !tessarine::strip::PictureCache::shared().isBusy()
               && !tessarine::platform::SymbolRenderings::shared().isBusy();
    }));
    QCoreApplication::processEvents();
    saveScreenshot(view.anchor()->popover(), QStringLiteral("quickfiles-popover"));

    // The click closes the popover the cell belongs to, so neither photo nor content may be used
    // after this line.
    QTest::mouseClick(photo, Qt::LeftButton);
    EXPECT_EQ(recorder.opened.value(0).toLocalFile(), home.path() + QStringLiteral("/Documents/photo.jpg"));
    EXPECT_FALSE(view.anchor()->popover());
    EXPECT_FALSE(view.showPopover());
}

// On a 1024 x 768 screen the popover is as narrow as the screen: its 20 tiles wrap into rows that fit
// it and scroll down, with a scroll bar; none lies beyond the right edge, reachable only sideways.
TEST_F(FilesViewsTest, TilesWrapIntoRowsThatFitThePopoverAndScrollDown)
{
    // Each file is one second newer than the one before, which gives the listing a definite order.
    // No item count is set, so the default has to let all 20 through.
    for (int i = 0; i < 20; ++i)
        makeFile(QStringLiteral("Documents/Invoice %1.pdf").arg(i), 1'000'000 + i);
    QuickFilesPopoverContent content(services(), QuickFileFolder::documents, [] {});
    ASSERT_TRUE(waitUntilLoaded(&content));
    const QList<FolderItemGridCell*> cells = content.section()->cells();
    ASSERT_EQ(cells.size(), 20);
    // Narrower than the 1272 a popover for 20 items asks for, so one row cannot hold the tiles and
    // they have to wrap.
    content.resize(1000, 140);
    content.show();
    QCoreApplication::processEvents();
    auto* scroll = content.section()->findChild<QScrollArea*>(QStringLiteral("itemsScroll"));
    ASSERT_TRUE(scroll);
    const int width = scroll->viewport()->width();
    int rows = 0;
    int lastTop = -1;
    for (FolderItemGridCell* cell : cells) {
        EXPECT_LE(cell->geometry().right(), width) << cell->item().name.toStdString() << " lies beyond the edge";
        // The cells come in the order they are laid out, so a change of y marks a new row.
        // Starting from -1, which no cell has, makes the first cell count as a row too.
        if (cell->y() != lastTop) {
            ++rows;
            lastTop = cell->y();
        }
    }
    EXPECT_GE(rows, 2);
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << "nothing to scroll sideways";
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible()) << "the rows below say they are there";
    saveScreenshot(&content, QStringLiteral("quickfiles-popover-1024-screen"), 1.0);

    FolderItemGridCell* last = cells.last();
    scroll->ensureWidgetVisible(last);
    QCoreApplication::processEvents();
    // The cell's place is translated into the viewport's coordinates after the scroll, so the
    // check below is about what can be seen: the whole tile has to lie inside, not just a corner
    // of it.
    const QRect shown(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << "the last tile comes into view by scrolling down";
    saveScreenshot(&content, QStringLiteral("quickfiles-popover-1024-screen-scrolled"), 1.0);
}

// A folder of thousands of files: the popover lays out the newest, at most its bound of cells, whatever
// count the preferences hold.
TEST_F(FilesViewsTest, AFolderOfThousandsOfFilesShowsTheNewestUpToTheBound)
{
    constexpr int kBound = int(FolderSection::kMaxCells);
    const struct {
        int files;
        // The cases are a folder exactly at the bound, one file over it, far over it, and a stored
        // count that itself exceeds the bound. In the last one the count must not widen the row.
        qint64 itemCount;
    } cases[] = {{kBound, kBound}, {kBound + 1, kBound}, {3000, kBound}, {3000, 3000}};
    // Carried from case to case, so each adds only the files it lacks; the fourth needs as many as
    // the third and makes none.
    int made = 0;
    for (const auto& one : cases) {
        SCOPED_TRACE(::testing::Message() << one.files << " files, " << one.itemCount << " asked for");
        for (; made < one.files; ++made)
            makeFile(QStringLiteral("Documents/File %1.txt").arg(made), 1'000'000 + made);
        // Stored directly, past the settings page and its choices, because the bound has to hold
        // for a number that no picker offers. A new content is made afterwards for each case.
        defaults->setInteger(QuickFilesStore::itemCountKey, one.itemCount);
        QuickFilesPopoverContent content(services(), QuickFileFolder::documents, [] {});
        ASSERT_TRUE(waitUntilLoaded(&content));
        const QList<FolderItemGridCell*> cells = content.section()->cells();
        ASSERT_EQ(cells.size(), std::min(one.files, kBound));
        // File n is dated 1'000'000 + n, so of 3000 files the newest is "File 2999.txt". A list
        // cut down before it was sorted could have the right length and still fail here.
        EXPECT_EQ(cells.first()->item().name, QStringLiteral("File %1.txt").arg(one.files - 1)) << "newest first";
    }
}

// A cell draws its entry's type icon as the theme draws it at that size (its coloured page, not the
// thin line art of the small sizes, the folder's own design for that size), once a worker has decoded
// it: the name tells the type, and a file with no extension gets the generic one rather than being
// opened to be told.
TEST_F(FilesViewsTest, CellsDrawTheThemesIconOfTheirTypeOnceAWorkerHasIt)
{
    // The files all hold the same plain words, whatever their names say. If contents were looked
    // at, "ledger" would come out as text; the generic icon expected for it shows that the name
    // alone decides.
    const struct {
        const char* name;
        bool folder;
        const char* themeName;
    } cases[] = {
        {"notes.txt", false, "text-plain"},
        {"report.pdf", false, "application-pdf"},
        {"Projects", true, "folder"},
        {"ledger", false, "application-octet-stream"},
    };
    for (const auto& one : cases) {
        if (one.folder)
            makeFolder(QStringLiteral("Documents/") + QLatin1String(one.name));
        else
            makeFile(QStringLiteral("Documents/") + QLatin1String(one.name), 0, "plain words\n");
    }
    QuickFilesPopoverContent content(services(), QuickFileFolder::documents, [] {});
    ASSERT_TRUE(waitUntilLoaded(&content));
    content.resize(600, 140);
    content.show();
    // The first paint asks for the pictures; the workers have them a moment later.
    content.grab();
    // Only the strip's picture cache is waited for here, since the type icons come through it. The
    // events handled next let the cells take up what has arrived.
    ASSERT_TRUE(tessarine::testing::waitUntil([] { return !tessarine::strip::PictureCache::shared().isBusy(); }));
    QCoreApplication::processEvents();
    const QList<FolderItemGridCell*> cells = content.section()->cells();
    ASSERT_EQ(cells.size(), std::size(cases));
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        // Looked up by name, because the files keep the time of their making and are too close
        // together for their order to be relied on.
        const auto cell = std::find_if(cells.cbegin(), cells.cend(), [&](FolderItemGridCell* each) {
            return each->item().name == QLatin1String(one.name);
        });
        ASSERT_NE(cell, cells.cend());
        const QImage shot = (*cell)->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // Where the cell draws its icon: a square of 48, centred across and 2 from the top. In a
        // cell 80 wide it would begin at x = (80 - 48) / 2 = 16.
        const QRect picture(((*cell)->width() - 48) / 2, 2, 48, 48);
        QImage expected(picture.size(), QImage::Format_ARGB32);
        // The cell's corner pixel stands for its background. Painting the expected icon over the
        // same colour makes its transparent and softened edges blend as they do in the cell.
        expected.fill(shot.pixelColor(0, 0));
        {
            QPainter painter(&expected);
            const QIcon themed = tessarine::platform::themeIcon(QLatin1String(one.themeName));
            ASSERT_FALSE(themed.isNull()) << "the theme has the icon to compare with";
            themed.paint(&painter, expected.rect());
        }
        const QImage drawn = shot.copy(picture);
        qint64 difference = 0;
        qint64 inked = 0;
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 48; ++x) {
                const QColor a = drawn.pixelColor(x, y);
                const QColor b = expected.pixelColor(x, y);
                difference +=
                    std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
                // Counts the expected picture's pixels that differ from the background. More than
                // 48 * 48 / 4 = 576 are required, as an almost empty icon would match an almost
                // empty cell and prove nothing.
                inked += b != shot.pixelColor(0, 0);
            }
        }
        EXPECT_GT(inked, 48 * 48 / 4) << "the theme's picture covers the square";
        // The sum is divided by 48 * 48 * 3 = 6912 colour values, giving the mean difference of
        // one channel. A sum of 69119 still passes, as the division gives 9; 69120 gives 10 and
        // fails. Small differences in scaling are allowed for, another icon is not.
        EXPECT_LT(difference / (48 * 48 * 3), 10) << "the cell draws the theme's picture of its type";
        saveScreenshot(*cell, QStringLiteral("quickfiles-type-icon-") + QLatin1String(one.name));
    }
}

// A listing that runs long reports the newest entries found so far again and again: the row keeps the
// cells of entries it still shows, in their new places, and makes cells only for entries new to it.
TEST_F(FilesViewsTest, AListingThatRunsLongKeepsTheCellsOfEntriesStillShown)
{
    // Entries are made by hand and need no files on disk. Two calls with the same name and time
    // give equal entries; another time makes them differ although the URL is the same.
    const auto entry = [this](const QString& name, qint64 modified) {
        const QUrl url = QUrl::fromLocalFile(home.file(QStringLiteral("Documents/") + name));
        const QDateTime date = QDateTime::fromSecsSinceEpoch(modified);
        return FolderItem{url, url, name, false, date, date};
    };
    const FolderItem a = entry(QStringLiteral("a.txt"), 30);
    const FolderItem b = entry(QStringLiteral("b.txt"), 20);
    const FolderItem c = entry(QStringLiteral("c.txt"), 10);
    const FolderItem d = entry(QStringLiteral("d.txt"), 40);
    // Same name and URL as a, but a later date. It therefore moves to the front, and its old cell
    // must not be used again, since that cell still holds the entry with the former date.
    const FolderItem aTouched = entry(QStringLiteral("a.txt"), 50);
    const struct {
        const char* what;
        QList<FolderItem> items;
        // False while the listing is still running; only the last report says that it has ended.
        bool complete;
        // Of the names shown, those whose cells were there before this report.
        QStringList kept;
    } reports[] = {
        {"the first entries found", {a, b, c}, false, {}},
        {"a newer entry comes first, the oldest drops out",
         {d, a, b},
         false,
         {QStringLiteral("a.txt"), QStringLiteral("b.txt")}},
        {"the same entries again",
         {d, a, b},
         false,
         {QStringLiteral("d.txt"), QStringLiteral("a.txt"), QStringLiteral("b.txt")}},
        {"an entry changed meanwhile is made anew",
         {aTouched, d, b},
         true,
         {QStringLiteral("d.txt"), QStringLiteral("b.txt")}},
    };
    // The section is used without a popover content around it, so no worker takes part and the
    // test alone decides what is reported and when.
    FolderSection section({QStringLiteral("doc"), QStringLiteral("Documents"), QStringLiteral("Empty"),
                           QStringLiteral("Grant"), [] {}, [] {}},
                          *defaults);
    section.resize(600, 140);
    section.show();
    // The cells of the previous report by name. It starts empty, so the first report finds no
    // match and must keep nothing. Cells that dropped out may be deleted by now: these pointers
    // are compared, never followed.
    QHash<QString, FolderItemGridCell*> before;
    for (const auto& report : reports) {
        SCOPED_TRACE(report.what);
        section.setItems(
            report.items, [] {}, report.complete);
        QCoreApplication::processEvents();
        const QList<FolderItemGridCell*> cells = section.cells();
        ASSERT_EQ(cells.size(), report.items.size());
        QHash<QString, FolderItemGridCell*> now;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            const QString name = report.items[i].name;
            EXPECT_EQ(cells[i]->item(), report.items[i]) << "cell " << i << " shows the entry in its place";
            EXPECT_TRUE(cells[i]->isVisible()) << name.toStdString();
            // Tests both directions: a cell listed as kept has to be the very same widget, and any
            // other must not be. In the second report d is new, a moves from place 0 to 1 and b
            // from 1 to 2, both with their cells, and c is gone.
            EXPECT_EQ(cells[i] == before.value(name), report.kept.contains(name)) << name.toStdString();
            now.insert(name, cells[i]);
        }
        before = now;
    }
}

// Names too wide for a cell break where text may break, never inside a word; a name with no such place
// stays on one line with its middle left out, its end (the extension) still shown.
TEST_F(FilesViewsTest, CellNamesBreakBetweenWordsNeverInsideOne)
{
    // Asks a short-lived cell for the text it would draw. The path need not exist, as only the
    // name matters here.
    const auto shown = [&](const QString& name) {
        const FolderItem item{QUrl::fromLocalFile(QStringLiteral("/x/") + name),
                              QUrl::fromLocalFile(QStringLiteral("/x/") + name),
                              name,
                              false,
                              {},
                              {}};
        return FolderItemGridCell(item, *defaults, [] {}).elidedName();
    };
    EXPECT_EQ(shown(QStringLiteral("a.txt")), QStringLiteral("a.txt")) << "a short name as it is";
    const QString grad = shown(QStringLiteral("grad16.png"));
    EXPECT_FALSE(grad.contains(QLatin1Char('\n'))) << grad.toStdString();
    // Whether this name fits depends on the machine's font, so both outcomes are allowed: the
    // whole name, or a shortened one that still ends in its extension.
    EXPECT_TRUE(grad == QStringLiteral("grad16.png") || grad.endsWith(QStringLiteral("png"))) << grad.toStdString();
    const QString words = shown(QStringLiteral("Quarterly budget review notes.txt"));
    ASSERT_TRUE(words.contains(QLatin1Char('\n'))) << words.toStdString();
    // The font also decides whether one word or two fit on the first line. Either break is
    // accepted, as both fall between words.
    EXPECT_TRUE(words.startsWith(QStringLiteral("Quarterly\n"))
                || words.startsWith(QStringLiteral("Quarterly budget\n")))
        << words.toStdString();
    const QString snake = shown(QStringLiteral("IMG_20240101_123456789.jpg"));
    EXPECT_FALSE(snake.contains(QLatin1Char('\n'))) << "no place to break: one line";
    EXPECT_TRUE(snake.contains(QChar(0x2026)) && snake.endsWith(QStringLiteral(".jpg"))) << snake.toStdString();
}

// Nine FIFOs named like pictures beside a two-colour picture (1-bit, with a palette, as image tools
// write one): the folder lists, no preview waits on a FIFO, and the picture is drawn in its colours.
TEST_F(FilesViewsTest, FifosNamedLikePicturesHoldNothingUpAndTwoColourPicturesKeepTheirColours)
{
    makeFolder(QStringLiteral("Documents"));
    for (int i = 0; i < 9; ++i) {
        const QString fifo = home.file(QStringLiteral("Documents/capture-%1.png").arg(i));
        // Opening a FIFO to read waits until someone opens it to write, and here nobody ever does.
        // A preview that simply opened the file would never end.
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    }
    const QString picture = home.file(QStringLiteral("Documents/two-colour.png"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TESSARINE_TEST_DATA_DIR "/images/two-colour-1bit.png"), picture));

    QuickFilesPopoverContent content(services(), QuickFileFolder::documents, [] {});
    ASSERT_TRUE(waitUntilLoaded(&content));
    const QList<FolderItemGridCell*> cells = content.section()->cells();
    // The FIFOs are listed like other entries; they differ only in getting no preview.
    ASSERT_EQ(cells.size(), 10);
    FolderItemGridCell* twoColour = nullptr;
    for (FolderItemGridCell* cell : cells) {
        if (cell->item().name == QLatin1String("two-colour.png"))
            twoColour = cell;
    }
    ASSERT_TRUE(twoColour);
    // Waiting for the end of the previews, and not for a picture, is what covers the FIFOs, since
    // theirs end with none.
    EXPECT_TRUE(tessarine::testing::waitUntil([&] {
        return std::none_of(cells.cbegin(), cells.cend(),
                            [](FolderItemGridCell* cell) { return cell->isPreviewPending(); });
    })) << "every preview ends, the FIFOs' without a picture";
    for (FolderItemGridCell* cell : cells)
        EXPECT_EQ(cell->hasPreviewImage(), cell == twoColour) << cell->item().name.toStdString();

    content.resize(600, 140);
    const QImage shot = twoColour->grab().toImage();
    saveScreenshot(twoColour, QStringLiteral("quickfiles-two-colour-cell"));
    // The left edge of a preview 52 wide, centred in the cell. The sample at +8 then lies well
    // inside the left half (0 to 25) and the one at +44 inside the right half (26 to 51), away
    // from the border where scaling mixes the colours.
    const int left = (twoColour->width() - 52) / 2;
    const QColor red = shot.pixelColor(left + 8, 26);
    const QColor white = shot.pixelColor(left + 44, 26);
    EXPECT_GT(red.red(), 200);
    // Green is what tells the halves apart, as white is high in red too.
    EXPECT_LT(red.green(), 60) << "the left half is red, not noise";
    EXPECT_GT(white.green(), 200) << "the right half is white";
}

TEST_F(FilesViewsTest, TheGrantPanelStoresTheDesktopBookmarkAndReloads)
{
    // An empty Desktop makes the first listing end with nothing, and that state offers the button
    // to choose another folder.
    makeFolder(QStringLiteral("Desktop"));
    const QString shots = makeFolder(QStringLiteral("Pictures/Shots"));
    makeFile(QStringLiteral("Pictures/Shots/Screenshot from 2026.png"), 1'000'000);
    QuickFilesPopoverContent content(services(), QuickFileFolder::screenshots, [] {});
    ASSERT_TRUE(waitUntilLoaded(&content));
    EXPECT_EQ(content.section()->findChild<QLabel*>(QStringLiteral("emptyMessage"))->text(),
              QStringLiteral("No recent screenshots on Desktop or folder is inaccessible."));
    auto* grant = content.section()->findChild<QPushButton*>(QStringLiteral("grantAccessButton"));
    ASSERT_TRUE(grant);
    grant->click();
    // The panel can be looked for right after the click because it is opened without a blocking
    // loop; a modal exec() would not return from click() until someone closed it.
    QFileDialog* panel = openPanel(QStringLiteral("quickFilesFolderPanel"));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Select Screenshots Folder"));
    EXPECT_FALSE(panel->isModal());
    EXPECT_EQ(panel->directory().absolutePath(), home.path() + QStringLiteral("/Desktop"));
    panel->selectFile(shots);
    // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call is
    // virtual, so the file dialog's own version still runs and reports the chosen folder.
    static_cast<QDialog*>(panel)->accept();
    QCoreApplication::processEvents();
    // The panel was opened for Screenshots, yet the choice is stored as the Desktop's folder,
    // which the two share.
    EXPECT_EQ(quickFiles().folderURL(QuickFileFolder::desktop).toLocalFile(), shots);
    // isLoaded() alone could still be true from the first, empty listing. The item count makes
    // sure that the new folder's listing is the one that has arrived.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return content.isLoaded() && content.items().size() == 1; }));
    EXPECT_TRUE(content.holdsFolderScope());
    // The first listing ran without a stored bookmark and started no grant, so the single start
    // belongs to the reload.
    EXPECT_EQ(counting.starts, 1);
}

TEST_F(FilesViewsTest, ThePopoverHoldsItsFolderGrantUntilItGoes)
{
    const QString work = makeFolder(QStringLiteral("Work"));
    // Stored before the content is made, so the first listing already finds a bookmark and takes
    // its grant.
    quickFiles().saveBookmark(QUrl::fromLocalFile(work), QuickFileFolder::documents);
    {
        QuickFilesPopoverContent content(services(), QuickFileFolder::documents, [] {});
        EXPECT_TRUE(content.holdsFolderScope());
        EXPECT_EQ(counting.starts, 1) << "the listing runs inside the popover's grant";
        // Reloading takes a new grant and gives up the earlier one. After 2 starts and 1 stop
        // exactly one is open, so reloading often does not pile grants up.
        content.reloadFolder();
        EXPECT_EQ(counting.starts, 2);
        EXPECT_EQ(counting.stops, 1);
    }
    // The content has gone at the end of the block, and with it the last grant: 2 starts, 2 stops.
    EXPECT_TRUE(counting.balanced());
}

TEST_F(FilesViewsTest, SettingsPageWritesOnlyWhatTheUserChanges)
{
    // The key is spelled out, while the checks below read it through itemCountKey. Renaming the
    // constant's text would lose the counts users have already stored, and fails here.
    defaults->setInteger(QStringLiteral("quorin_folder_item_count_documents"), 7);
    makeFolder(QStringLiteral("Desktop"));
    QuickFilesSettingsPage page(services());
    page.resize(480, 640);
    page.show();
    EXPECT_FALSE(defaults->contains(QuickFilesStore::sortOrderKey)) << "opening the page writes nothing";
    EXPECT_EQ(defaults->integer(QuickFilesStore::itemCountKey), 7);
    auto* picker = page.findChild<QComboBox*>(QStringLiteral("itemsPerFolder"));
    ASSERT_TRUE(picker);
    // The page shows no selection and leaves the 7 alone; moving to the nearest choice would
    // change a preference the user never touched.
    EXPECT_EQ(picker->currentIndex(), -1) << "a stored 7 is none of the choices";
    choose(picker, QStringLiteral("50"));
    EXPECT_EQ(defaults->integer(QuickFilesStore::itemCountKey), 50);
    page.findChild<QPushButton*>(QStringLiteral("sortBy:date_added"))->click();
    EXPECT_EQ(defaults->string(QuickFilesStore::sortOrderKey), QStringLiteral("date_added"));

    page.findChild<QPushButton*>(QStringLiteral("grantAccess:screenshots"))->click();
    QFileDialog* panel = openPanel(QStringLiteral("quickFilesGrantPanel"));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Grant Access to Screenshots"));
    EXPECT_EQ(panel->directory().absolutePath(), home.path() + QStringLiteral("/Desktop"));
    const QString picked = makeFolder(QStringLiteral("Shots"));
    panel->selectFile(picked);
    static_cast<QDialog*>(panel)->accept();
    QCoreApplication::processEvents();
    EXPECT_EQ(quickFiles().folderURL(QuickFileFolder::desktop).toLocalFile(), picked);

    // Turns every folder off through the settings store while the page is open. The button pressed
    // next must go by the current values and open home, as the strip item does when nothing is
    // enabled.
    for (const char* key : {"quickfiles.showDocuments", "quickfiles.showDownloads", "quickfiles.showDesktop",
                            "quickfiles.showScreenshots"})
        settings().setValue(QString::fromLatin1(key), false);
    page.findChild<QPushButton*>(QStringLiteral("openFilesButton"))->click();
    EXPECT_EQ(recorder.opened.value(0).toLocalFile(), QDir::homePath());
    saveScreenshot(&page, QStringLiteral("quickfiles-settings"), 1.0);
}

TEST_F(FilesViewsTest, ADrivesPopoverClosesWhenItsVolumeIsUnmounted)
{
    QTemporaryDir proc;
    QDir().mkpath(proc.path() + QStringLiteral("/proc/self"));
    // Each call replaces the whole table. The file closes when the lambda returns, so the text is
    // complete on disk before the monitor is asked to read it.
    const auto writeTable = [&](const QByteArray& text) {
        QFile table(proc.path() + QStringLiteral("/proc/self/mountinfo"));
        ASSERT_TRUE(table.open(QIODevice::WriteOnly | QIODevice::Truncate));
        table.write(text);
    };
    // The fifth field of a mountinfo line is the mount point. This table has the root and one
    // stick at /media/u/Stick; the monitor reads it from the temporary folder and so does not see
    // the machine's own mounts.
    writeTable("20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
               "21 1 8:17 / /media/u/Stick rw,nosuid - vfat /dev/sdb1 rw\n");
    DrivesVolumeMonitor monitor(tessarine::platform::VolumeSource({proc.path(), proc.path(), proc.path()}), *defaults,
                                counting.grants());
    DrivesViewServices drives{monitor, quickFiles(), settings(), *defaults};
    DrivesMenuBarView view(drives, false);
    view.resize(view.minimumSize());
    view.show();
    const QUrl stick = QUrl::fromLocalFile(QStringLiteral("/media/u/Stick"));
    ASSERT_TRUE(monitor.volumeURLs().contains(stick));
    view.leftClick(stick);
    ASSERT_TRUE(view.anchor()->popover());
    QPointer<StripPopover> popover = view.anchor()->popover();

    writeTable("20 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
    // Called directly, so the change takes effect at this line and does not depend on when a
    // change in the table would be noticed.
    monitor.refresh();
    EXPECT_FALSE(view.showPopover());
    EXPECT_FALSE(view.anchor()->popover());
    EXPECT_TRUE(popover.isNull() || !popover->isVisible()) << "nothing of the stick stays on screen";

    // A popover of a volume still mounted stays through another change.
    writeTable("20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
               "22 1 8:33 / /media/u/Card rw - exfat /dev/sdc1 rw\n");
    // Opened before the refresh, so that the new card is noticed while the popover is up. The root
    // is in both tables, and its popover must not close just because the list of volumes changed.
    view.leftClick(QUrl::fromLocalFile(QStringLiteral("/")));
    monitor.refresh();
    EXPECT_TRUE(view.showPopover());
    EXPECT_TRUE(view.anchor()->popover());
}

TEST_F(FilesViewsTest, DrivesStripItemPopoverAndPages)
{
    const QString usb = makeFolder(QStringLiteral("mounts/USB"));
    makeFile(QStringLiteral("mounts/USB/song.mp3"), 1'000'000);
    QTemporaryDir proc;
    QDir().mkpath(proc.path() + QStringLiteral("/proc/self"));
    // An empty table gives the monitor no volumes at all, the state in which the strip shows one
    // placeholder icon and both mouse buttons go to the root.
    QFile table(proc.path() + QStringLiteral("/proc/self/mountinfo"));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.close();
    DrivesVolumeMonitor monitor(tessarine::platform::VolumeSource({proc.path(), proc.path(), proc.path()}), *defaults,
                                counting.grants());
    DrivesViewServices drives{monitor, quickFiles(), settings(), *defaults};

    DrivesMenuBarView view(drives, false);
    view.resize(view.minimumSize());
    view.show();
    ASSERT_EQ(view.icons().size(), 1);
    EXPECT_EQ(view.icons().first()->objectName(), QStringLiteral("drivePlaceholder"));
    saveScreenshot(&view, QStringLiteral("drives-strip-placeholder"));
    press(view.clickCatcher(), Qt::RightButton, QPoint(5, 5));
    EXPECT_EQ(recorder.opened.value(0).toLocalFile(), QStringLiteral("/"));
    press(view.clickCatcher(), Qt::LeftButton, QPoint(5, 5));
    auto* content =
        view.anchor()->popover() ? qobject_cast<DrivesPopoverContent*>(view.anchor()->popover()->content()) : nullptr;
    ASSERT_TRUE(content);
    EXPECT_EQ(content->findChild<QLabel*>(QStringLiteral("folderTitle"))->text(), QStringLiteral("File System"));
    EXPECT_EQ(view.anchor()->popover()->contentSize(), QSize(1272, 140)) << "20 items by default";
    view.anchor()->popover()->close();
    // The count is read when a popover is made, so the next one has the width for five items, 432
    // in place of 1272.
    drivesSettings::itemCount.set(settings(), 5);
    view.leftClick(QUrl::fromLocalFile(QStringLiteral("/")));
    EXPECT_EQ(view.anchor()->popover()->contentSize(), QSize(432, 140));
    view.anchor()->popover()->close();

    // Three volumes: the USB stick (granted a subfolder) and two more.
    const auto mount = [&](bool backup) {
        // Opening for writing alone empties the file, so each call states the whole table again.
        // The close at the end writes it out and lets the same object be opened once more.
        ASSERT_TRUE(table.open(QIODevice::WriteOnly));
        table.write(QStringLiteral("20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                   "21 1 8:2 / %1 rw - vfat /dev/sdb1 rw\n")
                        .arg(usb)
                        .toUtf8());
        if (backup)
            table.write("22 1 8:3 / /media/u/Backup rw - ext4 /dev/sdc1 rw\n");
        table.close();
    };
    mount(true);
    // The fixture's USB folder lives under HOME, so it is named after its folder and listed by hand.
    EXPECT_EQ(monitor.volumeDisplayName(QUrl::fromLocalFile(usb)), QStringLiteral("USB"));
    monitor.refresh();
    SCOPED_TRACE(monitor.volumeURLs().size());
    const QList<QUrl> volumes = monitor.volumeURLs();
    // Compared with the monitor's own list and not with a fixed number: the strip has to show one
    // icon for each volume the monitor reports.
    EXPECT_EQ(view.icons().size(), volumes.size());
    {
        // A drive ejected drops its own icon: the others stay the widgets they were.
        const QList<QWidget*> before = view.icons();
        mount(false);
        monitor.refresh();
        const QList<QUrl> left = monitor.volumeURLs();
        ASSERT_EQ(left.size(), volumes.size() - 1);
        QList<QWidget*> stayed;
        // Icons and volumes run in the same order, so a volume's place in the old list finds its
        // old icon. Collected in the order of the remaining volumes, these are exactly the widgets
        // the strip must still show.
        for (const QUrl& volume : left)
            stayed.append(before.at(volumes.indexOf(volume)));
        EXPECT_EQ(view.icons(), stayed);
        mount(true);
        monitor.refresh();
        ASSERT_EQ(monitor.volumeURLs(), volumes);
        EXPECT_EQ(view.icons().size(), volumes.size());
        // The drive's return adds an icon for it and must leave the others in place, though the
        // order is not checked here.
        for (const QWidget* icon : std::as_const(stayed))
            EXPECT_TRUE(view.icons().contains(icon));
    }
    const QString sub = makeFolder(QStringLiteral("mounts/USB/Music"));
    makeFile(QStringLiteral("mounts/USB/Music/track.flac"), 2'000'000);
    // The grant is for a folder inside the drive. From here on that folder, and not the drive's
    // top level, is what the popover lists and opens.
    monitor.storeDriveGrant(QUrl::fromLocalFile(usb), QUrl::fromLocalFile(sub));
    view.leftClick(QUrl::fromLocalFile(usb));
    content = qobject_cast<DrivesPopoverContent*>(view.anchor()->popover()->content());
    ASSERT_TRUE(content);
    EXPECT_TRUE(content->holdsFolderScope());
    // Content belongs to the popover this click closes, so the pointer is not used again below.
    content->findChild<QPushButton*>(QStringLiteral("openFolderButton"))->click();
    EXPECT_EQ(recorder.opened.last().toLocalFile(), sub) << "Open goes to the granted folder";
    EXPECT_FALSE(view.anchor()->popover()) << "and closes the popover";
    // The closed popover waits for its deferred deletion, and its grant is given back only when
    // the content goes. Without this the balance would be read too early.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(counting.balanced()) << "the popover's grant ends with it";
    {
        DrivesPopoverContent listed(drives, QUrl::fromLocalFile(usb), [] {});
        ASSERT_TRUE(waitUntilLoaded(&listed));
        // The drive's top level holds song.mp3 and the Music folder; a single track.flac can only
        // come from the granted folder.
        ASSERT_EQ(listed.items().size(), 1);
        EXPECT_EQ(listed.items().first().name, QStringLiteral("track.flac")) << "the granted folder is listed";
        listed.resize(432, 132);
        saveScreenshot(&listed, QStringLiteral("drives-popover"));
    }
    EXPECT_TRUE(counting.balanced());

    DrivesWidgetView page(drives);
    page.show();
    auto* open = page.findChild<QPushButton*>(QStringLiteral("openDriveButton"));
    ASSERT_TRUE(open);
    // Only the beginning is checked, because the rest of the text depends on the drive the page
    // shows.
    EXPECT_TRUE(open->text().startsWith(QStringLiteral("Open ")));

    DrivesSettingsPage settingsPage(drives);
    settingsPage.show();
    auto* picker = settingsPage.findChild<QComboBox*>(QStringLiteral("itemsPerDrive"));
    ASSERT_TRUE(picker);
    choose(picker, QStringLiteral("50"));
    EXPECT_EQ(drivesSettings::itemCount.get(settings()), 50);
    saveScreenshot(&settingsPage, QStringLiteral("drives-settings"), 1.0);
}

} // namespace
