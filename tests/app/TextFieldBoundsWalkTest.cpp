// Every text field a user can drop or paste into, on every widget kind's configure page and dashboard
// and in every popover its strip item opens, holds at most what a field of its kind may hold once the
// program's bounds have met it. A field laid out with the toolkit's own limit takes 32,767 characters of
// another program's text per line, and a name field that took a drag of thousands of file addresses then
// lays all of it out at every redraw. The walk finds the fields in the widget tree, so a field added to
// any page or popover is met the day it joins.

#include "OneWidgetStrip.h"
#include "app/WidgetModules.h"
#include "app/WidgetRegistrations.h"
#include "configure/ConfigureFixture.h"
#include "configure/WidgetSettingsContent.h"
#include "settings/FormControls.h"
#include "settings/WidgetCatalogue.h"
#include "strip/BoundedTextInput.h"
#include "strip/MagnifiableItem.h"
#include "strip/StripPopover.h"
#include "support/ControlsInPlace.h"
#include "support/TempHome.h"

#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <iostream>
#include <limits>

namespace tessarine::app {
namespace {

// The fields under `root` that take text from outside and hold more than the program's bounds allow,
// each named by its place in the tree. `fields` counts the editable fields met.
QStringList unboundedFields(QWidget* root, int& fields)
{
    root->ensurePolished();
    const qsizetype longestWholeNumber = QLocale().toString(std::numeric_limits<qint64>::min()).size();
    QStringList faults;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (auto* line = qobject_cast<QLineEdit*>(widget); line && !line->isReadOnly()) {
            ++fields;
            if (line->maxLength() > strip::kLineFieldLimit)
                faults
                    << QStringLiteral("%1 takes %2 characters").arg(testing::objectPath(line)).arg(line->maxLength());
            // A field that shows a number keeps what was dropped in it until editing ends: a page of
            // numbers, each holding thousands of file addresses, stalled at every redraw. One with a
            // validator (a spin box's) refuses text that is no number.
            else if (!line->validator() && settings::parseWholeNumber(line->text(), settings::NumberLimit::None)
                     && line->maxLength() > longestWholeNumber)
                faults << QStringLiteral("%1 shows a number and takes %2 characters")
                              .arg(testing::objectPath(line))
                              .arg(line->maxLength());
        } else if (auto* text = qobject_cast<QTextEdit*>(widget); text && !text->isReadOnly()) {
            ++fields;
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget); plain && !plain->isReadOnly()) {
            ++fields;
            if (strip::textFieldLimit(*plain) > strip::kTextFieldLimit)
                faults << QStringLiteral("%1 takes %2 characters")
                              .arg(testing::objectPath(plain))
                              .arg(strip::textFieldLimit(*plain));
        }
    }
    return faults;
}

class TextFieldBoundsWalkTest : public EveryWidgetTest {
protected:
    // As the program installs them at start; no test here pastes, so the sources read nothing.
    strip::TextInputBounds bounds{strip::TextInputBounds::Sources{}};
};

TEST_F(TextFieldBoundsWalkTest, EveryFieldOfEveryPageAndPopoverIsBounded)
{
    registerEveryWidget();

    int fields = 0;
    int pages = 0;
    QStringList popovers;
    OneWidgetSource source(*store);
    tessarine::testing::ModalCloser closer;
    for (const settings::AnyTessarineWidget& widget : settings::widgetCatalogue()) {
        const QString id = widget.id();
        SCOPED_TRACE(id.toStdString());
        configure::WidgetSettingsContent content(id, *services);
        for (configure::WidgetDetailTab tab :
             {configure::WidgetDetailTab::settings, configure::WidgetDetailTab::dashboard}) {
            if (tab == configure::WidgetDetailTab::dashboard && !configure::isDashboardWidget(id))
                continue;
            content.setSelectedTab(tab);
            settle();
            pages += content.page() ? 1 : 0;
            const QStringList faults = unboundedFields(&content, fields);
            EXPECT_TRUE(faults.isEmpty()) << "page: " << faults.join(u'\n').toStdString();
        }

        source.id = id;
        ShownStrip strip(source, center, false);
        const QPointer<strip::MagnifiableItem> item = strip.view->itemForWidgetId(id);
        if (!item)
            continue;
        const QStringList onStrip = unboundedFields(strip.view, fields);
        EXPECT_TRUE(onStrip.isEmpty()) << "strip: " << onStrip.join(u'\n').toStdString();
        const QPointer<strip::StripPopover> popover = openPopoverOf(item);
        settle();
        if (!popover || !popover->isVisible())
            continue;
        popovers << id;
        const QStringList faults = unboundedFields(popover, fields);
        EXPECT_TRUE(faults.isEmpty()) << "popover: " << faults.join(u'\n').toStdString();
        popover->close();
        settle();
    }
    // The walk reached the pages and popovers, and the fields on them.
    EXPECT_GE(pages, 25);
    EXPECT_GE(popovers.size(), 15) << popovers.join(u' ').toStdString();
    EXPECT_GE(fields, 40);
    std::cout << fields << " text fields on " << pages << " pages and " << popovers.size() << " popovers\n";
}

} // namespace
} // namespace tessarine::app
