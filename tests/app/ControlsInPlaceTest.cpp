// Every control on every widget kind's strip item stays under the pointer that clicked it. The strip
// centres its row, so an item that grows or shrinks with the state its click starts moves every
// control on it, the clicked one too, and the click that should stop what the first one started lands
// elsewhere. The walk is over the whole catalogue, so a new kind is covered the day it joins.

#include "OneWidgetStrip.h"
#include "app/WidgetModules.h"
#include "app/WidgetRegistrations.h"
#include "configure/ConfigureFixture.h"
#include "configure/WidgetSettingsContent.h"
#include "settings/WidgetCatalogue.h"
#include "strip/MagnifiableItem.h"
#include "strip/StripPopover.h"
#include "support/ControlsInPlace.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QPointer>
#include <QSet>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <iostream>

namespace tessarine::app {
namespace {

class ControlsInPlaceTest : public EveryWidgetTest {};

// Each kind's item on a strip as wide as a screen; each button on it clicked where it shows, then
// clicked again at that point. Popovers a click opened are closed before the next kind.
TEST_F(ControlsInPlaceTest, EveryStripItemsControlsStayUnderThePointerThatClickedThem)
{
    registerEveryWidget();

    OneWidgetSource source(*store);
    int clicked = 0;
    QStringList withControls;
    for (const settings::AnyTessarineWidget& widget : settings::widgetCatalogue()) {
        const QString id = widget.id();
        SCOPED_TRACE(id.toStdString());
        source.id = id;
        ShownStrip strip(source, center, false);
        QPointer<strip::MagnifiableItem> item = strip.view->itemForWidgetId(id);
        if (!item)
            continue;
        const int before = clicked;
        const QStringList faults = tessarine::testing::controlsMovedByTheirClicks(
            item, [this] { settle(); }, &clicked);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
        if (clicked > before)
            withControls << id;
        closePopovers();
        settle();
    }
    EXPECT_GE(withControls.size(), 5) << "the kinds with buttons on their item were walked";
    std::cout << "clicked " << clicked << " controls on " << withControls.join(u' ').toStdString() << '\n';
}

// Each kind's popover opened from its item as the user opens it, and each kind's full view in a window
// of its own: every control there that starts something is clicked where it shows, then clicked again
// at that point to stop it. A start may close the popover; it is opened afresh for the next control.
TEST_F(ControlsInPlaceTest, EveryPopoverAndFullViewKeepsItsStopWhereItsStartWasClicked)
{
    registerEveryWidget();

    OneWidgetSource source(*store);
    int clicked = 0;
    QStringList popovers;
    QStringList fullViews;
    QStringList started;
    tessarine::testing::ModalCloser closer;
    for (const settings::AnyTessarineWidget& widget : settings::widgetCatalogue()) {
        const QString id = widget.id();
        SCOPED_TRACE(id.toStdString());
        source.id = id;
        {
            ShownStrip strip(source, center, false);
            QSet<QString> tried;
            // Bounded by the controls one popover can hold; each round tries one control not yet tried.
            for (int round = 0; round < 40; ++round) {
                QPointer<strip::StripPopover> popover = openPopoverOf(strip, id);
                settle();
                if (!popover || !popover->content())
                    break;
                if (round == 0)
                    popovers << id;
                QAbstractButton* next = nullptr;
                for (QAbstractButton* button : popover->content()->findChildren<QAbstractButton*>()) {
                    const QString key = tessarine::testing::objectPath(button) + u'|' + button->text();
                    if (button->isVisible() && button->isEnabled() && tessarine::testing::startsSomething(button)
                        && !tried.contains(key)) {
                        tried.insert(key);
                        next = button;
                        break;
                    }
                }
                if (!next)
                    break;
                const QStringList faults = tessarine::testing::controlsMovedByTheirClicks(
                    popover->content(), [this] { settle(); }, &clicked,
                    [next](QAbstractButton* button) { return button == next; });
                started << id + u':' + next->text();
                EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
            }
            closePopovers();
            settle();
        }
        QWidget window;
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(480, 640);
        auto* layout = new QVBoxLayout(&window);
        QWidget* view = widget.makeView(&window);
        if (!view)
            continue;
        layout->addWidget(view);
        window.show();
        settle();
        const int before = clicked;
        const QStringList faults = tessarine::testing::controlsMovedByTheirClicks(
            &window, [this] { settle(); }, &clicked, tessarine::testing::startsSomething);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
        if (clicked > before)
            fullViews << id;
        closePopovers();
        settle();
    }
    EXPECT_GE(popovers.size(), 15) << "the popovers opened: " << popovers.join(u' ').toStdString();
    EXPECT_GE(clicked, 2) << "the controls that start something were found";
    std::cout << "clicked " << clicked << " start controls (" << started.join(u' ').toStdString() << "); popovers of "
              << popovers.join(u' ').toStdString() << "; full views with them: " << fullViews.join(u' ').toStdString()
              << '\n';
}

} // namespace
} // namespace tessarine::app
