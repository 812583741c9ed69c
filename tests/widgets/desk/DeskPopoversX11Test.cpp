// The clipboard and emoji popovers on a real X server, driven by the pointer and keyboard through
// XTest: the strip item lives in a dock window that never takes focus, as on the strip, and typing in
// the gallery's search field reaches it through the popup's keyboard grab.
#include "DeskViewFixture.h"

#include "platform/x11/DockWindow.h"
#include "support/X11Session.h"
#include "widgets/desk/ClipboardManager.h"
#include "widgets/desk/ClipboardMenuBarView.h"
#include "widgets/desk/EmojiGalleryPopover.h"
#include "widgets/desk/EmojiManager.h"
#include "widgets/desk/EmojiMenuBarView.h"

#include <QGuiApplication>
#include <QLineEdit>

namespace tessarine::widgets::desk {
namespace {

using tessarine::testing::X11Session;

class DeskPopoversX11Test : public testing::DeskViewTest {
protected:
    void SetUp() override
    {
        session = X11Session::current();
        if (!session || QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (run under tests/support/run-x11)";
    }

    // Puts the strip item at the top of the screen in a dock window, as the strip holds it.
    void dock(QWidget& item)
    {
        platform::makeDockWindow(&item);
        item.move(500, 0);
        item.show();
        ASSERT_TRUE(X11Session::waitUntil(
            [&] { return item.isVisible() && item.windowHandle() && item.windowHandle()->isExposed(); }));
    }

    void click(QWidget* widget, int button, QPoint at = {})
    {
        const QPoint global = widget->mapToGlobal(at.isNull() ? widget->rect().center() : at);
        ASSERT_TRUE(session->xdotool({"mousemove", QString::number(global.x()), QString::number(global.y())}));
        ASSERT_TRUE(session->xdotool({"click", QString::number(button)}));
    }

    X11Session* session = nullptr;
};

TEST_F(DeskPopoversX11Test, GalleryOpensMovesTakesTypingAndClosesOnAPick)
{
    EmojiManager manager(*defaults);
    for (const char* emoji : {"\U0001F389", "\U0001F525"})
        manager.useEmoji(QString::fromUtf8(emoji));
    EmojiMenuBarView view(manager, store, board, false);
    dock(view);
    ASSERT_EQ(view.buttons().size(), 2);

    click(view.buttons()[0], 3);
    ASSERT_TRUE(X11Session::waitUntil([&] { return view.openPopover() && view.openPopover()->isVisible(); }));
    // A right click on the other icon moves the gallery there.
    click(view.buttons()[1], 3);
    ASSERT_TRUE(X11Session::waitUntil([&] {
        return view.buttons()[1]->anchor()->popover() && view.buttons()[1]->anchor()->popover()->isVisible()
               && !view.buttons()[0]->anchor()->popover();
    }));
    EXPECT_EQ(view.galleryPopoverEmoji(), view.buttons()[1]->emoji());

    auto* gallery = qobject_cast<EmojiGalleryPopover*>(view.openPopover()->content());
    ASSERT_NE(gallery, nullptr);
    ASSERT_TRUE(session->xdotool({"type", "--delay", "20", "rocket"}));
    ASSERT_TRUE(X11Session::waitUntil([&] { return gallery->searchField()->text() == QLatin1String("rocket"); }));
    EXPECT_NE(session->activeWindow(), xcb_window_t(view.winId())) << "the strip item never takes activation";
    ASSERT_EQ(gallery->grids().size(), 1);
    QApplication::processEvents();
    EmojiGrid* grid = gallery->grids().first();
    ASSERT_FALSE(grid->entries().isEmpty());
    const QString picked = grid->entries().first().id;
    click(grid, 1, grid->cellRect(0).center());
    ASSERT_TRUE(X11Session::waitUntil([&] { return !view.openPopover(); }));
    EXPECT_EQ(board.contents()->text(), picked);
    EXPECT_EQ(manager.recentEmojis().first(), picked);
    ASSERT_TRUE(
        X11Session::waitUntil([&] { return !view.buttons().isEmpty() && view.buttons()[0]->emoji() == picked; }));

    // The same icon's right click opens and then closes its gallery.
    click(view.buttons()[0], 3);
    ASSERT_TRUE(X11Session::waitUntil([&] { return view.openPopover() != nullptr; }));
    click(view.buttons()[0], 3);
    ASSERT_TRUE(X11Session::waitUntil([&] { return !view.openPopover(); }));
    EXPECT_FALSE(view.galleryPopoverEmoji().has_value());
}

TEST_F(DeskPopoversX11Test, ImagesPopoverClosesFromAnyThumbnailAndSwitchesToAnotherCategory)
{
    ClipboardManager manager(board, clock, timers.scheduler());
    for (QColor color : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)}) {
        auto data = std::make_unique<QMimeData>();
        data->setData(platform::pasteboard::kPngType, png(color));
        board.setContents(std::move(data));
        advanceMs(ClipboardManager::kPollIntervalMs);
        // Each picture is prepared on a worker before it is recorded.
        ASSERT_TRUE(X11Session::waitUntil([&] { return !manager.isReading(); }));
    }
    board.setContents(platform::pasteboard::stringContents(QStringLiteral("https://example.org")));
    advanceMs(ClipboardManager::kPollIntervalMs);
    ClipboardMenuBarView view(manager, store, false);
    dock(view);
    ASSERT_EQ(view.buttons().size(), 4); // the link, then three thumbnails

    click(view.buttons()[2], 3);
    ASSERT_TRUE(X11Session::waitUntil([&] { return view.openPopover() && view.openPopover()->isVisible(); }));
    EXPECT_EQ(view.activePopover(), ClipboardPopoverType::images);
    // A right click on another thumbnail of the run closes the popover rather than reopening it.
    click(view.buttons()[3], 3);
    ASSERT_TRUE(X11Session::waitUntil([&] { return !view.openPopover(); }));
    QTest::qWait(100);
    EXPECT_EQ(view.openPopover(), nullptr);
    EXPECT_FALSE(view.activePopover().has_value());

    // Open the images popover, then right-click the link: the links popover takes its place.
    click(view.buttons()[1], 3);
    ASSERT_TRUE(X11Session::waitUntil([&] { return view.openPopover() != nullptr; }));
    click(view.buttons()[0], 3);
    ASSERT_TRUE(X11Session::waitUntil(
        [&] { return view.activePopover() == ClipboardPopoverType::links && view.openPopover(); }));
    QTest::qWait(100);
    ASSERT_NE(view.openPopover(), nullptr) << "the switch sticks";
    EXPECT_EQ(view.activePopover(), ClipboardPopoverType::links);
}

} // namespace
} // namespace tessarine::widgets::desk
