// The emoji strip item, its gallery and the main view, offscreen.
#include "DeskViewFixture.h"
#include "widgets/desk/EmojiSettings.h"

#include "widgets/desk/EmojiGalleryPopover.h"
#include "widgets/desk/EmojiManager.h"
#include "widgets/desk/EmojiMenuBarView.h"
#include "widgets/desk/EmojiWidgetView.h"
#include "support/WaitUntil.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>

#include <algorithm>
#include <memory>

namespace tessarine::widgets::desk {
namespace {

// For values above U+FFFF, such as the emoji used here, the result is a surrogate pair:
// scalar(0x1F600) has size() 2. Compare whole strings, not single QChars.
QString scalar(char32_t value)
{
    return QString::fromUcs4(&value, 1);
}

// GoogleTest constructs a new fixture for each test. Tests such as the placeholder one rely on the
// recents being empty at their start, so nothing may use an emoji during construction.
class EmojiViewsTest : public testing::DeskViewTest {
protected:
    // This initialiser runs right after the base class constructor, so `defaults` has to be filled
    // in there already; setting it in SetUp() would be too late.
    EmojiManager manager{*defaults};

    void useAll(const QStringList& newestFirst)
    {
        // Using an emoji puts it first, so the list is walked from its end: {a, b, c} is used as
        // c, b, a and leaves the recents as a, b, c. A forward walk would reverse the order the
        // tests index by.
        for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it)
            manager.useEmoji(*it);
    }

    static QStringList shownEmojis(const EmojiMenuBarView& view)
    {
        QStringList list;
        for (const EmojiIconButton* button : view.buttons())
            list.append(button->emoji());
        return list;
    }

    // Paints `widget` once, so its grids ask for the cells in view, and waits until a worker drew them.
    static void drawEmojiCells(QWidget& widget)
    {
        (void)widget.grab();
        // Grids a search replaced go away meanwhile: the ones there now are asked each time.
        EXPECT_TRUE(tessarine::testing::waitUntil([&] {
            const QList<EmojiGrid*> grids = widget.findChildren<EmojiGrid*>();
            // all_of is true for an empty list, so a widget without any grid passes at once. A
            // caller that needs a grid has to check for it separately.
            return std::all_of(grids.begin(), grids.end(),
                               [](const EmojiGrid* grid) { return grid->cellsInPreparation() == 0; });
        }));
    }

    // Null means either that no popover is open or that its content is of another type, so callers
    // assert on the result before using it.
    EmojiGalleryPopover* gallery(const EmojiMenuBarView& view)
    {
        strip::StripPopover* popover = view.openPopover();
        return popover ? qobject_cast<EmojiGalleryPopover*>(popover->content()) : nullptr;
    }
};

TEST_F(EmojiViewsTest, StripShowsTheFirstVisibleRecentsUpToTheCount)
{
    QStringList recents;
    for (char32_t value = 0x1F600; value < 0x1F60A; ++value)
        recents.append(scalar(value));
    useAll(recents);
    // Hiding comes before counting. Of ten recents, 1 and 4 drop out and the next six are shown:
    // 0, 2, 3, 5, 6, 7. Cutting to six first would leave just 0, 2, 3 and 5.
    emojiSettings::hiddenFromWidget.set(store, {recents[1], recents[4]});
    EmojiMenuBarView view(manager, store, board, false);
    showInWindow(view);
    EXPECT_EQ(shownEmojis(view), (QStringList{recents[0], recents[2], recents[3], recents[5], recents[6], recents[7]}));
    EXPECT_EQ(view.buttons()[0]->toolTip(),
              recents[0] + QStringLiteral(" \u2013 left-click copy, right-click gallery"));
    saveScreenshot(view, QStringLiteral("emoji-strip"));
    saveScreenshot(view, QStringLiteral("emoji-strip-dark"), true);
}

TEST_F(EmojiViewsTest, PlaceholderCopiesTheGrinningFaceAndThenGivesWay)
{
    EmojiMenuBarView view(manager, store, board, false);
    showInWindow(view);
    ASSERT_EQ(view.buttons().size(), 1);
    EXPECT_EQ(view.buttons()[0]->toolTip(), QStringLiteral("Emoji \u2013 right-click for gallery"));
    leftPress(view.buttons()[0]);
    EXPECT_EQ(board.contents()->text(), EmojiMenuBarView::kPlaceholder);
    EXPECT_EQ(manager.recentEmojis(), QStringList{EmojiMenuBarView::kPlaceholder});
    QApplication::processEvents(); // the row is rebuilt once, after the use
    ASSERT_EQ(view.buttons().size(), 1);
    // The button count is 1 before and after, and the emoji is the same, so the tooltip is what
    // tells the placeholder from a real recent.
    EXPECT_EQ(view.buttons()[0]->toolTip(),
              EmojiMenuBarView::kPlaceholder + QStringLiteral(" \u2013 left-click copy, right-click gallery"));
}

TEST_F(EmojiViewsTest, LeftClickCopiesDimsAndMovesTheEmojiFirst)
{
    useAll({scalar(0x1F525), scalar(0x1F389), scalar(0x1F44D)});
    EmojiMenuBarView view(manager, store, board, false);
    showInWindow(view);
    // Taken before the press so that the later checks can follow this one button: its dimming, and
    // its move from index 2 to index 0.
    EmojiIconButton* third = view.buttons()[2];
    leftPress(third);
    EXPECT_EQ(board.contents()->text(), scalar(0x1F44D));
    // Checked before events are processed, while the press is fresh. The dimming ends by itself
    // later, which the last line waits for.
    EXPECT_TRUE(third->isPressed());
    QApplication::processEvents();
    EXPECT_EQ(shownEmojis(view).first(), scalar(0x1F44D));
    EXPECT_EQ(view.buttons()[0], third) << "the icon moves with its emoji";
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return !third->isPressed(); }));
}

TEST_F(EmojiViewsTest, RightClickOpensTheGalleryAndAPickCopiesClosesAndRecords)
{
    useAll({scalar(0x1F525), scalar(0x1F389)});
    EmojiMenuBarView view(manager, store, board, false);
    showInWindow(view);
    rightPress(view.buttons()[1]);
    EXPECT_EQ(view.galleryPopoverEmoji(), scalar(0x1F389));
    ASSERT_NE(view.openPopover(), nullptr);
    EXPECT_EQ(view.openPopover()->size(), QSize(340, 360 + 8));
    // Centres are whole pixels, so two rectangles of odd and even width can differ by one even
    // when aligned.
    EXPECT_NEAR(view.openPopover()->geometry().center().x(), strip::globalRectOf(view.buttons()[1]).center().x(), 1);
    drawEmojiCells(*view.openPopover());
    saveScreenshot(*view.openPopover(), QStringLiteral("emoji-gallery"));

    // Another icon moves the gallery there.
    view.iconRightClick(scalar(0x1F525));
    EXPECT_EQ(view.galleryPopoverEmoji(), scalar(0x1F525));
    // The emoji the gallery belongs to changes within the call, but the old popover may take a
    // while to go. Its anchor is therefore polled, while the new anchor must have its popover
    // already.
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return view.buttons()[1]->anchor()->popover() == nullptr; }));
    ASSERT_NE(view.buttons()[0]->anchor()->popover(), nullptr);

    EmojiGalleryPopover* content = gallery(view);
    ASSERT_NE(content, nullptr);
    // The recents grid comes first when there is one, so last() is the grid of all emoji in either
    // case.
    EmojiGrid* all = content->grids().last();
    const qsizetype index = 3;
    // A copy, because the press closes the gallery and the grid with its entries may be gone when
    // the id is compared.
    const QString picked = all->entries()[index].id;
    QTest::mousePress(all, Qt::LeftButton, {}, all->cellRect(index).center());
    EXPECT_EQ(board.contents()->text(), picked);
    EXPECT_EQ(manager.recentEmojis().first(), picked);
    // The view forgets the gallery's emoji during the press itself; the popover and the strip's
    // new order follow later, hence the two waits.
    EXPECT_FALSE(view.galleryPopoverEmoji().has_value());
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return view.openPopover() == nullptr; }));
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return shownEmojis(view).first() == picked; }))
        << shownEmojis(view).first().toStdString();

    // The same icon's right click twice opens and closes.
    view.iconRightClick(picked);
    EXPECT_NE(view.openPopover(), nullptr);
    view.iconRightClick(picked);
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return view.openPopover() == nullptr; }));
}

TEST_F(EmojiViewsTest, PreviewDrawsAtSeventeenPointsWhateverTheScale)
{
    // Set before either view is built. The strip doubles its 17 points to 34, while the preview
    // stays at 17. No emoji has been used, so buttons()[0] is the placeholder in both.
    store.setTessarineMenuBarScale(2);
    EmojiMenuBarView preview(manager, store, board, true);
    EmojiMenuBarView strip(manager, store, board, false);
    EXPECT_EQ(preview.emojiPointSize(), 17);
    EXPECT_EQ(strip.emojiPointSize(), 34);
    EXPECT_EQ(preview.buttons()[0]->iconSize(), QSizeF(17, 17));
    EXPECT_EQ(strip.buttons()[0]->sizeHint(), QSize(34, 34));
    EXPECT_EQ(preview.buttons()[0]->sizeHint(), QSize(28, 24));
}

TEST_F(EmojiViewsTest, GalleryShowsRecentsThenAllAndSearchReplacesBoth)
{
    EmojiGalleryPopover empty(manager, store, {});
    EXPECT_EQ(empty.recentsTitle(), nullptr) << "no recents found: no title, no divider";
    EXPECT_EQ(empty.grids().size(), 1);

    // The second string is a recent for the manager but matches no known emoji, so the gallery
    // leaves it out and its recents grid has one entry, not two.
    useAll({scalar(0x1F44D), QStringLiteral("not an emoji")});
    // The tone is stored as a bare hex code point. The recent was recorded without a tone, and the
    // gallery shows it as U+1F44D followed by U+1F3FD.
    emojiSettings::preferredSkinTone.set(store, QStringLiteral("1F3FD"));
    EmojiGalleryPopover popover(manager, store, {});
    popover.resize(EmojiGalleryPopover::kPopoverSize);
    showInWindow(popover);
    ASSERT_NE(popover.recentsTitle(), nullptr);
    EXPECT_EQ(popover.recentsTitle()->text(), QStringLiteral("Recents"));
    ASSERT_EQ(popover.grids().size(), 2);
    EXPECT_EQ(popover.grids()[0]->entries().size(), 1);
    EXPECT_EQ(popover.grids()[0]->entries()[0].id, scalar(0x1F44D) + scalar(0x1F3FD));
    EXPECT_LE(popover.scrollArea()->width(), 320);
    EXPECT_LE(popover.scrollArea()->height(), 280);

    // Typed in capitals while the entries are checked for lower case, so the search has to ignore
    // case. An entry may also match through "love" without containing "heart".
    QTest::keyClicks(popover.searchField(), QStringLiteral("HEART"));
    ASSERT_EQ(popover.grids().size(), 1);
    EXPECT_EQ(popover.recentsTitle(), nullptr);
    const QList<EmojiWithName>& found = popover.grids()[0]->entries();
    ASSERT_FALSE(found.isEmpty());
    for (const EmojiWithName& entry : found)
        EXPECT_TRUE(entry.searchText.contains(QStringLiteral("heart"))
                    || entry.searchText.contains(QStringLiteral("love")));
    QApplication::processEvents(); // new grids are shown on the next turn
    drawEmojiCells(popover);
    saveScreenshot(popover, QStringLiteral("emoji-gallery-search"));

    popover.searchField()->clear();
    EXPECT_EQ(popover.grids().size(), 2);
}

TEST_F(EmojiViewsTest, GridHasTenColumnsOfCellsFourPointsApart)
{
    QList<EmojiWithName> entries;
    for (char32_t value = 0x1F600; value < 0x1F600 + 25; ++value)
        entries.append(EmojiWithName{scalar(value), QString(), QString()});
    // Declared before the grid, whose callback holds a reference to it, so it outlives the grid.
    QString picked;
    EmojiGrid grid([&](const QString& id) { picked = id; });
    grid.setEntries(entries);
    // 25 entries in ten columns make three rows: 3 * 28 for the cells and 2 * 4 for the gaps give
    // a height of 92. Cell 10 opens the second row at 28 + 4 = 32.
    grid.resize(304, grid.heightForWidth(304));
    EXPECT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.height(), 3 * 28 + 2 * 4);
    EXPECT_EQ(grid.cellRect(10).top(), 32);
    EXPECT_EQ(grid.cellRect(0).size(), QSize(28, 28));
    EXPECT_LT(grid.cellRect(9).right(), 305);
    EXPECT_EQ(grid.indexAt(grid.cellRect(17).center()), 17);
    // The last row holds cells 20 to 24. A point 40 pixels beyond cell 24 lies in that row but on
    // no entry, and must give -1 instead of the nearest cell.
    EXPECT_EQ(grid.indexAt(QPoint(grid.cellRect(24).right() + 40, grid.cellRect(24).center().y())), -1);
    QTest::mousePress(&grid, Qt::LeftButton, {}, grid.cellRect(12).center());
    EXPECT_EQ(picked, scalar(0x1F600 + 12));
}

// The cells' colour emoji are decoded from the font on a worker: the first paint draws none of them
// and asks for them; once drawn, every grid of the same look draws them at its first paint.
TEST_F(EmojiViewsTest, GridDrawsItsEmojiOnAWorkerOnceForEveryGrid)
{
    QList<EmojiWithName> entries;
    for (char32_t value = 0x1F600; value < 0x1F600 + 25; ++value)
        entries.append(EmojiWithName{scalar(value), QString(), QString()});
    // An ink of its own, so no other test's cells are found ready.
    QPalette ink;
    ink.setColor(QPalette::WindowText, QColor(1, 2, 3));
    // Both grids get the same palette, entries and size, so the second one can find the cells
    // drawn for the first.
    const auto makeGrid = [&] {
        auto grid = std::make_unique<EmojiGrid>([](const QString&) {});
        grid->setPalette(ink);
        grid->setEntries(entries);
        grid->resize(304, grid->heightForWidth(304));
        return grid;
    };
    const auto inkedPixels = [](const QImage& image, const QRect& cell) {
        int count = 0;
        // QRect's bottom() and right() are the last pixels inside the rectangle, so both loops
        // include them.
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            for (int x = cell.left(); x <= cell.right(); ++x)
                count += qAlpha(image.pixel(x, y)) > 0 && image.pixel(x, y) != QColor(Qt::white).rgba();
        }
        return count;
    };

    const auto first = makeGrid();
    QImage before(first->size(), QImage::Format_ARGB32_Premultiplied);
    before.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground keeps the palette's background out of the image,
    // where it could count as ink. render() also works on a widget that was never shown.
    first->render(&before, {}, {}, QWidget::DrawChildren);
    EXPECT_EQ(first->cellsInPreparation(), 25) << "every cell in view is asked for at once";
    EXPECT_EQ(inkedPixels(before, first->cellRect(0)), 0) << "nothing is decoded while painting";
    // An assertion, since the second grid's checks mean nothing until the first grid's cells are
    // drawn.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return first->cellsInPreparation() == 0; }));

    const auto second = makeGrid();
    QImage after(second->size(), QImage::Format_ARGB32_Premultiplied);
    after.fill(Qt::transparent);
    second->render(&after, {}, {}, QWidget::DrawChildren);
    EXPECT_EQ(second->cellsInPreparation(), 0) << "drawn cells serve every grid";
    for (const qsizetype index : {qsizetype(0), qsizetype(12), qsizetype(24)})
        EXPECT_GT(inkedPixels(after, second->cellRect(index)), 20) << "cell " << index;
}

TEST_F(EmojiViewsTest, MainViewShowsTilesOrTheHint)
{
    EmojiWidgetView view(manager, store, board);
    EXPECT_TRUE(view.buttons().isEmpty());
    // isHidden() asks about the label's own state. isVisible() would be false here in any case,
    // because the view has not been shown yet.
    EXPECT_FALSE(view.emptyText()->isHidden());
    useAll({scalar(0x1F525), scalar(0x1F389), scalar(0x1F44D)});
    QApplication::processEvents();
    ASSERT_EQ(view.buttons().size(), 3);
    EXPECT_TRUE(view.emptyText()->isHidden());
    EXPECT_EQ(view.buttons()[0]->size(), QSize(36, 36));
    view.resize(300, 200);
    showInWindow(view);
    saveScreenshot(view, QStringLiteral("emoji-widget-view"));
    const QList<QWidget*> tiles = view.buttons();
    // QPointer turns null when its tile is deleted, so a rebuilt tile cannot pass for the old one
    // by landing at the same address.
    const QList<QPointer<QWidget>> before(tiles.begin(), tiles.end());
    leftPress(view.buttons()[2]);
    EXPECT_EQ(board.contents()->text(), scalar(0x1F44D));
    EXPECT_EQ(manager.recentEmojis().first(), scalar(0x1F44D));

    // The emoji used moves to the front with its tile, and one more coming makes only its own tile.
    const auto firstShown = [&] {
        // Polled while the row may be changing, so an empty list gives an empty string instead of
        // an index out of range.
        return view.buttons().isEmpty() ? QString() : view.buttons()[0]->property("emoji").toString();
    };
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return firstShown() == scalar(0x1F44D); }));
    // The tiles stood as 1F525, 1F389, 1F44D. Using the third puts before[2] in front and keeps
    // the other two in order.
    EXPECT_EQ(view.buttons(), (QList<QWidget*>{before[2], before[0], before[1]}));
    manager.useEmoji(scalar(0x1F680));
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return firstShown() == scalar(0x1F680); }));
    EXPECT_EQ(view.buttons().mid(1), (QList<QWidget*>{before[2], before[0], before[1]}));
    // Kept tiles are laid out anew in the flow: each stands where its place in the order puts it.
    QApplication::processEvents();
    // Growing x values hold as long as the flow stays on one row: four tiles of 36 take 144 of the
    // 300 pixels, before spacing. More tiles or a narrower view would wrap and fail this.
    for (int i = 1; i < view.buttons().size(); ++i)
        EXPECT_GT(view.buttons()[i]->x(), view.buttons()[i - 1]->x()) << i;
    saveScreenshot(view, QStringLiteral("emoji-widget-view-after-use"));
}

} // namespace
} // namespace tessarine::widgets::desk
