// The helpers every widget reuses: the popover anchor, the right-click overlays, the symbol button and the
// image helpers.
#include "platform/IconThemeGuard.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/symbols/IconThemeFiles.h"
#include "platform/symbols/SymbolRenderings.h"
#include "strip/BoundedTextInput.h"
#include "strip/ImageHelpers.h"
#include "strip/ItemPressFilter.h"
#include "strip/MagnifyEffect.h"
#include "strip/MenuBarTimeText.h"
#include "strip/PictureCache.h"
#include "strip/PopoverAnchor.h"
#include "strip/RightClickOverlay.h"
#include "strip/StripFocusRing.h"
#include "strip/StripPopover.h"
#include "strip/SymbolButton.h"
#include "support/MadePictures.h"
#include "support/ShownPixels.h"
#include "support/Screenshots.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QAbstractButton>
#include <QAction>
#include <QLibraryInfo>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QThread>
#include <QToolButton>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <tuple>

#include <sys/stat.h>

using namespace tessarine::strip;

namespace {

struct AnchorFixture {
    AnchorFixture()
    {
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(400, 40);
        item = new QWidget(&window);
        item->setGeometry(100, 5, 60, 30);
        anchor = new PopoverAnchor(item);
        window.show();
    }
    void present(bool presented, const QString& text = QStringLiteral("content"))
    {
        anchor->updatePopover(
            presented, [this] { ++dismissals; }, [text] { return new QLabel(text); });
    }
    QWidget window;
    QWidget* item;
    PopoverAnchor* anchor;
    int dismissals = 0;
};

} // namespace

TEST(StripPopoverAnchor, ShowsRefreshesAndClosesWithTheFlag)
{
    AnchorFixture f;
    f.present(true);
    StripPopover* popover = f.anchor->popover();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->edge(), StripPopover::Edge::below);
    EXPECT_EQ(popover->width(), 300);
    EXPECT_GE(popover->geometry().top(), globalRectOf(f.item).bottom());

    f.present(true, QStringLiteral("fresh"));
    EXPECT_EQ(f.anchor->popover(), popover) << "an open popover refreshes in place";
    EXPECT_EQ(qobject_cast<QLabel*>(popover->content())->text(), QStringLiteral("fresh"));
    EXPECT_EQ(f.dismissals, 0);

    f.present(false);
    EXPECT_EQ(f.anchor->popover(), nullptr);
    EXPECT_EQ(f.dismissals, 1) << "the close reports back through the popover, once";

    f.present(true);
    EXPECT_NE(f.anchor->popover(), nullptr) << "the next presentation makes a new popover";
}

namespace {

// A button that paints itself, as a mood tile or a habit row does.
class PaintedButton : public QAbstractButton {
public:
    explicit PaintedButton(const QString& name, QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(name);
        setFocusPolicy(Qt::StrongFocus);
        setFixedSize(60, 30);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::gray); }
};

} // namespace

// Keys moving through a popover leave a ring on a button that paints itself and draws no focus; the
// style's buttons and a button that draws its own focus get none, and the ring goes with the keys.
TEST(StripPopoverAnchor, KeysMovingThroughAPopoverRingWhatDrawsNoFocusOfItsOwn)
{
    AnchorFixture f;
    QPointer<QWidget> content;
    f.anchor->updatePopover(
        true, [] {},
        [&content] {
            auto* holder = new QWidget;
            auto* row = new QVBoxLayout(holder);
            row->addWidget(new PaintedButton(QStringLiteral("painted"), holder));
            row->addWidget(new QPushButton(QStringLiteral("Styled"), holder));
            auto* own = new PaintedButton(QStringLiteral("ownFocus"), holder);
            own->setProperty(kPaintsOwnFocus, true);
            row->addWidget(own);
            content = holder;
            return holder;
        });
    StripPopover* popover = f.anchor->popover();
    ASSERT_NE(popover, nullptr);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return popover->isVisible(); }));
    ASSERT_TRUE(content);
    auto* painted = content->findChild<QWidget*>(QStringLiteral("painted"));
    auto* styled = content->findChild<QPushButton*>();
    auto* own = content->findChild<QWidget*>(QStringLiteral("ownFocus"));

    const struct {
        QWidget* target;
        bool ringed;
    } cases[] = {{painted, true}, {styled, false}, {own, false}, {painted, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target->objectName().toStdString() + " " + c.target->metaObject()->className());
        c.target->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return c.target->hasFocus(); }));
        EXPECT_EQ(StripFocusRing::isShown(c.target), c.ringed);
        for (QWidget* other : std::initializer_list<QWidget*>{painted, styled, own}) {
            if (other != c.target) {
                EXPECT_FALSE(StripFocusRing::isShown(other))
                    << "a ring stayed behind on " << other->objectName().toStdString();
            }
        }
    }
    f.present(false);
}

TEST(StripFocusRingPlace, TheRingGoesAroundItsItemCoveringNoneOfItAndLeavesWithIt)
{
    // An item whose text fills it edge to edge, as a two-line item does at a large scale, laid out
    // with room beside it as on the strip.
    QWidget strip;
    strip.setAttribute(Qt::WA_DontShowOnScreen);
    strip.resize(120, 40);
    auto* item = new QLabel(&strip);
    item->setAutoFillBackground(true);
    QPalette filled = item->palette();
    filled.setColor(QPalette::Window, QColor(20, 200, 90));
    item->setPalette(filled);
    item->setGeometry(40, 8, 40, 24);
    strip.show();
    // Its text, that is all of it but the corners' last pixels.
    const auto itemPixels = [&] { return strip.grab(item->geometry().adjusted(2, 2, -2, -2)).toImage(); };
    const QImage bare = itemPixels();

    StripFocusRing::set(item, true);
    ASSERT_TRUE(StripFocusRing::isShown(item));
    const QImage ringed = strip.grab().toImage();
    EXPECT_EQ(itemPixels(), bare) << "the ring was drawn over the item";
    const auto changedAt = [&](QPoint at) { return ringed.pixelColor(at) != strip.palette().color(QPalette::Window); };
    EXPECT_TRUE(changedAt({item->geometry().left() - 2, item->geometry().center().y()})) << "no ring beside the item";

    // It follows the item, and a ring taken away or an item gone leaves nothing behind.
    item->move(10, 8);
    EXPECT_EQ(itemPixels(), bare);
    StripFocusRing::set(item, false);
    EXPECT_FALSE(StripFocusRing::isShown(item));
    StripFocusRing::set(item, true);
    delete item;
    EXPECT_EQ(strip.findChild<StripFocusRing*>(), nullptr);
    auto* next = new QLabel(&strip);
    EXPECT_FALSE(StripFocusRing::isShown(next));
}

TEST(StripPopoverAnchor, AnEmptyAnchorShowsNothingAndClosesAnOpenPopover)
{
    AnchorFixture f;
    f.present(true);
    ASSERT_NE(f.anchor->popover(), nullptr);
    f.item->resize(0, 0);
    f.present(true);
    EXPECT_EQ(f.anchor->popover(), nullptr);
    EXPECT_EQ(f.dismissals, 1);
    f.present(true);
    EXPECT_EQ(f.anchor->popover(), nullptr);
}

TEST(StripPopoverAnchor, OutsideClicksCloseOnceAndAClickOnTheItemDoesNotReopen)
{
    AnchorFixture f;
    f.present(true);
    QPointer<StripPopover> popover = f.anchor->popover();
    ASSERT_TRUE(popover);
    const QPoint onItem = popover->mapFromGlobal(globalRectOf(f.item).center());
    QTest::mousePress(popover, Qt::LeftButton, {}, onItem);
    EXPECT_EQ(f.anchor->popover(), nullptr);
    EXPECT_EQ(f.dismissals, 1);
    EXPECT_TRUE(popover->testAttribute(Qt::WA_NoMouseReplay)) << "the closing press must not reach the item";

    f.present(true);
    QPointer<StripPopover> second = f.anchor->popover();
    QTest::mousePress(second, Qt::LeftButton, {}, QPoint(-200, 300));
    EXPECT_EQ(f.dismissals, 2);
}

TEST(StripPopoverAnchor, APressBesideThePopoverClosesItAndActsWhereItLanded)
{
    QWidget window;
    window.setGeometry(100, 100, 400, 40);
    auto* item = new QWidget(&window);
    item->setGeometry(10, 5, 60, 30);
    auto* other = new QPushButton(QStringLiteral("Other"), &window);
    other->setGeometry(250, 5, 60, 30);
    auto* anchor = new PopoverAnchor(item);
    window.show();
    int dismissals = 0;
    anchor->updatePopover(
        true, [&] { ++dismissals; }, [] { return new QLabel(QStringLiteral("content")); });
    QPointer<StripPopover> popover = anchor->popover();
    ASSERT_TRUE(popover);
    int clicks = 0;
    QObject::connect(other, &QPushButton::clicked, [&] { ++clicks; });
    QTest::mousePress(popover, Qt::LeftButton, {}, popover->mapFromGlobal(globalRectOf(other).center()));
    EXPECT_EQ(dismissals, 1);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return clicks == 1; })) << "clicks: " << clicks;
    // A second delivery would be a posted press still waiting.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 1) << "delivered once, whether or not the platform replays presses itself";
}

TEST(StripPopoverAnchor, AStalePopoversCloseReleasesNothingElse)
{
    AnchorFixture f;
    f.present(true);
    QPointer<StripPopover> first = f.anchor->popover();
    f.present(false);
    f.present(true);
    StripPopover* second = f.anchor->popover();
    ASSERT_TRUE(first);
    ASSERT_NE(first.data(), second);
    emit first->closed();
    EXPECT_EQ(f.anchor->popover(), second);
    EXPECT_EQ(f.dismissals, 1);
}

TEST(StripPopoverAnchor, AnItemPressFilterLetsPressesOnOtherPartsReachTheItem)
{
    QWidget window;
    window.setGeometry(100, 100, 400, 40);
    auto* item = new QWidget(&window);
    item->setGeometry(10, 5, 120, 30);
    // The item's left half shows what the popover shows; its right half is another part.
    auto* otherPart = new QPushButton(QStringLiteral("Other"), item);
    otherPart->setGeometry(60, 0, 60, 30);
    auto* anchor = new PopoverAnchor(item);
    window.show();
    const QRect itemRect = globalRectOf(item);
    setItemPressFilter(
        anchor, [itemRect](const QPoint& global, Qt::MouseButton) { return global.x() < itemRect.center().x(); });
    int dismissals = 0;
    int clicks = 0;
    QObject::connect(otherPart, &QPushButton::clicked, [&] { ++clicks; });
    auto present = [&] {
        anchor->updatePopover(
            true, [&] { ++dismissals; }, [] { return new QLabel(QStringLiteral("content")); });
        return QPointer<StripPopover>(anchor->popover());
    };

    QPointer<StripPopover> popover = present();
    ASSERT_TRUE(popover);
    QTest::mousePress(popover, Qt::LeftButton, {}, popover->mapFromGlobal(globalRectOf(otherPart).center()));
    EXPECT_EQ(dismissals, 1);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return clicks == 1; })) << "clicks: " << clicks;

    // A press on the part the popover belongs to only closes it.
    popover = present();
    ASSERT_TRUE(popover);
    QTest::mousePress(popover, Qt::LeftButton, {}, popover->mapFromGlobal(itemRect.topLeft() + QPoint(2, 2)));
    EXPECT_EQ(dismissals, 2);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 1);
}

TEST(StripPopoverAnchor, AKeyedPopoverStaysForItsKeyAndIsReplacedForAnother)
{
    AnchorFixture f;
    auto present = [&](bool presented, std::optional<QString> key) {
        f.anchor->updateKeyedPopover(
            presented, key, [&f] { ++f.dismissals; }, [key] { return new QLabel(key.value_or(QString())); });
    };
    present(true, QStringLiteral("documents"));
    QPointer<StripPopover> first = f.anchor->popover();
    ASSERT_TRUE(first);
    present(true, QStringLiteral("documents"));
    EXPECT_EQ(f.anchor->popover(), first.data()) << "the same key keeps what it shows";

    // The replaced popover closes while the new one opens; its notice releases nothing else.
    present(true, QStringLiteral("downloads"));
    StripPopover* second = f.anchor->popover();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first.data());
    EXPECT_TRUE(!first || !first->isVisible());
    EXPECT_EQ(qobject_cast<QLabel*>(second->content())->text(), QStringLiteral("downloads"));
    EXPECT_EQ(f.anchor->currentKey(), QStringLiteral("downloads"));
    EXPECT_EQ(f.dismissals, 0);

    present(false, std::nullopt);
    EXPECT_EQ(f.anchor->popover(), nullptr);
    EXPECT_FALSE(f.anchor->currentKey());
    EXPECT_EQ(f.dismissals, 1);
}

TEST(StripPopoverAnchor, AnAnchorThatGoesAwayClosesItsPopoverWithoutReportingBack)
{
    AnchorFixture f;
    f.present(true);
    QPointer<StripPopover> popover = f.anchor->popover();
    ASSERT_TRUE(popover);
    delete f.anchor;
    EXPECT_TRUE(!popover || !popover->isVisible());
    EXPECT_EQ(f.dismissals, 0);
}

TEST(StripPopoverAnchor, OpensAboveAnItemAtTheBottomOfTheScreen)
{
    AnchorFixture f;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    f.window.move(0, screen.bottom() - 40);
    f.present(true);
    ASSERT_NE(f.anchor->popover(), nullptr);
    EXPECT_EQ(f.anchor->popover()->edge(), StripPopover::Edge::above);
    EXPECT_LE(f.anchor->popover()->geometry().bottom(), globalRectOf(f.item).top());
}

TEST(StripPopoverAnchor, AFittedPopoverFollowsItsContentWithinItsRange)
{
    const PopoverSizeRange range{QSize(280, 56), QSize(620, 520)};
    EXPECT_EQ(fittedPopoverSize(QSize(100, 40), range), QSize(280, 56));
    EXPECT_EQ(fittedPopoverSize(QSize(900, 800), range), QSize(620, 520));
    EXPECT_EQ(fittedPopoverSize(QSize(400, 300), range), QSize(400, 300));

    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(400, 40);
    auto* item = new QWidget(&window);
    item->setGeometry(100, 5, 60, 30);
    PopoverAnchor::Options options;
    options.fitToContent = range;
    options.refreshInPlace = false;
    auto* anchor = new PopoverAnchor(item, options);
    window.show();
    QPointer<QWidget> content;
    anchor->updatePopover(true, {}, [&] {
        auto* box = new QWidget;
        box->setLayout(new QVBoxLayout);
        box->layout()->setContentsMargins(0, 0, 0, 0);
        auto* block = new QWidget;
        block->setFixedSize(400, 120);
        box->layout()->addWidget(block);
        content = box;
        return box;
    });
    ASSERT_NE(anchor->popover(), nullptr);
    EXPECT_EQ(anchor->popover()->contentSize(), QSize(400, 120));
    // The content grows while the popover is open: the popover follows on a later turn.
    auto* more = new QWidget;
    more->setFixedSize(700, 900);
    content->layout()->addWidget(more);
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return anchor->popover()->contentSize() == QSize(620, 520); }));
    EXPECT_EQ(anchor->popover()->size(), QSize(620, 520 + 8)) << "the arrow sits outside the content";
}

// On a left or right strip the popover opens beside the strip, towards the middle of the screen, even
// for a square item, and never covers the strip.
TEST(StripPopoverAnchor, OpensBesideAStripAtTheLeftOrRightEdge)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (const bool atLeft : {true, false}) {
        SCOPED_TRACE(atLeft ? "left strip" : "right strip");
        AnchorFixture f;
        f.window.resize(40, 400);
        f.item->setGeometry(5, 100, 30, 30);
        f.window.move(atLeft ? screen.left() : screen.right() - 39, screen.top() + 100);
        f.present(true);
        StripPopover* popover = f.anchor->popover();
        ASSERT_NE(popover, nullptr);
        if (atLeft) {
            EXPECT_EQ(popover->edge(), StripPopover::Edge::right);
            EXPECT_GE(popover->geometry().left(), globalRectOf(f.item).right());
        } else {
            EXPECT_EQ(popover->edge(), StripPopover::Edge::left);
            EXPECT_LE(popover->geometry().right(), globalRectOf(f.item).left());
        }
        EXPECT_FALSE(popover->geometry().intersects(globalRectOf(f.item)));
        EXPECT_TRUE(
            popover->geometry().contains(QPoint(popover->geometry().center().x(), globalRectOf(f.item).center().y())))
            << "level with its item";
    }
}

// An item cut down to its symbol keeps its view whole and shows only the view's start: the popover
// opens at the part that shows, not at the middle of a view that runs far past its item. A view shown
// whole opens at its middle as before.
TEST(StripPopoverAnchor, OpensAtThePartOfItsItemThatShows)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (const int shownWidth : {26, 120, 1000}) {
        SCOPED_TRACE(shownWidth);
        QWidget window;
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.setGeometry(screen.left(), screen.top(), screen.width(), 40);
        auto* item = new QWidget(&window);
        item->setGeometry(200, 5, shownWidth, 30);
        auto* view = new QWidget(item);
        view->setGeometry(0, 0, 1000, 30);
        auto* anchor = new PopoverAnchor(view);
        window.show();
        anchor->updatePopover(true, {}, [] { return new QLabel(QStringLiteral("content")); });
        StripPopover* popover = anchor->popover();
        ASSERT_NE(popover, nullptr);
        // An item longer than its window shows up to the window's end.
        const QRect shown = globalRectOf(item).intersected(globalRectOf(&window));
        EXPECT_EQ(globalVisibleRectOf(anchor), shown);
        if (shown.right() < screen.right() - 150) {
            EXPECT_NEAR(popover->geometry().center().x(), shown.center().x(), 2) << "centred on what shows";
        }
        EXPECT_TRUE(popover->geometry().left() <= shown.center().x()
                    && shown.center().x() <= popover->geometry().right())
            << "the popover at " << popover->geometry().left() << " to " << popover->geometry().right()
            << " misses its item's middle " << shown.center().x();
        popover->close();
    }
}

TEST(StripRightClickOverlay, RightRunsTheActionAndLeftReachesTheControlBelow)
{
    QWidget view;
    auto* button = new QPushButton(QStringLiteral("Stage"), &view);
    int rights = 0;
    int buttonClicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++buttonClicks; });
    overlayRightClickHandler(&view, [&] { ++rights; });
    QTest::mouseClick(button, Qt::RightButton);
    EXPECT_EQ(rights, 1);
    EXPECT_EQ(buttonClicks, 0);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(buttonClicks, 1);

    int lefts = 0;
    QWidget other;
    auto* late = new QPushButton(&other);
    overlayRightClickHandler(
        &other, [] {}, [&] { ++lefts; });
    auto* added = new QPushButton(&other);
    QTest::mouseClick(added, Qt::LeftButton);
    QTest::mouseClick(late, Qt::LeftButton);
    EXPECT_EQ(lefts, 2) << "children added later are covered too";
}

TEST(StripRightClickOverlay, MenuBarOverlayWatchesOnlyItsBoundsAndKeepsOneMonitor)
{
    const int before = MenuBarRightClickOverlay::installedMonitorCount();
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(300, 40);
    auto* icon = new QPushButton(&window);
    icon->setGeometry(0, 0, 100, 40);
    auto* elsewhere = new QPushButton(&window);
    elsewhere->setGeometry(150, 0, 100, 40);
    auto* overlay = new MenuBarRightClickOverlay(&window);
    overlay->setGeometry(0, 0, 100, 40);
    int rights = 0;
    int iconClicks = 0;
    QObject::connect(icon, &QPushButton::clicked, [&] { ++iconClicks; });
    overlay->setOnRightClick([&] { ++rights; });
    window.show();
    EXPECT_EQ(MenuBarRightClickOverlay::installedMonitorCount(), before + 1);

    QTest::mouseClick(icon, Qt::LeftButton);
    EXPECT_EQ(iconClicks, 1) << "left clicks pass as if it were absent";
    QTest::mouseClick(icon, Qt::RightButton);
    EXPECT_EQ(rights, 0) << "the action runs one turn later";
    QCoreApplication::processEvents();
    EXPECT_EQ(rights, 1);
    QTest::mouseClick(elsewhere, Qt::RightButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(rights, 1);

    QWidget second;
    second.setAttribute(Qt::WA_DontShowOnScreen);
    second.show();
    overlay->setParent(&second);
    overlay->show();
    EXPECT_EQ(MenuBarRightClickOverlay::installedMonitorCount(), before + 1);
    QTest::mouseClick(icon, Qt::RightButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(rights, 1) << "another window's clicks are not its business";
    overlay->setParent(nullptr);
    EXPECT_EQ(MenuBarRightClickOverlay::installedMonitorCount(), before);
    delete overlay;
}

namespace {

// The colour a symbol button paints with: the most opaque pixel of its picture.
// What the button paints once the symbol it asked for is drawn (on a worker, its first paint shows none).
QColor strongestInk(QWidget& button)
{
    button.grab();
    tessarine::testing::waitUntil([] { return !tessarine::platform::SymbolRenderings::shared().isBusy(); });
    const QImage image = button.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QColor strongest(0, 0, 0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor pixel = image.pixelColor(x, y); pixel.alpha() > strongest.alpha())
                strongest = pixel;
    return strongest;
}

} // namespace

TEST(StripSymbolButton, PaintsInItsLooksTextColourOrItsOwnAndDimsWhenPressedOrDisabled)
{
    // A themed picture, and a figure the button draws itself.
    for (const char* symbol : {"trash", "moon.fill"}) {
        SCOPED_TRACE(symbol);
        SymbolButton button(QString::fromLatin1(symbol), 17);
        button.setAttribute(Qt::WA_TranslucentBackground);
        EXPECT_EQ(button.sizeHint(), QSize(17, 17));
        button.setMargin(2);
        EXPECT_EQ(button.sizeHint(), QSize(21, 21)) << "the margin is part of the button";
        button.resize(button.sizeHint());

        QPalette dark = button.palette();
        dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
        button.setPalette(dark);
        const QColor onDark = strongestInk(button);
        EXPECT_GT(onDark.lightness(), 200) << "light symbol on a dark look";
        QPalette light = button.palette();
        light.setColor(QPalette::WindowText, QColor(20, 20, 20));
        button.setPalette(light);
        EXPECT_LT(strongestInk(button).lightness(), 60) << "dark symbol on a light look";

        button.setColor(QColor(255, 59, 48));
        const QColor own = strongestInk(button);
        EXPECT_GT(own.red(), 200);
        EXPECT_LT(own.green(), 120);
        const int full = own.alpha();
        button.setDown(true);
        EXPECT_LT(strongestInk(button).alpha(), full * 0.6);
        button.setDown(false);
        button.setEnabled(false);
        EXPECT_LT(strongestInk(button).alpha(), full * 0.6);
    }
}

TEST(StripImageHelpers, MenuBarScaleFromThePreferences)
{
    auto defaults = tessarine::platform::UserDefaults::inMemory();
    EXPECT_DOUBLE_EQ(currentMenuBarScale(*defaults), 1.0);
    const QString key = QStringLiteral("tessarine.menuBarScale");
    struct Case {
        QVariant stored;
        double expected;
    };
    const Case cases[] = {{0.5, 1.0},
                          {5.0, 3.0},
                          {1.75, 1.75},
                          {QStringLiteral("2"), 1.0},
                          {true, 1.0},
                          {qint64(2), 2.0},
                          {std::numeric_limits<double>::quiet_NaN(), 1.0}};
    for (const Case& c : cases) {
        defaults->setObject(key, c.stored);
        EXPECT_DOUBLE_EQ(currentMenuBarScale(*defaults), c.expected) << c.stored.toString().toStdString();
    }
}

TEST(StripImageHelpers, ImageFilesByExtension)
{
    struct Case {
        const char* path;
        bool image;
    };
    const Case cases[] = {{"/p/photo.JPG", true},  {"/p/photo.jpeg", true},     {"/p/raw.cr3", true},
                          {"/p/scan.tif", true},   {"/p/vector.svg", true},     {"/p/noextension", false},
                          {"/p/notes.txt", false}, {"/p/archive.tar.gz", false}};
    for (const Case& c : cases)
        EXPECT_EQ(isImageFile(QString::fromLatin1(c.path)), c.image) << c.path;
}

TEST(StripImageHelpers, DecodeApplyOrientationDownsampleAndFallBackToTheThumbnailCache)
{
    tessarine::testing::TempHome home;
    const QString dir = home.file(QStringLiteral("pictures"));
    QDir().mkpath(dir);

    // Stored 800 x 400 and tagged to be shown a quarter turn round.
    QImage wide(800, 400, QImage::Format_RGB32);
    wide.fill(Qt::red);
    const QString turned = dir + QStringLiteral("/turned.jpg");
    QImageWriter writer(turned);
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(wide));
    const auto small = downsampleImage(turned, 512);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size(), QSize(256, 512));
    EXPECT_EQ(loadImageForFile(turned, false)->size(), QSize(400, 800));
    const auto tiny = downsampleImage(turned, 2000);
    EXPECT_EQ(tiny->size(), QSize(400, 800)) << "never enlarged";

    // A file nothing here decodes, with a current thumbnail in the desktop's cache.
    const QString raw = dir + QStringLiteral("/shot.cr3");
    QFile file(raw);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an image at all");
    file.close();
    EXPECT_FALSE(downsampleImage(raw, 512));
    EXPECT_FALSE(loadImageForFile(raw, false));

    const QByteArray uri = QUrl::fromLocalFile(raw).toEncoded();
    const QString thumbnails = home.cacheHome() + QStringLiteral("/thumbnails/large");
    QDir().mkpath(thumbnails);
    QImage thumb(256, 192, QImage::Format_ARGB32);
    thumb.fill(Qt::blue);
    thumb.setText(QStringLiteral("Thumb::URI"), QString::fromLatin1(uri));
    thumb.setText(QStringLiteral("Thumb::MTime"), QString::number(QFileInfo(raw).lastModified().toSecsSinceEpoch()));
    ASSERT_TRUE(thumb.save(thumbnails + QLatin1Char('/')
                           + QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex())
                           + QStringLiteral(".png")));
    const auto loaded = loadImageForFile(raw, false);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->size(), QSize(256, 192));

    // A thumbnail of an older version of the file no longer counts.
    thumb.setText(QStringLiteral("Thumb::MTime"), QStringLiteral("12"));
    thumb.save(thumbnails + QLatin1Char('/')
               + QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex())
               + QStringLiteral(".png"));
    const auto stale = thumbnailForFile(raw, 1.0);
    EXPECT_FALSE(stale) << stale->width() << "x" << stale->height();
    EXPECT_FALSE(loadImageForFile(dir + QStringLiteral("/notes.txt"), false));
}

namespace {

// Left half one colour, right half the other, in rows of 1000 pixels as a screenshot has.
bool writeHalvesPicture(const QString& path, QImage::Format format, int paletteSize, QColor left, QColor right)
{
    QImage picture(1000, 600, format);
    QList<QRgb> palette(paletteSize, qRgb(128, 128, 128));
    palette[0] = left.rgb();
    palette[paletteSize - 1] = right.rgb();
    picture.setColorTable(palette);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, x < picture.width() / 2 ? 0 : uint(paletteSize - 1));
    }
    return picture.save(path);
}

} // namespace

// Pictures with a palette: a two-colour one as an image tool writes it (one bit a pixel, whose rows
// the reader's own scaling garbles), and ones of 2, 16 and 256 entries and a black-and-white one as
// this toolkit writes them. The drop and share zones, file lists and launcher icons all read through
// here: each comes out in its own colours, whole and scaled down.
TEST(StripImageHelpers, PalettePicturesKeepTheirColoursWholeAndScaledDown)
{
    tessarine::testing::TempHome home;
    const QString dir = home.file(QStringLiteral("pictures"));
    QDir().mkpath(dir);
    struct Case {
        const char* name;
        QImage::Format format;
        int paletteSize;
        QColor left, right;
        // A picture an image tool wrote, used in place of one written here.
        const char* fixture = nullptr;
    };
    const QList<Case> cases{
        {"image-tool-two-colour", QImage::Format_Mono, 2, Qt::red, Qt::white, "two-colour-1bit.png"},
        {"two-colour", QImage::Format_Indexed8, 2, QColor(220, 20, 30), Qt::white},
        {"sixteen-colour", QImage::Format_Indexed8, 16, QColor(250, 200, 0), QColor(90, 0, 120)},
        {"full-palette", QImage::Format_Indexed8, 256, QColor(0, 200, 200), QColor(120, 60, 0)},
        {"black-and-white", QImage::Format_Mono, 2, Qt::black, Qt::white},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + QLatin1Char('/') + QLatin1String(c.name) + QStringLiteral(".png");
        if (c.fixture) {
            ASSERT_TRUE(
                QFile::copy(QStringLiteral(TESSARINE_TEST_DATA_DIR "/images/") + QLatin1String(c.fixture), path));
        } else {
            ASSERT_TRUE(writeHalvesPicture(path, c.format, c.paletteSize, c.left, c.right));
        }

        for (const int maxPixels : {2000, 300, 64}) {
            SCOPED_TRACE(maxPixels);
            const std::optional<QImage> shown = downsampleImage(path, maxPixels);
            ASSERT_TRUE(shown);
            ASSERT_EQ(shown->width(), std::min(1000, maxPixels));
            const auto near = [](QColor a, QColor b) {
                return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8
                       && std::abs(a.blue() - b.blue()) < 8;
            };
            for (const int y : {0, shown->height() / 2, shown->height() - 1}) {
                EXPECT_TRUE(near(shown->pixelColor(shown->width() / 4, y), c.left)) << "row " << y;
                EXPECT_TRUE(near(shown->pixelColor(shown->width() * 3 / 4, y), c.right)) << "row " << y;
            }
        }
    }
}

namespace {

QByteArray encoded(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

void putBigEndian(QByteArray& bytes, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (24 - 8 * i)) & 0xff);
}

quint32 crc32Of(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG with a valid header that promises width x height: what a picture of one colour at that size
// looks like to a reader before it decodes a pixel (its compressed rows cost almost nothing).
QByteArray pngPromising(int width, int height)
{
    QImage seed(1, 1, QImage::Format_RGB32);
    seed.fill(Qt::green);
    QByteArray bytes = encoded(seed, "PNG");
    // IHDR's width and height follow the signature, the chunk's length and its type; its CRC covers
    // the type and the 13 bytes of data.
    putBigEndian(bytes, 16, quint32(width));
    putBigEndian(bytes, 20, quint32(height));
    putBigEndian(bytes, 29, crc32Of(bytes.mid(12, 17)));
    return bytes;
}

} // namespace

// Pictures are sized from their header before anything is decoded, decoded at the size shown, and one
// whose decode would take more memory than the limit is refused rather than tried.
// Once the ahead-load says it is done, every installed picture decoder is in memory: the first picture
// the GUI thread reads (a style's bitmap on a page) maps no library.
TEST(StripPictureDecoding, DecodersLoadedAheadAreAllInMemoryWhenItSaysSo)
{
    const QStringList decoders = QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/imageformats"))
                                     .entryList({QStringLiteral("*.so")}, QDir::Files);
    if (decoders.isEmpty())
        GTEST_SKIP() << "no picture decoder plug-ins installed";
    QObject context;
    bool done = false;
    loadPictureDecodersAhead(&context, [&] { done = true; });
    EXPECT_FALSE(done) << "the work is a worker's, answered from the event loop";
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return done; }));
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    for (const QString& decoder : decoders)
        EXPECT_TRUE(mapped.contains(decoder.toUtf8())) << decoder.toStdString();

    // Nothing is said for a context that went away meanwhile.
    bool late = false;
    {
        QObject gone;
        loadPictureDecodersAhead(&gone, [&] { late = true; });
    }
    bool after = false;
    loadPictureDecodersAhead(&context, [&] { after = true; });
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return after; }));
    EXPECT_FALSE(late);
}

TEST(StripPictureDecoding, SizeIsReadFirstAndDecodesStayWithinTheLimit)
{
    QImage photo(6000, 4000, QImage::Format_RGB32);
    photo.fill(QColor(200, 40, 40));
    const QByteArray jpeg = encoded(photo, "JPEG", 90);
    EXPECT_EQ(pictureFormat(jpeg), "jpeg");
    EXPECT_EQ(pictureSize(PictureSource::data(jpeg)), QSize(6000, 4000));

    const QByteArray tooLarge = pngPromising(19000, 19000);
    const QString canvasPath = tessarine::testing::hugeOneColourPng(19000, 19000);
    ASSERT_FALSE(canvasPath.isEmpty());
    QFile canvasFile(canvasPath);
    ASSERT_TRUE(canvasFile.open(QIODevice::ReadOnly));
    const QByteArray canvas = canvasFile.readAll();
    const QByteArray tall = encoded(QImage(1920, 20000, QImage::Format_RGB32), "PNG");
    struct Case {
        const char* name;
        QByteArray bytes;
        int maxPixelSize;
        QSize expected; // invalid: refused
    };
    const Case cases[] = {
        {"camera-size JPEG at thumbnail size", jpeg, 256, QSize(256, 170)},
        {"camera-size JPEG whole", jpeg, 0, QSize(6000, 4000)},
        {"a tall page screenshot at thumbnail size", tall, 256, QSize(24, 256)},
        {"a 19000 x 19000 canvas of one colour, row by row", canvas, 256, QSize(256, 256)},
        {"the canvas whole, past the limit", canvas, 0, QSize()},
        {"the canvas cut short", canvas.left(canvas.size() / 2), 256, QSize()},
        {"19000 x 19000 promised in a few bytes", tooLarge, 256, QSize()},
        {"not a picture", QByteArray("GIF89a but not really"), 256, QSize()},
        {"nothing", QByteArray(), 256, QSize()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QImage> image = decodePicture(PictureSource::data(c.bytes), c.maxPixelSize);
        if (!c.expected.isValid()) {
            EXPECT_FALSE(image);
            continue;
        }
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), c.expected);
        EXPECT_EQ(image->depth(), 32);
    }
    EXPECT_EQ(pictureSize(PictureSource::data(tooLarge)), QSize(19000, 19000));
    const std::optional<QImage> shrunk = decodePicture(PictureSource::data(canvas), 64);
    ASSERT_TRUE(shrunk);
    EXPECT_EQ(shrunk->pixelColor(0, 0), QColor(42, 127, 98));
    EXPECT_EQ(shrunk->pixelColor(63, 63), QColor(42, 127, 98));
    const std::optional<QImage> small = decodePicture(PictureSource::data(jpeg, "jpeg"), 256);
    ASSERT_TRUE(small);
    const QColor centre = small->pixelColor(128, 85);
    EXPECT_NEAR(centre.red(), 200, 8);
    EXPECT_NEAR(centre.green(), 40, 8);
}

namespace {

// A JPEG with an EXIF block saying how it is to be turned (1 to 8), as a camera held sideways writes
// it: the block goes right after the start marker.
QByteArray withOrientation(const QByteArray& jpeg, int orientation)
{
    QByteArray tiff("MM\0\x2a\0\0\0\x08", 8);
    tiff += QByteArray("\0\x01", 2);                   // one entry
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8); // Orientation, SHORT, one value
    tiff += char(0), tiff += char(orientation), tiff += QByteArray(2, '\0');
    tiff += QByteArray(4, '\0'); // no next directory
    QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(app1.size()) + 2;
    app1.prepend(char(length & 0xff)).prepend(char(length >> 8)).prepend("\xff\xe1");
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

// How far two pictures of one size differ: the largest difference of a colour channel, and the mean.
std::pair<int, double> difference(const QImage& a, const QImage& b)
{
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    int largest = 0;
    double total = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto* l = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const auto* r = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            const int d = std::max({std::abs(qRed(l[x]) - qRed(r[x])), std::abs(qGreen(l[x]) - qGreen(r[x])),
                                    std::abs(qBlue(l[x]) - qBlue(r[x]))});
            largest = std::max(largest, d);
            total += d;
        }
    }
    return {largest, total / (double(left.width()) * left.height())};
}

} // namespace

// A photo re-encoded at its own size by bands is the picture the toolkit shows, turned as its EXIF
// says, whichever of the eight ways it was held; bands of a few thousand pixels make every pass read
// columns and rows that do not start on the decoder's block edges.
TEST(StripPictureDecoding, APhotoIsReencodedByBandsAsItIsShownInEveryOrientation)
{
    // Lopsided on purpose: a wrong turn or mirror moves the yellow corner and the red-to-blue slope.
    QImage photo(333, 203, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(200 - x / 2, 40 + y / 3, 60 + x / 3));
    }
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 90; ++x)
            photo.setPixel(x, y, qRgb(250, 230, 20));
    }
    const QByteArray jpeg = encoded(photo, "JPEG", 95);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        for (const qint64 bandPixels : {kBandPixels, qint64(3000)}) {
            SCOPED_TRACE(::testing::Message() << "orientation " << orientation << ", bands of " << bandPixels);
            const QByteArray held = withOrientation(jpeg, orientation);
            const std::optional<QImage> shown = decodePicture(PictureSource::data(held), 0);
            ASSERT_TRUE(shown);
            resetLargestDecodeHeld();
            const BandedPng banded = encodeFullSizePngByBands(held, 5'000'000, bandPixels);
            ASSERT_EQ(banded.outcome, BandedPngOutcome::made);
            // A band is widened to the decoder's blocks of 16 pixels on either side.
            EXPECT_LE(largestDecodeHeld(), bandPixels + 32 * 333) << "one band at a time";
            EXPECT_EQ(pictureFormat(banded.data), "png");
            const QImage sent = QImage::fromData(banded.data, "PNG");
            ASSERT_EQ(sent.size(), shown->size());
            const auto [largest, mean] = difference(sent, *shown);
            EXPECT_LE(largest, 12);
            EXPECT_LE(mean, 1.0);
        }
    }

    // Past the limit the encoding stops and says so.
    EXPECT_EQ(encodeFullSizePngByBands(jpeg, 2000).outcome, BandedPngOutcome::tooLarge);
    EXPECT_TRUE(encodeFullSizePngByBands(jpeg, 2000).data.isEmpty());
    EXPECT_EQ(encodeFullSizePngByBands(jpeg.left(200), 5'000'000).outcome, BandedPngOutcome::failed);
}

// A PNG is re-encoded a row at a time, its pixels and its transparency kept exactly: an 8000 x 8000
// canvas of one colour (256 MB as pixels) holds one row. What cannot be read by rows (an interlaced
// PNG, another format) is left to a whole decode.
TEST(StripPictureDecoding, APngIsReencodedRowByRowExactly)
{
    QImage see(120, 70, QImage::Format_ARGB32);
    for (int y = 0; y < see.height(); ++y) {
        for (int x = 0; x < see.width(); ++x)
            see.setPixel(x, y, qRgba(x * 2, y * 3, 255 - x, x < 60 ? 255 : y * 3));
    }
    QImage grey(50, 30, QImage::Format_Grayscale8);
    grey.fill(90);
    const QString canvasPath = tessarine::testing::hugeOneColourPng(8000, 8000);
    ASSERT_FALSE(canvasPath.isEmpty());
    QFile canvasFile(canvasPath);
    ASSERT_TRUE(canvasFile.open(QIODevice::ReadOnly));
    const QByteArray canvas = canvasFile.readAll();
    QByteArray interlaced;
    {
        QBuffer buffer(&interlaced);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.setOptimizedWrite(true);
        writer.setProgressiveScanWrite(true);
        ASSERT_TRUE(writer.write(see));
    }
    const bool writerInterlaces = uchar(interlaced.at(28)) == 1;
    struct Case {
        const char* name;
        QByteArray bytes;
        BandedPngOutcome outcome;
    };
    const Case cases[] = {
        {"see-through colours", encoded(see, "PNG"), BandedPngOutcome::made},
        {"grey", encoded(grey, "PNG"), BandedPngOutcome::made},
        {"a canvas of 8000 x 8000", canvas, BandedPngOutcome::made},
        {"interlaced", interlaced, writerInterlaces ? BandedPngOutcome::notBanded : BandedPngOutcome::made},
        {"a BMP", encoded(see, "BMP"), BandedPngOutcome::notBanded},
        {"cut short", encoded(see, "PNG").left(encoded(see, "PNG").size() / 2), BandedPngOutcome::failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetLargestDecodeHeld();
        const BandedPng banded = encodeFullSizePngByBands(c.bytes, 5'000'000);
        ASSERT_EQ(banded.outcome, c.outcome);
        if (c.outcome != BandedPngOutcome::made)
            continue;
        const QSize size = pictureSize(PictureSource::data(c.bytes));
        EXPECT_EQ(pictureSize(PictureSource::data(banded.data)), size);
        EXPECT_LE(largestDecodeHeld(), size.width()) << "one row at a time";
        if (qint64(size.width()) * size.height() > 1'000'000)
            continue;
        const QImage sent = QImage::fromData(banded.data, "PNG").convertToFormat(QImage::Format_ARGB32);
        const QImage shown = QImage::fromData(c.bytes, "PNG").convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(sent, shown);
    }
}

// However fast a place asks for pictures, one decode runs for it at a time and only the newest result
// arrives; what was superseded while waiting never runs, and a cancelled one never answers.
TEST(StripPictureDecoding, ANewerLoadSupersedesOlderOnes)
{
    std::atomic<int> running = 0;
    std::atomic<int> mostAtOnce = 0;
    std::atomic<int> started = 0;
    auto work = [&](int side) {
        return [&, side]() -> std::optional<QImage> {
            ++started;
            const int now = ++running;
            mostAtOnce = std::max(mostAtOnce.load(), now);
            QThread::msleep(30);
            --running;
            return QImage(side, side, QImage::Format_RGB32);
        };
    };
    PictureLoader loader;
    QList<int> delivered;
    for (int side = 1; side <= 8; ++side)
        loader.run(work(side), [&](std::optional<QImage> image) { delivered.append(image ? image->width() : -1); });
    EXPECT_TRUE(loader.isBusy());
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !loader.isBusy(); }));
    EXPECT_EQ(delivered, QList<int>{8});
    EXPECT_EQ(mostAtOnce.load(), 1);
    EXPECT_LE(started.load(), 2) << "a superseded request still ran";

    delivered.clear();
    loader.run(work(3), [&](std::optional<QImage>) { delivered.append(3); });
    loader.cancel();
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !loader.isBusy(); }));
    EXPECT_TRUE(delivered.isEmpty());

    // A decode of a file through the loader, for the callers that only name the picture.
    tessarine::testing::TempHome home;
    const QString path = home.file(QStringLiteral("wide.png"));
    QImage wide(900, 300, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    ASSERT_TRUE(wide.save(path));
    std::optional<QImage> loaded;
    loader.load(PictureSource::file(path), 90, [&](std::optional<QImage> image) { loaded = std::move(image); });
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return loaded.has_value(); }));
    EXPECT_EQ(loaded->size(), QSize(90, 30));
}

// A large screenshot cut off half way (a copy that stopped): its header reads, and its decode fails
// only after half its rows.
QString damagedPicture(const QString& path)
{
    QFile whole(tessarine::testing::pageScreenshot());
    if (!whole.open(QIODevice::ReadOnly))
        return {};
    QFile damaged(path);
    if (!damaged.open(QIODevice::WriteOnly))
        return {};
    damaged.write(whole.read(whole.size() / 2));
    return path;
}

// A file that did not decode is not read again at the same size while it stays as it was; once it
// changes, it is.
TEST(StripPictureDecoding, AFailedFileIsNotReadAgainUntilItChanges)
{
    tessarine::testing::TempHome home;
    const QString path = damagedPicture(home.file(QStringLiteral("damaged.png")));
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(pictureSize(PictureSource::file(path)).isValid()) << "the header still reads";
    const PictureSource source = PictureSource::file(path);
    const quint64 before = pictureDecodesBegun();
    EXPECT_FALSE(decodePicture(source, 128));
    EXPECT_FALSE(decodePicture(source, 128));
    EXPECT_EQ(pictureDecodesBegun(), before + 1);

    QImage good(300, 200, QImage::Format_RGB32);
    good.fill(Qt::green);
    ASSERT_TRUE(good.save(path, "PNG"));
    const std::optional<QImage> fixed = decodePicture(source, 128);
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->size(), QSize(128, 85));
    EXPECT_EQ(pictureDecodesBegun(), before + 2);
}

namespace {

// What this thread has read from files and pipes so far, by the kernel's count.
qint64 bytesReadByThisThread()
{
    QFile io(QStringLiteral("/proc/thread-self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// Colour noise, as a photo's grain: it keeps a PNG of it as large as its pixels.
QImage grain(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 state = 78;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            line[x] = 0xff000000u | (state >> 8);
        }
    }
    return image;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// A picture file's size, and what it holds, come from its header: a camera's 28 MB photo and a PNG of
// tens of megabytes cost their first kilobytes, not a read of the whole file.
TEST(StripPictureDecoding, AFilesSizeIsReadFromItsHeaderAlone)
{
    tessarine::testing::TempHome home;
    const QString photo = tessarine::testing::cameraPhoto(95);
    ASSERT_FALSE(photo.isEmpty());
    const QString png = home.file(QStringLiteral("grain.png"));
    ASSERT_TRUE(grain(3000, 2000).save(png, "PNG", 90));
    ASSERT_NE(bytesReadByThisThread(), -1);
    // Past what is decoded from memory, a PNG is read by rows: a sparse file holds one here.
    const QString past = home.file(QStringLiteral("past.png"));
    {
        QFile file(past);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngPromising(12000, 9000));
        ASSERT_TRUE(file.resize(kMaxPictureBytes + 1024 * 1024));
    }
    const std::tuple<const char*, QString, QSize> cases[] = {
        {"a camera's finest JPEG", photo, QSize(6000, 4000)},
        {"a PNG of grain", png, QSize(3000, 2000)},
        {"a PNG past what is decoded from memory", past, QSize(12000, 9000)},
    };
    constexpr qint64 kHeaderBytes = 256 * 1024;
    for (const auto& [name, path, size] : cases) {
        SCOPED_TRACE(name);
        const qint64 fileSize = QFileInfo(path).size();
        ASSERT_GT(fileSize, 1024 * 1024) << "a file much larger than its header";
        qint64 before = bytesReadByThisThread();
        EXPECT_EQ(pictureSize(PictureSource::file(path)), size);
        EXPECT_LT(bytesReadByThisThread() - before, kHeaderBytes) << "of " << fileSize;
        // The frames of a file are told within the bound of a decode only.
        if (fileSize > kMaxPictureBytes)
            continue;
        before = bytesReadByThisThread();
        const std::optional<PictureFrames> frames = pictureFrames(path);
        ASSERT_TRUE(frames);
        EXPECT_EQ(frames->count, 1);
        EXPECT_LT(bytesReadByThisThread() - before, kHeaderBytes) << "of " << fileSize;
    }

    // A picture refused for its size is refused on its header, before its file is read whole.
    const QString promising = home.file(QStringLiteral("promising.png"));
    ASSERT_TRUE(writeFile(promising, pngPromising(19000, 19000) + QByteArray(8 * 1024 * 1024, '\0')));
    const qint64 before = bytesReadByThisThread();
    QString why;
    EXPECT_FALSE(decodePicture(PictureSource::file(promising), 0, &why));
    EXPECT_TRUE(why.startsWith(QStringLiteral("is too large to show (19000 \u00d7 19000)"))) << why.toStdString();
    EXPECT_LT(bytesReadByThisThread() - before, kHeaderBytes);
}

// Every format the program reads answers its size from its file as it is shown: a photo held any of
// the eight ways, turned as its EXIF says. What is no regular picture file answers nothing at once.
TEST(StripPictureDecoding, SizesOfFilesInEveryFormatAndOrientation)
{
    tessarine::testing::TempHome home;
    const QString dir = home.file(QStringLiteral("pictures"));
    QDir().mkpath(dir);
    const QImage picture = grain(300, 200);
    const QByteArray jpeg = encoded(picture, "JPEG", 80);
    struct Case {
        QString name;
        QByteArray bytes;
        QSize size; // invalid: no size
    };
    QList<Case> cases;
    for (int orientation = 1; orientation <= 8; ++orientation) {
        cases.append({QStringLiteral("held-%1.jpg").arg(orientation), withOrientation(jpeg, orientation),
                      orientation <= 4 ? QSize(300, 200) : QSize(200, 300)});
    }
    // The toolkit writes no GIF: ImageMagick's, of three frames.
    QFile gif(tessarine::testing::imageMagickPicture(QStringLiteral("three-frames-300x200.gif"),
                                                     {QStringLiteral("-size"), QStringLiteral("300x200"),
                                                      QStringLiteral("xc:red"), QStringLiteral("xc:blue"),
                                                      QStringLiteral("xc:green")}));
    ASSERT_TRUE(gif.open(QIODevice::ReadOnly));
    cases.append({QStringLiteral("frames.gif"), gif.readAll(), QSize(300, 200)});
    // Nor TGA, a format with no signature, known by its extension: a header, rows of blue, green, red, and
    // the footer of its second version.
    QByteArray tga(18, '\0');
    tga[2] = 2;
    tga[12] = char(300 & 0xff), tga[13] = char(300 >> 8), tga[14] = char(200), tga[16] = 24, tga[17] = 0x20;
    tga += QByteArray(300 * 200 * 3, '\x60');
    tga += QByteArray(8, '\0') + QByteArray("TRUEVISION-XFILE.", 18);
    cases.append({QStringLiteral("picture.tga"), tga, QSize(300, 200)});
    for (const char* format : {"png", "bmp", "webp", "tiff", "ico"}) {
        const QImage shown = QByteArray(format) == "ico" ? picture.scaled(200, 100) : picture;
        cases.append({QStringLiteral("picture.") + QLatin1String(format), encoded(shown, format), shown.size()});
    }
    cases.append({QStringLiteral("drawing.svg"),
                  QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='120' height='80'>"
                             "<rect width='120' height='80' fill='red'/></svg>"),
                  QSize(120, 80)});
    // A file's name may lie about its format: what it holds decides.
    cases.append({QStringLiteral("photo-saved-as.png"), jpeg, QSize(300, 200)});
    cases.append({QStringLiteral("drawing-saved-as.jpg"), encoded(picture, "png"), QSize(300, 200)});
    cases.append({QStringLiteral("cut-short.jpg"), jpeg.left(20), QSize()});
    cases.append({QStringLiteral("empty.png"), QByteArray(), QSize()});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = dir + QLatin1Char('/') + c.name;
        ASSERT_FALSE(c.bytes.isEmpty() && c.size.isValid()) << "the toolkit wrote nothing";
        ASSERT_TRUE(writeFile(path, c.bytes));
        EXPECT_EQ(pictureSize(PictureSource::file(path)), c.size);
        if (!c.size.isValid())
            continue;
        if (!c.name.contains(QLatin1String("-saved-as."))) {
            EXPECT_EQ(pictureSize(PictureSource::data(c.bytes, QFileInfo(path).suffix().toLatin1())), c.size);
        }
        const std::optional<QImage> decoded = decodePicture(PictureSource::file(path), 0);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->size(), c.size);
    }

    const QString fifo = dir + QStringLiteral("/Screenshot.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zeros = dir + QStringLiteral("/zeros.jpg");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zeros));
    const QString sparse = dir + QStringLiteral("/sparse.png");
    {
        QFile file(sparse);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(encoded(picture, "png"));
        ASSERT_TRUE(file.resize(4LL * 1024 * 1024 * 1024));
    }
    const QString bigJpeg = dir + QStringLiteral("/big.jpg");
    {
        QFile file(bigJpeg);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(jpeg);
        ASSERT_TRUE(file.resize(kMaxPictureBytes + 1));
    }
    const QString folder = dir + QStringLiteral("/folder.png");
    QDir().mkpath(folder);
    const std::optional<PictureFrames> frames = pictureFrames(dir + QStringLiteral("/frames.gif"));
    ASSERT_TRUE(frames);
    EXPECT_EQ(frames->count, 3);

    for (const QString& path : {fifo, zeros, sparse, bigJpeg, folder, dir + QStringLiteral("/missing.png")}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(pictureSize(PictureSource::file(path)).isValid());
        EXPECT_FALSE(pictureFrames(path));
    }
}

// Pictures many views draw (icons, mood pictures, photos of contacts) are decoded once, on a worker,
// never on the caller's thread; a failure is answered from memory; an icon shows its stand-in meanwhile.
TEST(StripPictureCache, PicturesAreDecodedOnceAwayFromTheCallerAndFailuresRemembered)
{
    tessarine::testing::TempHome home;
    const QString photo = tessarine::testing::cameraPhoto();
    ASSERT_FALSE(photo.isEmpty());
    const QString damaged = damagedPicture(home.file(QStringLiteral("damaged.png")));
    PictureCache cache;
    struct Case {
        const char* name;
        PictureSource source;
        PictureCache::State settled;
        QSize size;
    } cases[] = {
        {"a camera's photo", PictureSource::file(photo), PictureCache::State::ready, QSize(256, 171)},
        {"a damaged picture", PictureSource::file(damaged), PictureCache::State::failed, QSize()},
        {"a file that is not there", PictureSource::file(home.file(QStringLiteral("gone.png"))),
         PictureCache::State::failed, QSize()},
        {"a folder named like a picture", PictureSource::file(home.path()), PictureCache::State::failed, QSize()},
        {"nothing at all", PictureSource::data(QByteArray()), PictureCache::State::failed, QSize()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The answer of the caller's own thread: nothing decoded there, whatever the picture.
        EXPECT_EQ(cache.picture(c.source, 256).state, c.source.path.isEmpty() && c.source.bytes.isEmpty()
                                                          ? PictureCache::State::failed
                                                          : PictureCache::State::loading);
    }
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !cache.isBusy(); }, 60000));
    const quint64 decodes = pictureDecodesBegun();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureCache::Lookup found = cache.picture(c.source, 256);
        EXPECT_EQ(found.state, c.settled);
        EXPECT_EQ(found.image.isNull(), !c.size.isValid());
        EXPECT_EQ(found.image.width(), c.size.isValid() ? c.size.width() : 0);
        EXPECT_NEAR(found.image.height(), c.size.isValid() ? c.size.height() : 0, 1);
    }
    EXPECT_FALSE(cache.isBusy()) << "asked again at once, nothing is read again";
    EXPECT_EQ(pictureDecodesBegun(), decodes);

    // Bytes are kept by what they hold.
    QFile file(photo);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(cache.picture(PictureSource::data(bytes), 64).state, PictureCache::State::loading);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !cache.isBusy(); }, 60000));
    const QSize fromBytes =
        cache.picture(PictureSource::data(QByteArray(bytes.constData(), bytes.size())), 64).image.size();
    EXPECT_EQ(fromBytes.width(), 64);
    EXPECT_NEAR(fromBytes.height(), 43, 1);

    // An icon of the shared cache draws its stand-in until the picture is in, then the picture.
    QPixmap standIn(32, 32);
    standIn.fill(Qt::yellow);
    const QString red = home.file(QStringLiteral("icon.png"));
    QImage square(600, 600, QImage::Format_RGB32);
    square.fill(Qt::red);
    ASSERT_TRUE(square.save(red));
    const QIcon icon = pictureIcon(red, QIcon(standIn));
    EXPECT_EQ(icon.pixmap(QSize(32, 32)).toImage().pixelColor(16, 16), QColor(Qt::yellow));
    EXPECT_TRUE(PictureCache::shared().isBusy());
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !PictureCache::shared().isBusy(); }, 60000));
    const QImage drawn = icon.pixmap(QSize(32, 32)).toImage();
    EXPECT_EQ(drawn.size(), QSize(32, 32));
    EXPECT_EQ(drawn.pixelColor(16, 16), QColor(Qt::red));
}

// Views are told of a picture they drew a stand-in for, never of one only asked for ahead: icons asked
// ahead by the dozen once redrew every view that shows pictures once per icon.
TEST(StripPictureCache, OnlyPicturesAViewWaitsForRedrawTheViews)
{
    tessarine::testing::TempHome home;
    PictureCache& cache = PictureCache::shared();
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !cache.isBusy(); }, 60000));
    const auto measure = [](const QIcon& icon) { icon.actualSize(QSize(32, 32)); };
    const auto draw = [](const QIcon& icon) { icon.pixmap(QSize(32, 32)); };
    const auto ahead = [](const QString& path) {
        return PictureCache::shared().picture(PictureSource::file(path), 64, PictureCache::Ask::ahead);
    };
    const auto shown = [](const QString& path) {
        return PictureCache::shared().picture(PictureSource::file(path), 64);
    };
    struct Case {
        const char* name;
        std::function<void(const QString& path)> ask;
        bool told;
    } cases[] = {
        {"asked ahead only", [&](const QString& path) { ahead(path); }, false},
        {"asked for a view", [&](const QString& path) { shown(path); }, true},
        {"asked ahead, then for a view before it came",
         [&](const QString& path) {
             ahead(path);
             shown(path);
         },
         true},
        {"an icon measured", [&](const QString& path) { measure(pictureIcon(path, QIcon())); }, false},
        {"an icon measured, then drawn",
         [&](const QString& path) {
             const QIcon icon = pictureIcon(path, QIcon());
             measure(icon);
             draw(icon);
         },
         true},
        {"a file that is not there, drawn", [&](const QString& path) { draw(pictureIcon(path + u'x', QIcon())); },
         true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = home.file(QStringLiteral("picture-%1.png").arg(++n));
        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(path));
        int told = 0;
        const QMetaObject::Connection counting =
            QObject::connect(&cache, &PictureCache::picturesChanged, [&] { ++told; });
        c.ask(path);
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !cache.isBusy(); }, 60000));
        QObject::disconnect(counting);
        EXPECT_EQ(told > 0, c.told) << told;
    }
    // Asked for a view once decoded ahead, the picture is there at once.
    EXPECT_EQ(shown(home.file(QStringLiteral("picture-1.png"))).state, PictureCache::State::ready);
}

// Icons other programs name by theme name go through the picture kit like pictures named by path: the
// file is looked up in the themes on a worker, refused when it is no regular file or past the bound,
// and decoded there at an icon's size; the caller's thread only ever sees the stand-in or the result.
TEST(StripPictureCache, ThemeNamesAreLookedUpAndDecodedAwayFromTheCaller)
{
    tessarine::testing::TempHome home;
    const QString icons = home.file(QStringLiteral("icons"));
    const auto write = [](const QString& path, const QByteArray& text) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    ASSERT_TRUE(write(icons + QStringLiteral("/desk/index.theme"),
                      "[Icon Theme]\nName=Desk\nInherits=base\nDirectories=16/apps,scalable/apps\n\n"
                      "[16/apps]\nSize=16\nType=Fixed\n\n"
                      "[scalable/apps]\nSize=64\nMinSize=8\nMaxSize=512\nType=Scalable\n"));
    ASSERT_TRUE(write(icons + QStringLiteral("/base/index.theme"),
                      "[Icon Theme]\nName=Base\nDirectories=48/apps\n\n[48/apps]\nSize=48\nType=Threshold\n"));
    ASSERT_TRUE(write(icons + QStringLiteral("/hicolor/index.theme"),
                      "[Icon Theme]\nName=Hicolor\nDirectories=32/apps\n\n[32/apps]\nSize=32\nType=Fixed\n"));
    const auto png = [&](const QString& path, QColor colour, int side) {
        QDir().mkpath(QFileInfo(path).path());
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(colour);
        return image.save(path);
    };
    // Drawn small as line art and large as a drawing: the large one is the one scaled down.
    ASSERT_TRUE(png(icons + QStringLiteral("/desk/16/apps/editor.png"), Qt::blue, 16));
    ASSERT_TRUE(write(icons + QStringLiteral("/desk/scalable/apps/editor.svg"),
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\">"
                      "<rect width=\"64\" height=\"64\" fill=\"#00c000\"/></svg>"));
    ASSERT_TRUE(png(icons + QStringLiteral("/base/48/apps/inherited.png"), Qt::red, 48));
    ASSERT_TRUE(png(icons + QStringLiteral("/hicolor/32/apps/everyones.png"), Qt::cyan, 32));
    ASSERT_TRUE(png(home.file(QStringLiteral("pixmaps/loose.xpm")), Qt::magenta, 24));
    ASSERT_FALSE(tessarine::testing::heavySvg(icons + QStringLiteral("/desk/scalable/apps/heavy.svg"),
                                              kMaxThemeIconBytes + 512 * 1024)
                     .isEmpty());
    const QString fifo = icons + QStringLiteral("/desk/scalable/apps/fifo.svg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Outside the themes, where a name with a path in it would lead.
    ASSERT_TRUE(png(home.file(QStringLiteral("secret.png")), Qt::yellow, 16));

    const tessarine::platform::IconThemes themes{QStringLiteral("desk"),
                                                 QString(),
                                                 {icons},
                                                 {home.file(QStringLiteral("pixmaps"))}};
    struct Case {
        const char* name;
        QStringList names;
        QString file;  // relative to the home folder; empty: none found
        QColor colour; // invalid: failed, the stand-in stays
    } cases[] = {
        {"the larger design of two", {"editor"}, "icons/desk/scalable/apps/editor.svg", QColor(0, 0xc0, 0)},
        {"a name written with its extension",
         {"editor.png"},
         "icons/desk/scalable/apps/editor.svg",
         QColor(0, 0xc0, 0)},
        {"from the theme it inherits", {"inherited"}, "icons/base/48/apps/inherited.png", Qt::red},
        {"from hicolor, which all inherit", {"everyones"}, "icons/hicolor/32/apps/everyones.png", Qt::cyan},
        {"a loose picture", {"loose"}, "pixmaps/loose.xpm", Qt::magenta},
        {"the first name any theme has", {"no-such-icon", "inherited"}, "icons/base/48/apps/inherited.png", Qt::red},
        {"an SVG of megabytes", {"heavy"}, "icons/desk/scalable/apps/heavy.svg", QColor()},
        {"a FIFO named like an icon", {"fifo"}, "icons/desk/scalable/apps/fifo.svg", QColor()},
        {"a name leading out of the themes", {"../../../secret"}, "", QColor()},
        {"a name no theme has", {"no-such-icon"}, "", QColor()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tessarine::platform::themeIconFile(c.names, themes, kIconPixels),
                  c.file.isEmpty() ? QString() : home.file(c.file));
    }

    PictureCache cache;
    // Each is asked first (its job starts), then again once the workers are done.
    struct Asked {
        const char* name;
        std::function<PictureCache::Lookup()> lookUp;
        QColor colour; // invalid: failed, the stand-in stays
    };
    const auto expectDecoded = [&cache](const QList<Asked>& asked) {
        for (const Asked& a : asked) {
            SCOPED_TRACE(a.name);
            EXPECT_EQ(a.lookUp().state, PictureCache::State::loading);
        }
        ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !cache.isBusy(); }, 60000))
            << "a FIFO or a heavy drawing held the lookup";
        for (const Asked& a : asked) {
            SCOPED_TRACE(a.name);
            const PictureCache::Lookup found = a.lookUp();
            EXPECT_EQ(found.state, a.colour.isValid() ? PictureCache::State::ready : PictureCache::State::failed);
            if (a.colour.isValid()) {
                EXPECT_EQ(found.image.pixelColor(found.image.width() / 2, found.image.height() / 2), a.colour);
            }
        }
    };
    QList<Asked> byName;
    for (const Case& c : cases)
        byName.append({c.name, [&] { return cache.themePicture(c.names, themes, kIconPixels); }, c.colour});
    expectDecoded(byName);
    EXPECT_FALSE(cache.isBusy()) << "asked again at once, nothing is looked up again";

    // A desktop entry's icon: the entry itself is read on the worker too, then what its Icon key names.
    const auto entryFile = [&](const char* name, const QByteArray& icon) {
        const QString path = home.file(QStringLiteral("applications/") + QString::fromLatin1(name));
        const QByteArray iconLine = icon.isNull() ? QByteArray() : "Icon=" + icon + "\n";
        return write(path, "[Desktop Entry]\nType=Application\nName=Tool\nExec=tool\n" + iconLine) ? path : QString();
    };
    const QString fifoEntry = home.file(QStringLiteral("applications/fifo.desktop"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifoEntry).constData(), 0600), 0);
    const struct {
        const char* name;
        QString file;
        QColor colour; // invalid: failed, the stand-in stays
    } entries[] = {
        {"a theme name", entryFile("editor.desktop", "editor"), QColor(0, 0xc0, 0)},
        {"a picture by path", entryFile("photo.desktop", QFile::encodeName(home.file("secret.png"))), Qt::yellow},
        {"a heavy drawing by theme name", entryFile("heavy.desktop", "heavy"), QColor()},
        {"no Icon key", entryFile("plain.desktop", QByteArray()), QColor()},
        {"a FIFO named like an entry", fifoEntry, QColor()},
        {"no entry there", home.file(QStringLiteral("applications/missing.desktop")), QColor()},
    };
    QList<Asked> byEntry;
    for (const auto& e : entries) {
        ASSERT_FALSE(e.file.isEmpty()) << e.name;
        byEntry.append({e.name, [&] { return cache.entryPicture(e.file, themes, kIconPixels); }, e.colour});
    }
    expectDecoded(byEntry);
}

// A popover whose content went away (its widget rebuilt the content and deleted the old one) can still
// be resized and moved, as the window manager may do at any time, without touching the lost content.
TEST(StripPopoverAnchor, APopoverWhoseContentWentAwayStillResizes)
{
    auto* content = new QLabel(QStringLiteral("content"));
    StripPopover popover(content, QSize(200, 120), true, QRect(100, 5, 60, 30));
    popover.setAttribute(Qt::WA_DontShowOnScreen);
    popover.setAttribute(Qt::WA_DeleteOnClose, false);
    popover.present();
    delete content;
    EXPECT_FALSE(popover.content());
    popover.resize(260, 180);
    popover.setContentSize(QSize(300, 200));
    EXPECT_EQ(popover.size().width(), 300);
}

// Screen readers hear what a symbol-only button does, never the symbol's id.
TEST(StripSymbolButtonNames, SaidAsActionsAndKeptWhenTheCallerNamedThem)
{
    const struct {
        const char* symbol;
        const char* name;
    } cases[] = {
        {"play.fill", "Play"},
        {"pause.fill", "Pause"},
        {"forward.fill", "Next"},
        {"backward.fill", "Previous"},
        {"trash", "Delete"},
        {"plus.circle.fill", "Add"},
        {"xmark.circle.fill", "Close"},
        {"mic.slash.fill", "Microphone off"},
        {"arrow.up.doc", "Arrow up doc"}, // unlisted: words, not an id
        {"", "Button"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol);
        EXPECT_EQ(tessarine::strip::symbolAccessibleName(QString::fromLatin1(c.symbol)), QString::fromLatin1(c.name));
    }

    tessarine::strip::SymbolButton button(QStringLiteral("play.fill"), 16);
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Play"));
    button.setSymbol(QStringLiteral("pause.fill"));
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Pause"));
    button.setAccessibleName(QStringLiteral("Pause the timer"));
    button.setSymbol(QStringLiteral("play.fill"));
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Pause the timer"));
}

// What a bounded field takes from a paste: whole characters, as many as the room holds.
TEST(BoundedTextInput, FittingPrefixKeepsWholeCharactersUpToTheRoom)
{
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const QString accented = QStringLiteral("e\u0301");
    struct Case {
        QString incoming;
        qint64 room;
        QString expected;
    } cases[] = {
        {QStringLiteral("hello"), 0, {}},
        {QStringLiteral("hello"), -3, {}},
        {QStringLiteral("hello"), 10, QStringLiteral("hello")},
        {QStringLiteral("hello"), 2, QStringLiteral("he")},
        {family.repeated(5), 2, family.repeated(2)},
        {accented.repeated(4), 3, accented.repeated(3)},
        {QString(3'000'000, u'z'), 1'000'000'000'000'000LL, QString(3'000'000, u'z')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tessarine::strip::fittingPrefix(c.incoming, c.room), c.expected) << c.room;
}

// Under the pointer an item is drawn magnified: a countdown's new digits must replace the old ones
// wholly on screen, not only inside the text's unmagnified frame. What the window shows after a tick
// is compared with the same state drawn afresh.
TEST(MenuBarTimeText, ATickUnderAMagnifiedItemLeavesNoGhostOfTheOldDigits)
{
    QWidget item;
    item.setAutoFillBackground(true);
    item.setPalette(QPalette(Qt::black, QColor(230, 230, 230)));
    item.resize(120, 40);
    auto* time = new tessarine::strip::MenuBarTimeText(QStringLiteral("12:00"), &item);
    QFont font = time->font();
    font.setPixelSize(18);
    time->setFont(font);
    time->resize(time->sizeHint());
    time->move((item.width() - time->width()) / 2, (item.height() - time->height()) / 2);
    auto* magnify = new tessarine::strip::MagnifyEffect;
    item.setGraphicsEffect(magnify);
    item.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&item, tessarine::testing::kEventBoundMs));
    magnify->setScale(1.6);
    QTest::qWait(50);
    time->setText(QStringLiteral("12:59"));
    QTest::qWait(50);
    time->setText(QStringLiteral("11:11"));
    QTest::qWait(100);

    const QImage onScreen = item.screen()->grabWindow(item.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    item.update();
    QTest::qWait(100);
    const QImage afresh = item.screen()->grabWindow(item.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(onScreen.isNull());
    int differing = 0;
    for (int y = 0; y < std::min(onScreen.height(), afresh.height()); ++y)
        for (int x = 0; x < std::min(onScreen.width(), afresh.width()); ++x)
            differing += onScreen.pixel(x, y) != afresh.pixel(x, y);
    onScreen.save(tessarine::testing::screenshotPath(QStringLiteral("strip-time-text-magnified-tick")));
    EXPECT_EQ(differing, 0) << "pixels of the earlier digits stay on screen";
}
