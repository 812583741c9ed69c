// The strip and its popovers on a small screen (1024 x 600, as a netbook's): an item that grows after
// start never pushes others off the edge, and a popover larger than the screen fits it and scrolls.
#include "StripX11Fixture.h"

#include "strip/MagnifiableItem.h"
#include "strip/PopoverAnchor.h"
#include "strip/StripPopover.h"
#include "strip/StripView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace tessarine::strip;
using tessarine::strip::testing::FakeItemView;
using tessarine::testing::X11Session;

namespace {

class StripSmallScreenX11Test : public tessarine::strip::testing::StripX11Fixture {
protected:
    void SetUp() override
    {
        StripX11Fixture::SetUp();
        if (IsSkipped())
            return;
        ASSERT_EQ(screen.size(), QSize(1024, 600)) << "this test runs on a small screen of its own";
    }

    // Every item the strip shows lies within the screen; the names of those that do not.
    QStringList itemsOffTheScreen() const
    {
        QStringList off;
        for (QWidget* item : controller->stripView()->keyboardOrder()) {
            if (!screen.contains(globalRectOf(item)))
                off << item->objectName() + QStringLiteral(" at ") + QString::number(globalRectOf(item).x());
        }
        return off;
    }
};

TEST_F(StripSmallScreenX11Test, AnItemGrowingAfterStartReFitsTheStripWithinTheScreen)
{
    const QStringList ids{"calendar", "weather", "git", "mood", "quickactions", "dropzone", "mirror", "timer"};
    for (const QString& id : ids)
        source.itemSizes.insert(id, QSize(60, 22));
    source.showIds(ids);
    start();
    ASSERT_TRUE(X11Session::waitUntil(
        [&] { return controller->panel()->isVisible() && controller->stripView()->items().size() == ids.size(); }));
    ASSERT_TRUE(X11Session::waitUntil([&] { return itemsOffTheScreen().isEmpty(); }))
        << itemsOffTheScreen().join(", ").toStdString();

    // The calendar reads its first event after start, the clipboard shows its swatches: the row grows.
    for (const QString& id : {QStringLiteral("calendar"), QStringLiteral("mirror")}) {
        auto* view = controller->stripView()->itemForWidgetId(id)->findChild<FakeItemView*>();
        ASSERT_NE(view, nullptr);
        view->resizeTo(QSize(300, 22));
    }
    EXPECT_TRUE(X11Session::waitUntil([&] { return itemsOffTheScreen().isEmpty(); }))
        << itemsOffTheScreen().join(", ").toStdString();
    EXPECT_TRUE(screen.contains(globalRectOf(controller->stripView()->body()->findChild<QWidget*>("stripRow"))));

    // And shrinking again brings the row back to the middle.
    for (const QString& id : {QStringLiteral("calendar"), QStringLiteral("mirror")})
        controller->stripView()->itemForWidgetId(id)->findChild<FakeItemView*>()->resizeTo(QSize(60, 22));
    EXPECT_TRUE(X11Session::waitUntil([&] {
        const QRect row = globalRectOf(controller->stripView()->body()->findChild<QWidget*>("stripRow"));
        return std::abs(row.center().x() - screen.center().x()) <= 2;
    }));
}

// The Files and Drives popovers ask for 1272 points across: on a 1024-point screen they fit the screen
// and scroll, so the last column and the Open button stay reachable. A popover that fits keeps its size.
TEST_F(StripSmallScreenX11Test, APopoverLargerThanTheScreenFitsItAndScrollsInside)
{
    QWidget strip;
    strip.setGeometry(screen.x(), screen.y(), screen.width(), 30);
    auto* item = new QWidget(&strip);
    item->setGeometry(screen.width() - 80, 4, 60, 22);
    strip.show();
    ASSERT_TRUE(X11Session::waitUntil([&] { return strip.isVisible() && item->width() > 0; }));

    QPushButton* open = nullptr;
    const auto wide = [&] {
        auto* content = new QWidget;
        auto* columns = new QHBoxLayout(content);
        for (int i = 0; i < 4; ++i) {
            auto* column = new QLabel(QStringLiteral("Column %1").arg(i), content);
            column->setMinimumSize(300, 640);
            columns->addWidget(column);
        }
        open = new QPushButton(QStringLiteral("Open"), content);
        columns->addWidget(open);
        return content;
    };
    for (const bool fitToContent : {false, true}) {
        SCOPED_TRACE(fitToContent ? "sized by its content" : "of a fixed size");
        PopoverAnchor::Options options{QSize(1272, 700), true, false, std::nullopt};
        if (fitToContent)
            options.fitToContent = PopoverSizeRange{QSize(100, 100), QSize(2000, 2000)};
        auto* anchor = new PopoverAnchor(item, options);
        anchor->updatePopover(
            true, [] {}, wide);
        StripPopover* popover = anchor->popover();
        ASSERT_NE(popover, nullptr);
        ASSERT_TRUE(X11Session::waitUntil([&] { return popover->isVisible(); }));
        QTest::qWait(100); // the content's own size is measured again a moment after it shows
        EXPECT_TRUE(screen.contains(popover->geometry()))
            << popover->geometry().x() << "," << popover->geometry().width();
        ASSERT_NE(popover->scroller(), nullptr);
        EXPECT_GT(popover->scroller()->horizontalScrollBar()->maximum(), 0);
        popover->scroller()->ensureWidgetVisible(open);
        const QRect shown(open->mapTo(popover, QPoint(0, 0)), open->size());
        EXPECT_TRUE(popover->rect().contains(shown)) << "the Open button scrolls into view";
        anchor->updatePopover(false, {}, {});
        delete anchor;
    }

    // One that fits is shown whole, as it asked, with no scroll area.
    auto* anchor = new PopoverAnchor(item, PopoverAnchor::Options{QSize(300, 200), true, false, std::nullopt});
    anchor->updatePopover(
        true, [] {}, [] { return new QWidget; });
    ASSERT_NE(anchor->popover(), nullptr);
    EXPECT_EQ(anchor->popover()->shownContentSize(), QSize(300, 200));
    EXPECT_EQ(anchor->popover()->scroller(), nullptr);
    EXPECT_TRUE(screen.contains(anchor->popover()->geometry()));
}

} // namespace
