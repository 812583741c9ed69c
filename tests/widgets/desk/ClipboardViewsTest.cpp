// The clipboard strip item, its popovers and the main view, offscreen.
#include "DeskViewFixture.h"
#include "widgets/desk/ClipboardSettings.h"
#include "strip/MagnifiableItem.h"
#include "strip/StripItemChrome.h"

#include "widgets/desk/ClipboardManager.h"
#include "widgets/desk/ClipboardMenuBarView.h"
#include "widgets/desk/ClipboardPopoverContent.h"
#include "widgets/desk/ClipboardWidgetView.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

namespace tessarine::widgets::desk {
namespace {

namespace pasteboard = platform::pasteboard;

class ClipboardViewsTest : public testing::DeskViewTest {
protected:
    std::unique_ptr<ClipboardManager> manager = std::make_unique<ClipboardManager>(board, clock, timers.scheduler());

    void copyText(const QString& text)
    {
        board.setContents(pasteboard::stringContents(text));
        advanceMs(ClipboardManager::kPollIntervalMs);
        advanceMs(ClipboardManager::kSecondLookDelayMs);
    }
    void copyImage(QColor color)
    {
        auto data = std::make_unique<QMimeData>();
        data->setData(pasteboard::kPngType, png(color));
        board.setContents(std::move(data));
        advanceMs(ClipboardManager::kPollIntervalMs);
        settle();
        advanceMs(ClipboardManager::kSecondLookDelayMs);
    }
    void copyFile(const QString& name)
    {
        board.setContents(pasteboard::fileURLContents(home.file(name)));
        advanceMs(ClipboardManager::kPollIntervalMs);
        settle();
        advanceMs(ClipboardManager::kSecondLookDelayMs);
    }
    // A picture or a copied file is read and prepared on a worker before it is recorded.
    void settle()
    {
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !manager->isReading(); }));
    }

    static QStringList tooltips(const ClipboardMenuBarView& view)
    {
        QStringList list;
        for (const ClipboardIconButton* button : view.buttons())
            list.append(button->toolTip());
        return list;
    }
};

TEST_F(ClipboardViewsTest, StripDrawsOneIconPerCategoryInStripOrderWithCountsInTooltips)
{
    copyText(QStringLiteral("plain words"));
    copyImage(Qt::red);
    copyText(QStringLiteral("221 Baker Street"));
    copyText(QStringLiteral("1 Main Rd"));
    copyText(QStringLiteral("#ff8800"));
    copyText(QStringLiteral("https://example.org"));
    copyFile(QStringLiteral("notes.txt"));
    copyText(QStringLiteral("rgb(0, 128, 255)"));

    ClipboardMenuBarView view(*manager, store, false);
    showInWindow(view);
    EXPECT_EQ(tooltips(view),
              (QStringList{QStringLiteral("1 file(s) in history"), QStringLiteral("1 link(s) in history"),
                           QStringLiteral("2 color(s) in history"), QStringLiteral("2 color(s) in history"),
                           QStringLiteral("2 address(s) in history"), QStringLiteral("1 image(s) in history"),
                           QStringLiteral("1 text(s) in history")}));
    const QList<ClipboardIconButton*> buttons = view.buttons();
    EXPECT_EQ(buttons[2]->drawnKind(), ClipboardIconButton::Kind::swatch);
    EXPECT_EQ(buttons[5]->drawnKind(), ClipboardIconButton::Kind::thumbnail);
    EXPECT_EQ(buttons[0]->symbol(), QStringLiteral("folder"));
    EXPECT_EQ(view.emptySymbol(), nullptr);
    saveScreenshot(view, QStringLiteral("clipboard-strip"));
    saveScreenshot(view, QStringLiteral("clipboard-strip-dark"), true);
}

TEST_F(ClipboardViewsTest, EmptyHistoryShowsOnlyTheDimmedSymbol)
{
    ClipboardMenuBarView view(*manager, store, false);
    showInWindow(view);
    ASSERT_NE(view.emptySymbol(), nullptr);
    EXPECT_TRUE(view.buttons().isEmpty());
    EXPECT_TRUE(view.emptySymbol()->toolTip().isEmpty());
    EXPECT_TRUE(view.emptySymbol()->testAttribute(Qt::WA_TransparentForMouseEvents));

    // Entries only in categories whose count is 0 draw nothing at all.
    clipboardSettings::countTexts.set(store, 0);
    copyText(QStringLiteral("hidden"));
    EXPECT_TRUE(view.buttons().isEmpty());
    EXPECT_EQ(view.emptySymbol(), nullptr);
    // A negative stored count acts as 0.
    clipboardSettings::countTexts.set(store, -3);
    EXPECT_TRUE(view.itemsForType(ClipboardPopoverType::texts).isEmpty());
}

// Dimmed, the empty-history symbol still stands out from a mid-grey desktop in the light look (3:1,
// the least a symbol needs), and still reads as dimmed next to full-strength text.
TEST_F(ClipboardViewsTest, DimmedSymbolStaysVisibleInTheLightLook)
{
    const QColor text(28, 28, 30);
    const QColor desktop(128, 128, 128);
    ClipboardMenuBarView view(*manager, store, false);
    QPalette palette = view.palette();
    palette.setColor(QPalette::WindowText, text);
    view.setPalette(palette);
    showInWindow(view);
    QWidget* symbol = view.emptySymbol();
    ASSERT_NE(symbol, nullptr);
    tessarine::testing::drawSymbols(*symbol);
    QImage image(symbol->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(desktop);
    symbol->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    double best = 1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            best = std::max(best, tessarine::strip::contrastRatio(image.pixelColor(x, y), desktop));
    }
    EXPECT_GE(best, 3.0);
    EXPECT_LT(best, tessarine::strip::contrastRatio(text, desktop) - 0.5);
}

TEST_F(ClipboardViewsTest, ImageRunIsCutToTheSmallerLimitWhileThePopoverListsTheCategoryCount)
{
    for (int i = 0; i < 8; ++i)
        copyImage(QColor::fromHsv(i * 40, 200, 200));
    clipboardSettings::countImages.set(store, 10);
    clipboardSettings::widgetImageCount.set(store, 3);
    ClipboardMenuBarView view(*manager, store, false);
    showInWindow(view);
    ASSERT_EQ(view.buttons().size(), 3);
    EXPECT_EQ(view.buttons()[0]->toolTip(), QStringLiteral("8 image(s) in history"));

    // Right-click the second thumbnail: the popover lists all 8, under the first thumbnail.
    rightPress(view.buttons()[1]);
    EXPECT_EQ(view.activePopover(), ClipboardPopoverType::images);
    EXPECT_EQ(view.popoverItemsSnapshot().size(), 8);
    strip::StripPopover* popover = view.openPopover();
    ASSERT_NE(popover, nullptr);
    // As tall as its list (at most 200), within 240 by 280, and the arrow: no empty band under the list.
    auto* content = popover->findChild<ClipboardPopoverContent*>();
    ASSERT_NE(content, nullptr);
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return popover->height() == content->scrollArea()->height() + 8; }))
        << popover->height();
    EXPECT_EQ(popover->width(), 240);
    const QRect first = strip::globalRectOf(view.buttons()[0]);
    EXPECT_NEAR(popover->geometry().center().x(), first.center().x(), 1);
    EXPECT_GE(popover->geometry().top(), first.bottom());
    saveScreenshot(*popover, QStringLiteral("clipboard-images-popover"));

    // The same right click again closes it.
    rightPress(view.buttons()[2]);
    EXPECT_FALSE(view.activePopover().has_value());
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return view.openPopover() == nullptr; }));

    clipboardSettings::countImages.set(store, 2);
    clipboardSettings::widgetImageCount.set(store, 5);
    ASSERT_EQ(view.buttons().size(), 2);
    EXPECT_EQ(view.buttons()[0]->toolTip(), QStringLiteral("2 image(s) in history"));
}

// Twenty swatches asked for, alone or beside thumbnails and every other category, at the strip's
// scales: the item, with the padding its background may add, stays within the strip's longest item
// (which would cut it and draw "…"); the runs of swatches and thumbnails give way, the longer first;
// every category keeps an icon, and each icon's popover still lists the whole category.
TEST_F(ClipboardViewsTest, ManySwatchesGiveWaySoTheItemFitsAndEveryCategoryStaysReachable)
{
    for (const auto& [name, setting] : clipboardSettings::categoryCounts())
        setting->set(store, 20);
    clipboardSettings::widgetColorCount.set(store, 20);
    clipboardSettings::widgetImageCount.set(store, 20);
    const auto fits = [&](ClipboardMenuBarView& view, double scale) {
        return view.sizeHint().width() + strip::widestItemChromePadding(scale) <= strip::maxStripItemLength(scale);
    };
    const auto swatches = [](const ClipboardMenuBarView& view) {
        int count = 0;
        for (const ClipboardIconButton* button : view.buttons())
            count += button->drawnKind() == ClipboardIconButton::Kind::swatch ? 1 : 0;
        return count;
    };

    // Twenty colours and nothing else: at the strip's scale 1 one gives way; from scale 2 on all show.
    for (int i = 0; i < 20; ++i)
        copyText(QColor::fromHsv(i * 18, 200, 200).name());
    for (const double scale : {1.0, 2.0}) {
        store.setTessarineMenuBarScale(scale);
        ClipboardMenuBarView view(*manager, store, false);
        EXPECT_TRUE(fits(view, scale)) << scale;
        EXPECT_EQ(swatches(view), scale == 1.0 ? 19 : 20) << scale;
    }

    // Twelve colours, two pictures and one of every other category.
    copyImage(Qt::red);
    copyImage(Qt::blue);
    copyText(QStringLiteral("plain words"));
    copyText(QStringLiteral("https://example.org/page"));
    copyText(QStringLiteral("int main() { return 0; }"));
    copyText(QStringLiteral("someone@example.org"));
    copyText(QStringLiteral("1 Main Street, Springfield"));
    copyFile(QStringLiteral("notes.txt"));
    ASSERT_EQ(manager->items().size(), ClipboardManager::kMaxItems);
    for (const double scale : {1.0, 2.0, 3.0}) {
        SCOPED_TRACE(scale);
        store.setTessarineMenuBarScale(scale);
        ClipboardMenuBarView view(*manager, store, false);
        showInWindow(view);
        EXPECT_TRUE(fits(view, scale));
        QStringList categories;
        for (ClipboardIconButton* button : view.buttons()) {
            if (!categories.contains(button->toolTip()))
                categories << button->toolTip();
        }
        EXPECT_EQ(categories.size(), 8) << "files, links, code, colours, e-mails, addresses, images, texts";
        EXPECT_GE(swatches(view), 1);
        // Each category's first icon opens its popover with the whole category.
        for (ClipboardIconButton* button : view.buttons()) {
            if (button->drawnKind() != ClipboardIconButton::Kind::swatch)
                continue;
            rightPress(button);
            EXPECT_EQ(view.activePopover(), ClipboardPopoverType::colors);
            EXPECT_EQ(view.popoverItemsSnapshot().size(), 12);
            rightPress(button);
            break;
        }
        if (scale == 1.0)
            saveScreenshot(view, QStringLiteral("clipboard-strip-every-category"));
    }
}

TEST_F(ClipboardViewsTest, RightClickOnAnotherCategorySwitchesThePopover)
{
    copyText(QStringLiteral("let a = 1"));
    copyText(QStringLiteral("https://one.example"));
    copyText(QStringLiteral("https://two.example"));
    ClipboardMenuBarView view(*manager, store, false);
    showInWindow(view);
    rightPress(view.buttons()[1]); // code
    QPointer<strip::StripPopover> codePopover = view.openPopover();
    ASSERT_TRUE(codePopover);

    view.categoryRightClick(ClipboardPopoverType::links);
    EXPECT_EQ(view.activePopover(), ClipboardPopoverType::links);
    EXPECT_EQ(view.popoverItemsSnapshot().size(), 2);
    // The code popover closed first; its close report did not clear the links popover that replaced it.
    // (Checked before events run: the offscreen platform deactivates the program once a window closes,
    // and Qt then closes every popup.)
    ASSERT_TRUE(!codePopover || !codePopover->isVisible());
    ASSERT_NE(view.openPopover(), nullptr);
    EXPECT_NE(view.openPopover(), codePopover.data());
    auto* content = qobject_cast<ClipboardPopoverContent*>(view.openPopover()->content());
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->items().first().content, QStringLiteral("https://two.example"));

    // Closed by any other means (a click elsewhere), the strip returns to no open popover.
    view.openPopover()->close();
    EXPECT_FALSE(view.activePopover().has_value());
}

TEST_F(ClipboardViewsTest, LeftClicksCopyTheirOwnEntry)
{
    copyImage(Qt::red);
    copyImage(Qt::blue);
    copyText(QStringLiteral("https://old.example"));
    copyText(QStringLiteral("https://new.example"));
    ClipboardMenuBarView view(*manager, store, false);
    showInWindow(view);
    ASSERT_EQ(view.buttons().size(), 3); // links, blue, red
    leftPress(view.buttons()[2]);
    // The picture goes back as the bytes it came as.
    EXPECT_EQ(board.contents()->data(pasteboard::kPngType), png(Qt::red));
    EXPECT_TRUE(view.buttons()[2]->isPressed());
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return !view.buttons()[2]->isPressed(); }));

    leftPress(view.buttons()[0]);
    EXPECT_EQ(board.contents()->text(), QStringLiteral("https://new.example"));
    // Copies from the strip never come back as entries.
    advanceMs(1000);
    EXPECT_EQ(manager->items().size(), 4);
}

TEST_F(ClipboardViewsTest, OpenPopoverKeepsItsListWhileTheStripFollowsTheHistory)
{
    copyText(QStringLiteral("first"));
    ClipboardMenuBarView view(*manager, store, false);
    showInWindow(view);
    rightPress(view.buttons()[0]);
    auto* content = qobject_cast<ClipboardPopoverContent*>(view.openPopover()->content());
    ASSERT_NE(content, nullptr);
    copyText(QStringLiteral("second"));
    copyText(QStringLiteral("https://example.org"));
    EXPECT_EQ(view.buttons().size(), 2);
    EXPECT_EQ(view.buttons()[1]->toolTip(), QStringLiteral("2 text(s) in history"));
    ASSERT_NE(view.openPopover(), nullptr);
    EXPECT_EQ(view.openPopover()->content(), content);
    EXPECT_EQ(content->items().size(), 1);
}

TEST_F(ClipboardViewsTest, ColourWithoutAColourShowsThePaletteSymbol)
{
    copyText(QStringLiteral("rgb(1, 2)"));
    ClipboardMenuBarView view(*manager, store, false);
    ASSERT_EQ(view.buttons().size(), 1);
    EXPECT_EQ(view.buttons()[0]->drawnKind(), ClipboardIconButton::Kind::symbol);
    EXPECT_EQ(view.buttons()[0]->symbol(), QStringLiteral("paintpalette"));
}

TEST_F(ClipboardViewsTest, PreviewDrawsSymbolsAtSeventeenWhateverTheScale)
{
    copyText(QStringLiteral("words"));
    copyText(QStringLiteral("#00ff00"));
    copyImage(Qt::green);
    store.setTessarineMenuBarScale(2);
    ClipboardMenuBarView preview(*manager, store, true);
    ClipboardMenuBarView strip(*manager, store, false);
    EXPECT_EQ(preview.iconPointSize(), 17);
    EXPECT_EQ(strip.iconPointSize(), 34);
    // images, then the swatch and the text button, in strip order: colours, images, texts
    EXPECT_EQ(preview.buttons()[0]->iconSize(), QSizeF(16, 16));
    EXPECT_EQ(strip.buttons()[0]->iconSize(), QSizeF(16, 16));
    EXPECT_EQ(preview.buttons()[1]->iconSize(), QSizeF(20, 20));
    EXPECT_EQ(strip.buttons()[1]->iconSize(), QSizeF(20, 20));
    EXPECT_EQ(preview.buttons()[2]->iconSize(), QSizeF(17, 17));
    EXPECT_EQ(strip.buttons()[2]->iconSize(), QSizeF(34, 34));
    EXPECT_TRUE(preview.buttons()[2]->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(ClipboardViewsTest, CollapsedShowsOneSymbolForTheFiveNewest)
{
    for (int i = 0; i < 7; ++i)
        copyText(QStringLiteral("text %1").arg(i));
    clipboardSettings::collapsed.set(store, true);
    clipboardSettings::magnifyOnHover.set(store, true);
    ClipboardMenuBarView view(*manager, store, false);
    showInWindow(view);
    ASSERT_EQ(view.buttons().size(), 1);
    EXPECT_EQ(view.buttons()[0]->symbol(), QStringLiteral("doc.on.clipboard"));
    EXPECT_EQ(view.buttons()[0]->toolTip(), QStringLiteral("5 clipboard item(s)"));
    EXPECT_FALSE(view.buttons()[0]->magnifyOnHover());
    rightPress(view.buttons()[0]);
    EXPECT_TRUE(view.collapsedPopoverShown());
    EXPECT_EQ(view.popoverItemsSnapshot().size(), 5);
    leftPress(view.buttons()[0]);
    EXPECT_EQ(board.contents()->text(), QStringLiteral("text 6"));

    clipboardSettings::collapsed.set(store, false);
    EXPECT_TRUE(view.buttons()[0]->magnifyOnHover());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(view.buttons()[0], &enter);
    EXPECT_EQ(view.buttons()[0]->targetScale(), QuickCopyIconButton::kHoverScale);
}

TEST_F(ClipboardViewsTest, PopoverListScrollsPastFourRowsAndCopiesOnClick)
{
    ClipboardPopoverContent empty({}, {});
    showInWindow(empty);
    EXPECT_EQ(empty.scrollArea(), nullptr);
    EXPECT_EQ(empty.findChild<QLabel*>(QStringLiteral("noItems"))->text(), QStringLiteral("No items"));

    for (int i = 0; i < 6; ++i)
        copyText(QStringLiteral("entry %1 ").arg(i) + QString(80, u'x'));
    QList<ClipboardItem> copied;
    ClipboardPopoverContent content(manager->items(), [&](const ClipboardItem& item) { copied.append(item); });
    content.resize(ClipboardPopoverContent::kPopoverSize);
    showInWindow(content);
    ASSERT_NE(content.scrollArea(), nullptr);
    EXPECT_EQ(content.scrollArea()->height(), ClipboardPopoverContent::kMaximumListHeight);
    EXPECT_GT(content.scrollArea()->verticalScrollBar()->maximum(), 0);
    const QList<QWidget*> rows = content.rows();
    ASSERT_EQ(rows.size(), 6);
    EXPECT_GE(rows[0]->height(), 52);
    // A long preview stays on at most two lines.
    const QLabel* text = rows[0]->findChild<QLabel*>(QStringLiteral("displayText"));
    EXPECT_LE(text->height(), 2 * QFontMetrics(text->font()).lineSpacing() + 1);
    // A word wider than the popover does not widen it: its rows and their copy marks stay inside.
    EXPECT_LE(content.width(), ClipboardPopoverContent::kPopoverSize.width());
    EXPECT_LE(rows[0]->mapTo(&content, QPoint(rows[0]->width(), 0)).x(), content.width());
    leftPress(rows[1]);
    ASSERT_EQ(copied.size(), 1);
    EXPECT_EQ(copied[0].id, manager->items()[1].id);
    EXPECT_EQ(content.rows().size(), 6);
    saveScreenshot(content, QStringLiteral("clipboard-popover"));
}

// A popover of one short entry ends under it; one of nothing keeps the least height for "No items".
TEST_F(ClipboardViewsTest, PopoverFitsShortListsWithoutAnEmptyBand)
{
    copyText(QStringLiteral("https://example.org"));
    ClipboardMenuBarView view(*manager, store, false);
    showInWindow(view);
    ASSERT_FALSE(view.buttons().isEmpty());
    rightPress(view.buttons()[0]);
    strip::StripPopover* popover = view.openPopover();
    ASSERT_NE(popover, nullptr);
    auto* content = popover->findChild<ClipboardPopoverContent*>();
    ASSERT_NE(content, nullptr);
    ASSERT_EQ(content->rows().size(), 1);
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return popover->height() == 120 + 8; })) << popover->height();
    const int below =
        content->height() - content->rows()[0]->mapTo(content, QPoint(0, content->rows()[0]->height())).y();
    EXPECT_LE(below, 120 - 52) << "what is left under the one row is the least height's rest, no more";
    saveScreenshot(*popover, QStringLiteral("clipboard-short-popover"));
    EXPECT_FALSE(content->scrollArea()->verticalScrollBar()->isVisible()) << "nothing to scroll";

    const strip::PopoverSizeRange range = ClipboardPopoverContent::kPopoverSizeRange;
    ClipboardPopoverContent empty({}, {});
    EXPECT_EQ(strip::fittedPopoverSize(empty.sizeHint(), range), QSize(240, 120));
}

// Emoji in an entry are drawn from the colour emoji font, whatever the text font carries; everything
// else of the entry stays literal text, markup included.
TEST_F(ClipboardViewsTest, RowsDrawEmojiInColourAndTheRestAsPlainText)
{
    copyText(QString::fromUtf8("<b>party</b> \xF0\x9F\x8E\x89 \xE2\x9D\xA4\xEF\xB8\x8F \xC2\xA9 & 1"));
    ClipboardPopoverContent content(manager->items(), {});
    content.resize(ClipboardPopoverContent::kPopoverSize);
    showInWindow(content);
    ASSERT_EQ(content.rows().size(), 1);
    auto* text = content.rows()[0]->findChild<QLabel*>(QStringLiteral("displayText"));
    ASSERT_NE(text, nullptr);
    const QString html = text->text();
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;party&lt;/b&gt;"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("&amp; 1")));
    EXPECT_EQ(html.count(QStringLiteral("Noto Color Emoji")), 2)
        << "the party popper and the red heart, not the copyright sign";

    // Drawn: the emoji bring colour into a row that is otherwise grey text.
    const QImage image = text->grab().toImage();
    int colourful = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colourful += image.pixelColor(x, y).hsvSaturation() > 120 && image.pixelColor(x, y).value() > 80 ? 1 : 0;
    EXPECT_GT(colourful, 10);
    saveScreenshot(content, QStringLiteral("clipboard-emoji-row"));
}

// Inside a dark popover the list's scroll bar is drawn in the popover's light-on-dark colours.
TEST_F(ClipboardViewsTest, PopoverScrollBarFollowsThePopoversColours)
{
    for (int i = 0; i < 6; ++i)
        copyText(QStringLiteral("entry %1").arg(i));
    QWidget dark;
    QPalette palette = dark.palette();
    palette.setColor(QPalette::Window, QColor(30, 30, 32));
    palette.setColor(QPalette::WindowText, QColor(235, 235, 235));
    palette.setColor(QPalette::Base, QColor(30, 30, 32));
    palette.setColor(QPalette::Button, QColor(45, 45, 48));
    dark.setPalette(palette);
    dark.setAutoFillBackground(true);
    dark.resize(ClipboardPopoverContent::kPopoverSize);
    auto* content = new ClipboardPopoverContent(manager->items(), {});
    content->setParent(&dark);
    content->resize(ClipboardPopoverContent::kPopoverSize);
    showInWindow(dark);
    QScrollBar* bar = content->scrollArea()->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    const QImage image = bar->grab().toImage();
    int light = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            light += image.pixelColor(x, y).lightness() > 150 ? 1 : 0;
    // Only the handle is light; a classic light trough would make most of the bar light.
    EXPECT_LT(light, image.width() * image.height() / 2);
    EXPECT_GT(light, 0) << "the handle shows";
    saveScreenshot(dark, QStringLiteral("clipboard-dark-scrollbar"));
}

TEST_F(ClipboardViewsTest, MainViewShowsNewestImagesAndFiveOthersByDate)
{
    ClipboardWidgetView emptyView(*manager, store);
    EXPECT_NE(emptyView.findChild<QLabel*>(QStringLiteral("clipboardEmpty")), nullptr);

    for (int i = 0; i < 15; ++i) {
        clock.advanceSeconds(1);
        if (i % 2 == 0 && i < 14)
            copyImage(QColor::fromHsv(i * 20, 255, 255));
        else
            copyText(QStringLiteral("note %1").arg(i));
    }
    ClipboardWidgetView view(*manager, store);
    showInWindow(view);
    const QList<ClipboardItem> shown = view.displayItems();
    ASSERT_EQ(shown.size(), 10);
    EXPECT_EQ(
        std::count_if(shown.begin(), shown.end(), [](const ClipboardItem& item) { return item.imageData.has_value(); }),
        5);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end(),
                               [](const ClipboardItem& a, const ClipboardItem& b) { return a.date > b.date; }));
    EXPECT_EQ(view.rows().size(), 10);
    saveScreenshot(view, QStringLiteral("clipboard-widget-view"));

    // One more copy adds one row; the rows of the entries still shown stay the widgets they were.
    const QList<QWidget*> before = view.rows();
    clock.advanceSeconds(1);
    copyText(QStringLiteral("one more"));
    ASSERT_EQ(view.rows().size(), 10);
    EXPECT_EQ(view.rows().mid(1, 4), before.mid(0, 4)) << "the newest texts' rows are kept";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int kept = 0;
    for (QWidget* row : view.rows())
        kept += before.contains(row) ? 1 : 0;
    EXPECT_EQ(kept, 9) << "one row made, the oldest text's dropped";

    clipboardSettings::countImages.set(store, 2);
    EXPECT_EQ(view.rows().size(), 7);

    // Only images with an images count of 0: an empty list, not the empty-history text.
    ClipboardItem image;
    image.imageData = png(Qt::red);
    const QList<ClipboardItem> images = {image};
    EXPECT_TRUE(ClipboardWidgetView::displayItems(images, 0, 5).isEmpty());
}

} // namespace
} // namespace tessarine::widgets::desk
