// The drop and share zones' two popovers under real X input (Xvfb, openbox, xdotool): while the
// popover of one mouse button is open, a press of the other button on the item closes it and opens the
// other one; a press of the same button only closes it.
#include "ShareZoneFixture.h"

#include "platform/x11/DockWindow.h"
#include "strip/PopoverAnchor.h"
#include "support/WaitUntil.h"
#include "support/X11Session.h"
#include "widgets/files/DropzoneViews.h"
#include "widgets/files/DropzoneMenuBarView.h"
#include "widgets/files/ShareZoneViews.h"
#include "widgets/files/ShareZoneMenuBarView.h"

#include <QHBoxLayout>

using namespace tessarine::widgets::files;
using namespace tessarine::widgets::files::testing;
using tessarine::strip::PopoverAnchor;
using tessarine::testing::X11Session;

namespace {

class ZonePopoversX11Test : public ShareZoneTest {
protected:
    void SetUp() override
    {
        session = X11Session::current();
        ASSERT_TRUE(session) << "runs inside the test's X server";
        // A window along the top edge that never takes the keyboard holds the items, as the strip does.
        tessarine::platform::makeDockWindow(&window);
        auto* row = new QHBoxLayout(&window);
        row->setContentsMargins(40, 3, 40, 3);
        row->setSpacing(40);
        dropzoneItem = new DropzoneMenuBarView({dropzone(), dropzoneSettings(), settings(), *defaults}, false, &window);
        shareItem = new ShareZoneMenuBarView({shareZone(), shareZoneSettings(), settings(), *defaults, targets}, false,
                                             &window);
        row->addWidget(dropzoneItem);
        row->addWidget(shareItem);
        row->addStretch(1);
        window.setGeometry(0, 0, 600, 34);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, tessarine::testing::kEventBoundMs));
    }

    // Moves the X pointer over the middle of a widget and presses and releases a button there.
    void click(QWidget* target, int button)
    {
        const QPoint at = target->mapToGlobal(target->rect().center());
        ASSERT_TRUE(session->xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())}));
        ASSERT_TRUE(session->xdotool({"click", QString::number(button)}));
    }
    static bool showing(PopoverAnchor* anchor) { return anchor->popover() && anchor->popover()->isVisible(); }

    X11Session* session = nullptr;
    FakeShareTargets targets;
    QWidget window;
    DropzoneMenuBarView* dropzoneItem = nullptr;
    ShareZoneMenuBarView* shareItem = nullptr;
};

TEST_F(ZonePopoversX11Test, TheOtherButtonSwapsTheZonesPopoversAndTheSameButtonOnlyCloses)
{
    struct Zone {
        const char* name;
        QWidget* item;
        QWidget* button;
        PopoverAnchor* leftClickAnchor;
        PopoverAnchor* rightClickAnchor;
    };
    const QList<Zone> zones{
        {"drop zone", dropzoneItem, dropzoneItem->dropzoneButton(), dropzoneItem->leftAnchor(),
         dropzoneItem->rightAnchor()},
        // With nothing stored, a left click on the share icon opens the hint popover.
        {"share zone", shareItem, shareItem->shareButton(), shareItem->hintAnchor(), shareItem->listAnchor()},
    };
    for (const Zone& zone : zones) {
        SCOPED_TRACE(zone.name);
        click(zone.button, 1);
        ASSERT_TRUE(X11Session::waitUntil([&] { return showing(zone.leftClickAnchor); }));

        click(zone.item, 3);
        EXPECT_TRUE(X11Session::waitUntil([&] { return showing(zone.rightClickAnchor); }))
            << "a right click on the item opens the other popover";
        EXPECT_FALSE(showing(zone.leftClickAnchor));

        click(zone.button, 1);
        EXPECT_TRUE(X11Session::waitUntil([&] { return showing(zone.leftClickAnchor); }))
            << "and a left click swaps back";
        EXPECT_FALSE(showing(zone.rightClickAnchor));

        click(zone.button, 1);
        EXPECT_TRUE(X11Session::waitUntil([&] { return !zone.leftClickAnchor->popover(); }))
            << "the same button closes without opening again";
        // Nothing reopens it a moment later either: the next click lands on a closed item.
        click(zone.item, 3);
        ASSERT_TRUE(X11Session::waitUntil([&] { return showing(zone.rightClickAnchor); }));
        EXPECT_FALSE(zone.leftClickAnchor->popover());
        click(zone.item, 3);
        EXPECT_TRUE(X11Session::waitUntil([&] { return !zone.rightClickAnchor->popover(); }));
    }
}

} // namespace
